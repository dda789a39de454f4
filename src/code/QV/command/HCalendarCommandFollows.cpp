// The "Calendar" handlers of follow-ups, notices, view spans, marks, event
// menus and personal settings (see HCalendarCommand.h). Notices, read times
// and marks are the acting user's own; the system's event menus are the
// administrator's, which the logic checks.
#include "QV/command/HCalendarCommand.h"

#include <algorithm>
#include <string>

#include "QV/command/CommandRequestLists.h"
#include "QV/server/HCGIArgs.h"
#include "QVObject/common/IdVectors.h"
#include "QVObject/common/LoginUserID.h"
#include "QVObject/notify/HCalendarFollowNotifyList.h"
#include "QVObject/schedule/CalendarEventCreate.h"
#include "QVObject/schedule/CalendarEventMarks.h"
#include "QVObject/schedule/CalendarEventMenus.h"
#include "QVObject/schedule/CalendarLogic.h"
#include "QVObject/schedule/EventComments.h"
#include "QVObject/schedule/EventSimpleReply.h"
#include "QVObject/schedule/HCalendarEventTable.h"
#include "QVObject/schedule/ScheduleAlerts.h"
#include "QVObject/schedule/ScheduleNotifyMail.h"
#include "QVObject/schedule/ScheduleReadTimes.h"
#include "QVObject/schedule/ScheduleSettings.h"
#include "TXTools/process/HException.h"
#include "objects/model/HPersist.h"
#include "objects/model/HVector.h"
#include "objects/model/ObjectLookup.h"
#include "script/ScriptNames.h"
#include "script/ScriptObjectSupport.h"

namespace {

constexpr int kInvalidDate = 10401;

// The request date moved back one year (29 February to 28 February):
// marks are kept only for the dates after it.
HDate OneYearBack()
{
    const HDate today = GetRequestDate();
    HDate back = today;
    back.Set(today.year - 1, today.month, 1);
    back.Set(back.year, back.month, std::min<int>(today.day, back.GetDaysInMonth()));
    return back;
}

HDateTime ViewSpanTime(HObject* event, const char* name, const HDate& day, bool regular)
{
    const HValue* value = event->GetProperty(name);
    if (!regular)
        return *value->GetDateTime();
    HTime time = HTime::None();
    time.Set(0, 0, 0, 0);
    if (value->GetTag() == HValue::kTime || value->GetTag() == HValue::kDateTime)
        time = *value->GetTime();
    return HDateTime{day, time};
}

} // namespace

const HValue* HCalendarCommand::GetFollowNotifyList(HArgs& args)
{
    return CommandObject(HAlertLogic::GetCalendarFollowNotifyList(CommandArgInt(args, 0)));
}

const HValue* HCalendarCommand::UpdateViewSpan(HArgs& args)
{
    const HBasicString<> firstName = CommandArgText(args, 0);
    const HBasicString<> lastName = CommandArgText(args, 1);
    HObject* event = CommandArgObject(args, 2);
    const HDate* dayArg = CommandArgDate(args, 3);
    HCGIArgs& request = GetRequestArgs();
    HProperty* firstParameter = request.Find(firstName.GetText());
    HProperty* lastParameter = request.Find(lastName.GetText());
    if (!event || !dayArg || !firstParameter || !lastParameter)
        return CommandNull();
    const bool keepMinutes = args.GetCount() == 5 && CommandArgInt(args, 4) != 0;
    const HDate day = *dayArg;
    int32_t first = firstParameter->GetValue().GetInt();
    int32_t last = lastParameter->GetValue().GetInt();
    const bool regular = event->GetProperty("IsRegular")->GetInt() != 0;
    const HDateTime start = ViewSpanTime(event, "SetTime", day, regular);
    const HDateTime end = ViewSpanTime(event, "EndTime", day, regular);
    const bool startsToday = start.date == day;
    const bool endsToday = end.date == day;
    if (startsToday) {
        first = std::min<int32_t>(first, start.time.hour);
    } else if (endsToday && first >= end.time.hour) {
        first = end.time.hour < 1 ? 0 : end.time.hour - 1;
    }
    int32_t wanted = -1;
    if (end.time.IsValid()) {
        if (endsToday && startsToday)
            wanted = std::max<int32_t>(start.time.hour + 1, end.time.hour + (end.time.minute != 0 ? 1 : 0));
        else if (endsToday)
            wanted = end.time.hour + (!keepMinutes && end.time.minute != 0 ? 1 : 0);
        else
            wanted = std::min<int32_t>(24, start.time.hour + 1 + (!keepMinutes && start.time.minute != 0 ? 1 : 0));
    } else if (startsToday) {
        wanted = start.time.hour + 1;
    }
    if (last < wanted)
        last = wanted;
    firstParameter->GetValue().SetInt(first);
    lastParameter->GetValue().SetInt(last);
    return CommandNull();
}

