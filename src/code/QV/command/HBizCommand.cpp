// The command object "Biz" (see HBizCommand.h).
#include "QV/command/HBizCommand.h"

#include "QVObject/notify/HPersonalPublicNews.h"
#include "QVObject/portal/BizLogic.h"
#include "QVObject/portal/PortalSubscriptions.h"
#include "QVObject/portal/RokuyoDays.h"
#include "QVObject/portal/WeatherForecasts.h"

// Runs the script methods through a name table and hands the work to HBizLogic, or to HAlertLogic
// for the public news. Methods that store something take their input from the request's
// parameters, while the weather lookups take a positional argument. The one state kept between
// calls is the subscribed calendar list, built on first use.
const HValue* HBizCommand::Call(const char* method, HArgs& args)
{
    static const HCommandMethod<HBizCommand> table[] = {
        {"IsDistributeTime", 0, &HBizCommand::IsDistributeTime},
        {"Lock", 0, &HBizCommand::Lock},
        {"GetPublicNews", 0, &HBizCommand::GetPublicNews},
        {"UpdateAccessTime", 0, &HBizCommand::UpdateAccessTime},
        {"SetGeneral", 0, &HBizCommand::SetGeneral},
        {"Subscribe", 0, &HBizCommand::Subscribe},
        {"SubscribeNews", 0, &HBizCommand::SubscribeNews},
        {"SubscribeCalendar", 0, &HBizCommand::SubscribeCalendar},
        {"GetSubscribeCalendar", 0, &HBizCommand::GetSubscribeCalendar},
        {"ReceiveRokuyo", 0, &HBizCommand::ReceiveRokuyo},
        {"ReceiveWeather", 0, &HBizCommand::ReceiveWeather},
        {"GetTransitURL", 0, &HBizCommand::GetTransitURL},
        {"GetWeatherAreaNames", 0, &HBizCommand::GetWeatherAreaNames},
        {"GetWeatherPrefectureNames", 1, &HBizCommand::GetWeatherPrefectureNames},
        {"GetWeatherCategoryIds", 1, &HBizCommand::GetWeatherCategoryIds},
        {"GetWeatherCityName", 1, &HBizCommand::GetWeatherCityName},
    };
    return DispatchCommand(*this, table, method, args);
}

const HValue* HBizCommand::IsDistributeTime(HArgs&)
{
    return CommandTruth(HBizLogic::IsDistributeTime());
}

// The answer tells the script whether the lock was taken. ReceiveRokuyo and ReceiveWeather test
// neither this nor IsDistributeTime themselves, so a script that depends on either must ask before
// it calls them.
const HValue* HBizCommand::Lock(HArgs&)
{
    return CommandTruth(HBizLogic::TakeFetchLock());
}

const HValue* HBizCommand::GetPublicNews(HArgs&)
{
    return CommandObject(HAlertLogic::GetPublicNews());
}

const HValue* HBizCommand::UpdateAccessTime(HArgs&)
{
    // The ID comes from the request, not from the script's arguments, which are ignored here.
    HBizLogic::UpdateBizAccessTime(RequestParameter("ID").GetDWord());
    return CommandNull();
}

const HValue* HBizCommand::SetGeneral(HArgs&)
{
    // The local copy keeps the text alive for the call on the next line.
    const HBasicString<> level(RequestParameter("Level").GetString());
    HBizLogic::SetGeneral(level.GetText());
    return CommandNull();
}

const HValue* HBizCommand::Subscribe(HArgs&)
{
    // Stores both lists from one request, news first. SubscribeNews and SubscribeCalendar each
    // store just one of them, for a request that carries only that list.
    HBizLogic::SubscribeNews(RequestParameterTexts("News"));
    HBizLogic::SubscribeCalendar(RequestParameterTexts("Calendar"));
    return CommandNull();
}

const HValue* HBizCommand::SubscribeNews(HArgs&)
{
    HBizLogic::SubscribeNews(RequestParameterTexts("News"));
    return CommandNull();
}

const HValue* HBizCommand::SubscribeCalendar(HArgs&)
{
    HBizLogic::SubscribeCalendar(RequestParameterTexts("Calendar"));
    return CommandNull();
}

const HValue* HBizCommand::GetSubscribeCalendar(HArgs&)
{
    // The first call builds the list and later calls on this object return the same one. A null
    // result is not remembered, so the next call would ask again.
    if (!m_subscribedCalendars)
        m_subscribedCalendars = HBizLogic::MakeItemsList(HBizLogic::GetSubscribeCalendar());
    return CommandObject(m_subscribedCalendars);
}

const HValue* HBizCommand::ReceiveRokuyo(HArgs&)
{
    // The script gets true whenever this call returns; no result of the fetch is passed on.
    // ReceiveWeather answers the same way.
    HBizLogic::ReceiveRokuyo();
    return CommandTrue();
}

const HValue* HBizCommand::ReceiveWeather(HArgs&)
{
    HBizLogic::ReceiveWeather();
    return CommandTrue();
}

const HValue* HBizCommand::GetTransitURL(HArgs&)
{
    // The returned string is a temporary that lives until this statement ends, so its pointer is
    // valid only while CommandText runs.
    return CommandText(HBizLogic::GetTransitURL().c_str());
}

const HValue* HBizCommand::GetWeatherAreaNames(HArgs&)
{
    return CommandObject(HBizLogic::MakeItemsList(HBizLogic::GetWeatherAreaNames()));
}

const HValue* HBizCommand::GetWeatherPrefectureNames(HArgs& args)
{
    // MakeItemsList turns the names into an object the script can hold, as for the areas and
    // category ids.
    return CommandObject(HBizLogic::MakeItemsList(HBizLogic::GetWeatherPrefectureNames(CommandArgText(args, 0).GetText())));
}

const HValue* HBizCommand::GetWeatherCategoryIds(HArgs& args)
{
    return CommandObject(HBizLogic::MakeItemsList(HBizLogic::GetWeatherCategoryIds(CommandArgText(args, 0).GetText())));
}

const HValue* HBizCommand::GetWeatherCityName(HArgs& args)
{
    // Gives a single text rather than a list, so it goes through CommandText without
    // MakeItemsList.
    return CommandText(HBizLogic::GetWeatherCityName(CommandArgText(args, 0).GetText()).c_str());
}
