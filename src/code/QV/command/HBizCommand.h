// HBizCommand: the command object "Biz", the portal's business information
// from the maker's information service (Japanese calendar days, weather,
// transit, news): when to fetch it, the fetch itself, the system's display
// level, and the signed-in user's subscriptions.
#pragma once

#include "QV/command/HCommandBase.h"

class HBizCommand : public HCommandBase {
public:
    const HValue* Call(const char* method, HArgs& args) override;

    const HValue* IsDistributeTime(HArgs& args);
    const HValue* Lock(HArgs& args);
    const HValue* GetPublicNews(HArgs& args);
    const HValue* UpdateAccessTime(HArgs& args);
    const HValue* SetGeneral(HArgs& args);
    const HValue* Subscribe(HArgs& args);
    const HValue* SubscribeNews(HArgs& args);
    const HValue* SubscribeCalendar(HArgs& args);
    // The user's subscribed calendars, read once for the request.
    const HValue* GetSubscribeCalendar(HArgs& args);
    const HValue* ReceiveRokuyo(HArgs& args);
    const HValue* ReceiveWeather(HArgs& args);
    const HValue* GetTransitURL(HArgs& args);
    const HValue* GetWeatherAreaNames(HArgs& args);
    const HValue* GetWeatherPrefectureNames(HArgs& args);
    const HValue* GetWeatherCategoryIds(HArgs& args);
    const HValue* GetWeatherCityName(HArgs& args);

private:
    HObject* m_subscribedCalendars = nullptr;
};