const HValue* HCalendarCommand::GetFollowNotifyID(HArgs& args)
{
    // The result is 0 before the arguments are looked at.
    CommandInt(0);
    if (args.GetCount() < 2 || !CommandArgDate(args, 0))
        return CommandNull();
    const HValue date = CommandArg(args, 0);
    return CommandInt(static_cast<int32_t>(FindFollowNotifyID(date, CommandArgID(args, 1))));
}

const HValue* HCalendarCommand::ClearFollowNotify(HArgs& args)
{
    HValue date;
    date.SetDate(CommandArgAnyDate(args, 1));
    if (HObject* entry = FindFollowNotifyEntry(CommandArgID(args, 0), date, false))
        SetFollowNotifySkip(entry);
    return CommandNull();
}

const HValue* HCalendarCommand::SetEventReadTime(HArgs& args)
{
    if (!CommandArgDate(args, 0))
        return CommandNull();
    const HValue date = CommandArg(args, 0);
    ::SetEventReadTime(date, CommandArgID(args, 1));
    return CommandNull();
}

const HValue* HCalendarCommand::CreateAlertEventTerminate(HArgs& args)
{
    if (!CommandArgDate(args, 0) || LoginUserID() == 0)
        return CommandNull();
    const HValue date = CommandArg(args, 0);
    HideEventAlertForMe(date, CommandArgID(args, 1));
    return CommandNull();
}

const HValue* HCalendarCommand::Follow(HArgs&)
{
    // A guest is refused as such, before the event's view, which hides a
    // private event from those who may not read it, is looked at.
    RequireLoginUserID();
    const uint32_t id = RequestParameter("sEID").GetDWord();
    const HValue date = LookupValue("Date");
    const HBasicString<> text(RequestParameter("Follow").GetString());
    const uint32_t answer = AddEventFollow(id, date, text.GetText(), true, RequestIdList("TUID"), {});
    return CommandInt(static_cast<int32_t>(answer));
}

const HValue* HCalendarCommand::DeleteFollow(HArgs&)
{
    const HValue date = LookupValue("Date");
    RemoveEventFollow(RequestParameter("sEID").GetDWord(), date, RequestParameter("FollowID").GetDWord(), false);
    return CommandNull();
}

const HValue* HCalendarCommand::SimpleReply(HArgs&)
{
    const HBasicString<> mark(RequestParameter("Value").GetString());
    SetEventSimpleReply(RequestParameter("sEID").GetDWord(), RequestParameter("FRID").GetDWord(), mark.GetText(),
                        RequestParameter("Cancel").GetInt() != 0);
    return CommandNull();
}

const HValue* HCalendarCommand::UpdateAccessTime(HArgs& args)
{
    RecordAccessTime(CommandArgID(args, 0));
    return CommandNull();
}

const HValue* HCalendarCommand::GetNotifyID(HArgs& args)
{
    CommandInt(0);
    if (args.GetCount() < 2 || !CommandArgDate(args, 0))
        return CommandNull();
    const HValue date = CommandArg(args, 0);
    return CommandInt(static_cast<int32_t>(FindNotifyEventID(date, CommandArgID(args, 1))));
}

const HValue* HCalendarCommand::NotifyRead(HArgs& args)
{
    CommandInt(0);
    if (args.GetCount() < 1)
        return CommandNull();
    return CommandInt(static_cast<int32_t>(MarkNotifyEventRead(CommandArgID(args, 0))));
}

const HValue* HCalendarCommand::GetPersonalConfig(HArgs&)
{
    return CommandObject(GetPersonalCalendarObject());
}

const HValue* HCalendarCommand::SetPersonalViewSpan(HArgs&)
{
    ::SetPersonalViewSpan(RequestParameter("SetHour").GetInt(), RequestParameter("EndHour").GetInt());
    return CommandNull();
}

const HValue* HCalendarCommand::SetUserEventMenu(HArgs&)
{
    SetPersonalEventMenus(RequestParameter("Event").GetString());
    return CommandNull();
}

const HValue* HCalendarCommand::SetUserAssitant(HArgs&)
{
    SetUserAssistant();
    return CommandNull();
}

const HValue* HCalendarCommand::SetUserNotifyForward(HArgs&)
{
    const HBasicString<> type(RequestParameter("NotifyForwardType").GetString());
    const HBasicString<> address(RequestParameter("NotifyForwardAddress").GetString());
    SetScheduleNotifyForward(RequestParameter("NotifyForward").GetInt(), type.GetText(), address.GetText());
    return CommandNull();
}

const HValue* HCalendarCommand::GetSearchObjects(HArgs&)
{
    const HIdList ids = RequestIdList("Members");
    HPersist* items = CreateObjectInStore("Items", "Quaden");
    HVector* list = InterfaceOf<HVector>(items);
    if (!list)
        throw HInvalidArgumentException();
    for (uint32_t id : ids)
        list->Add(HValue().SetInt(static_cast<int32_t>(id)));
    return CommandObject(items);
}

const HValue* HCalendarCommand::GetEventTable(HArgs& args)
{
    HDate date = HDate::None();
    if (args.GetCount() == 0) {
        date = GetRequestDate();
    } else if (const HDate* given = CommandArgDate(args, 0)) {
        date = *given;
    } else {
        const HBasicString<> text = CommandArgText(args, 0);
        HValue parsed;
        parsed.Parse(text.GetText(), text.GetLength());
        if (parsed.GetTag() != HValue::kDate && parsed.GetTag() != HValue::kDateTime)
            return CommandNull();
        date = *parsed.GetDate();
    }
    if (!date.IsValid())
        return CommandNull();
    HBasicString<> key;
    key.Format("da.%d.%d.%d", date.year, date.month, date.day);
    std::unique_ptr<HCalendarEventTable>& table = m_eventTables[key.GetText()];
    if (!table) {
        table = std::make_unique<HCalendarEventTable>();
        HValue value;
        table->SetProperty("Date", value.SetDate(date));
    }
    return CommandObject(table.get());
}

const HValue* HCalendarCommand::SetEventMark(HArgs& args)
{
    const HDate date = CommandArgAnyDate(args, 0);
    const HDate back = OneYearBack();
    if (!date.IsValid() || date.Compare(back) <= 0)
        HTHROW(HServerException, kInvalidDate);
    const std::string mark = args.GetCount() >= 5 ? CommandArgText(args, 4).GetText() : "";
    const int done = ::SetEventMark(date, CommandArgID(args, 1), CommandArgInt(args, 2) != 0,
                                    CommandArgInt(args, 3) != 0, mark);
    DeleteEventMarksBefore(back);
    return CommandTruth(done != 0);
}

const HValue* HCalendarCommand::GetEventMark(HArgs& args)
{
    HObject* event = CommandArgObject(args, 1);
    if (!event)
        return CommandNull();
    std::string mark;
    if (!::GetEventMark(CommandArgAnyDate(args, 0), event, mark))
        return CommandNull();
    HValue& result = GetScriptResult();
    result.Parse(mark.c_str(), static_cast<int>(mark.size()));
    return &result;
}

const HValue* HCalendarCommand::IsEnableEventMark(HArgs& args)
{
    if (!CommandArgObject(args, 1))
        return CommandNull();
    const HDate date = CommandArgAnyDate(args, 0);
    return CommandTruth(date.IsValid() && date.Compare(OneYearBack()) > 0);
}

const HValue* HCalendarCommand::SetEventMenu(HArgs&)
{
    const std::string name = RequestParameter("Name").GetString();
    const std::string colour = RequestParameter("BgColor").GetString();
    AddEventMenu(name, colour);
    return CommandInt(static_cast<int32_t>(GetEventMenuList()->GetID()));
}

const HValue* HCalendarCommand::ModifyEventMenu(HArgs&)
{
    const std::string name = RequestParameter("Name").GetString();
    const std::string colour = RequestParameter("BgColor").GetString();
    ::ModifyEventMenu(RequestParameter("ID").GetDWord(), name, colour);
    return CommandNull();
}

const HValue* HCalendarCommand::DeleteEventMenu(HArgs&)
{
    ::DeleteEventMenu(RequestParameter("ID").GetDWord());
    return CommandNull();
}

const HValue* HCalendarCommand::DeleteMultiEventMenu(HArgs&)
{
    DeleteEventMenus(RequestIdList("MID"));
    return CommandNull();
}
