// Adding schedule events through the API (see PApiScheduleWriting.h). The
// whole request is read and checked before the first event is made, so a
// fault in its third event does not leave the first two behind.
#include "QV/papi/PApiScheduleWriting.h"

#include <algorithm>
#include <memory>
#include <utility>
#include <string>
#include <vector>

#include "QV/papi/HPApiCommand.h"
#include "QV/papi/HPApiParamsFinder.h"
#include "QV/papi/PApiConventions.h"
#include "QV/system/root/HQVSystem.h"
#include "QVObject/common/LoginUserID.h"
#include "QVObject/schedule/CalendarEventCreate.h"
#include "QVObject/schedule/CalendarEventMenus.h"
#include "QVObject/schedule/CalendarEventModify.h"
#include "QVObject/schedule/CalendarEventRemove.h"
#include "QVObject/schedule/CalendarLogic.h"
#include "QVObject/schedule/CalendarParticipation.h"
#include "QVObject/schedule/ListedEvent.h"
#include "objects/calendar/RegularKinds.h"
#include "objects/model/HObject.h"
#include "TXTools/process/HException.h"
#include "TXTools/strings/ZeroTerminatedText.h"
#include "script/HXmlRpcValue.h"

namespace {

constexpr int kNoMembers = 14309;

struct EventRequest {
    bool banner = false;
    bool repeating = false;
    HSeriesRule rule;
    uint32_t id = 0;
    HNewEvent entry;
    HDateTime start = HDateTime::None();
    HDateTime end = HDateTime::None();
};

// The text below the i-th event element; false when absent.
bool EventText(HPApiParamsFinder& finder, int32_t i, const std::string& tail, HBasicString<>& out)
{
    HBasicString<> path;
    const std::string expression = "/*[name()='schedule_event'][" + std::to_string(i) + "]" + tail;
    return HPApiParamsFinder::MakeParamPath(path, expression.c_str(), nullptr) && finder.GetText(path.GetText(), out);
}

// The ids of one kind of member, read until the first that is absent or
// no number.
HIdList MemberIds(HPApiParamsFinder& finder, int32_t i, const char* kind)
{
    HIdList ids;
    for (uint32_t k = 1;; ++k) {
        const std::string tail = std::string("/*[name()='members']/*[name()='member' and ./*[name()='") + kind +
                                 "']][" + std::to_string(k) + "]/*[name()='" + kind + "']/@id";
        HBasicString<> text;
        uint32_t id = 0;
        if (!EventText(finder, i, tail, text) || !ParseParamULong(text.GetText(), id))
            break;
        ids.push_back(id);
    }
    return ids;
}

// The date and the time of "start" or "end": the date child first, else
// the date-time child's date; the time from the date-time child.
void ReadWhen(HPApiParamsFinder& finder, int32_t i, const char* which, HDate& date, HTime& time)
{
    date = HDate::None();
    time = HTime::None();
    HBasicString<> text;
    HDateTime stamp{};
    const bool hasStamp = EventText(finder, i, std::string("/*[name()='when']/*[name()='datetime']/@") + which, text);
    if (hasStamp && !ParseParamDateTime(text.GetText(), stamp))
        PAPI_PARAMETER_ERROR("datetime", papi::kBadParameter);
    HBasicString<> dayText;
    if (!EventText(finder, i, std::string("/*[name()='when']/*[name()='date']/@") + which, dayText) ||
        !ParseParamDate(dayText.GetText(), date)) {
        if (hasStamp)
            date = stamp.date;
    }
    if (hasStamp)
        time = stamp.time;
}

enum class RepeatNumber { kNone, kWeekday, kMonthDay, kAny };

// Which number a repeat kind reads and how far it may go; kNone for a text
// that is no kind.
RepeatNumber RepeatNumberOf(const std::string& type)
{
    static const struct {
        const char* type;
        RepeatNumber number;
    } kKinds[] = {
        {"day", RepeatNumber::kAny},         {"weekday", RepeatNumber::kAny},     {"week", RepeatNumber::kWeekday},
        {"1stweek", RepeatNumber::kWeekday}, {"2ndweek", RepeatNumber::kWeekday}, {"3rdweek", RepeatNumber::kWeekday},
        {"4thweek", RepeatNumber::kWeekday}, {"lastweek", RepeatNumber::kWeekday}, {"month", RepeatNumber::kMonthDay},
    };
    for (const auto& kind : kKinds)
        if (StrICmp(type.c_str(), kind.type) == 0)
            return kind.number;
    return RepeatNumber::kNone;
}

// The series' rule below the event element's "repeat_info": its dates and
// times, its kind and the kind's number, checked.
HSeriesRule ReadRepeatCondition(HPApiParamsFinder& finder, int32_t i)
{
    auto condition = [&](const char* name, HBasicString<>& out) {
        return EventText(finder, i, std::string("/*[name()='repeat_info']/*[name()='condition']/@") + name, out);
    };
    HSeriesRule rule;
    HBasicString<> text;
    if (!condition("start_date", text) || !ParseParamDate(text.GetText(), rule.first))
        PAPI_PARAMETER_ERROR("start_date", papi::kMissingParameter);
    HDate last = HDate::None();
    if (condition("end_date", text) && ParseParamDate(text.GetText(), last) && last.IsValid()) {
        if (last.Compare(rule.first) < 0)
            HTHROW(HServerException, 10401);
        rule.last = last;
    }
    HTime time{};
    if (condition("start_time", text) && ParseParamTime(text.GetText(), time))
        rule.startTime = time;
    if (condition("end_time", text) && ParseParamTime(text.GetText(), time))
        rule.endTime = time;
    if (rule.startTime.IsValid() && rule.endTime.IsValid() && rule.startTime.Compare(rule.endTime) > 0)
        HTHROW(HServerException, 10404);
    rule.type = condition("type", text) ? text.GetText() : "";
    const RepeatNumber number = RepeatNumberOf(rule.type);
    rule.day = -1;
    if (number != RepeatNumber::kNone) {
        const char* name = number == RepeatNumber::kWeekday ? "week" : "day";
        if (!condition(name, text) || !ParseParamLong(text.GetText(), rule.day))
            PAPI_PARAMETER_ERROR(name, papi::kMissingParameter);
    }
    if (number == RepeatNumber::kNone)
        HTHROW(HServerException, 10409);
    if ((number == RepeatNumber::kWeekday && (rule.day < 0 || rule.day > 6)) ||
        (number == RepeatNumber::kMonthDay && (rule.day < 0 || rule.day > 31)))
        HTHROW(HServerException, 10410);
    return rule;
}

EventRequest ReadEvent(HPApiParamsFinder& finder, int32_t i, bool repeatAllowed)
{
    EventRequest request;
    HBasicString<> kind;
    if (!EventText(finder, i, "/@event_type", kind))
        PAPI_PARAMETER_ERROR("event_type", papi::kMissingParameter);
    if (StrICmp(kind.GetText(), "banner") == 0)
        request.banner = true;
    else if (repeatAllowed && StrICmp(kind.GetText(), "repeat") == 0)
        request.repeating = true;
    else if (StrICmp(kind.GetText(), "normal") != 0)
        PAPI_PARAMETER_ERROR("event_type", papi::kBadParameter);
    HBasicString<> text;
    if (EventText(finder, i, "/@id", text))
        ParseParamULong(text.GetText(), request.id);
    if (EventText(finder, i, "/@plan", text))
        request.entry.menu = NormalizeEventMenu(text.GetText());
    if (EventText(finder, i, "/@detail", text))
        request.entry.detail = text.GetText();
    if (EventText(finder, i, "/@description", text))
        request.entry.memo = text.GetText();
    request.entry.isPrivate = EventText(finder, i, "/@public_type", text) && std::string(text.GetText()) == "private";
    request.entry.users = MemberIds(finder, i, "organization");
    for (uint32_t id : MemberIds(finder, i, "user"))
        request.entry.users.push_back(id);
    request.entry.facilities = MemberIds(finder, i, "facility");
    if (request.entry.users.empty() && request.entry.facilities.empty())
        HTHROW(HQVException, kNoMembers);
    if (request.repeating) {
        request.rule = ReadRepeatCondition(finder, i);
        return request;
    }
    HDate startDate{}, endDate{};
    HTime startTime{}, endTime{};
    ReadWhen(finder, i, "start", startDate, startTime);
    ReadWhen(finder, i, "end", endDate, endTime);
    if (!startDate.IsValid())
        PAPI_PARAMETER_ERROR("start", papi::kMissingParameter);
    if (request.banner) {
        // A banner covers whole days from its first to its last.
        if (!endDate.IsValid())
            PAPI_PARAMETER_ERROR("end", papi::kMissingParameter);
        if (startDate.Compare(endDate) > 0)
            HTHROW(HServerException, 10401);
        request.start = {startDate, HTime::None()};
        request.end = {endDate, HTime::None()};
        return request;
    }
    if (!endDate.IsValid())
        endDate = startDate;
    request.start = {startDate, startTime};
    // An event that ends at midnight ends on the day it covers.
    if (endDate.Compare(startDate) > 0 && startTime.IsValid() && endTime.hour == 0 && endTime.minute == 0) {
        endDate.PrevDay();
        endTime = HTime{24, 0, 0, 0};
    }
    request.end = {endDate, endTime};
    return request;
}

void OpenCalendarForWriting()
{
    // Before anything reads the store (the menu names do), or it stays
    // read-only for the request.
    auto& system = dynamic_cast<HQVSystem&>(HSystem::GetInstance());
    system.SetStoreMode("Calendar", HQVSystem::kWriteMode);
}

// The number of items; none is a missing parameter of that name.
int32_t CountItems(HPApiParamsFinder& finder, const char* cause)
{
    int32_t count = 0;
    if (!finder.CountItems(count, nullptr) || count <= 0)
        PAPI_PARAMETER_ERROR(cause, papi::kMissingParameter);
    return count;
}

std::vector<EventRequest> ReadEvents(HPApiParamsFinder& finder, bool repeatAllowed)
{
    const int32_t count = CountItems(finder, "schedule_event");
    std::vector<EventRequest> requests;
    for (int32_t i = 1; i <= count; ++i)
        requests.push_back(ReadEvent(finder, i, repeatAllowed));
    return requests;
}

// The i-th "event_id" item.
uint32_t EventIdItem(HPApiParamsFinder& finder, int32_t i)
{
    uint32_t id = 0;
    if (!finder.GetItemULong("event_id", i, id))
        PAPI_PARAMETER_ERROR("event_id", papi::kMissingParameter);
    return id;
}

// The date an event is listed under first: the date of its "SetTime", or
// of a series its first date (501 when no event has the id). Copied out at once, as the next lookup
// refills the shared view.
HValue CurrentDateKey(HSharedCalendarMap* map, uint32_t id, bool* repeating = nullptr, bool* temporary = nullptr)
{
    HObject* event = GetCalendarEvent(map, id);
    if (repeating)
        *repeating = event->GetProperty("IsRegular")->GetInt() != 0;
    if (temporary)
        *temporary = event->GetProperty("Temporary")->GetInt() != 0;
    // A series keeps only times in "SetTime"; its first date is "SetDate".
    const bool series = event->GetProperty("IsRegular")->GetInt() != 0;
    HValue key;
    key.SetDate(*event->GetProperty(series ? "SetDate" : "SetTime")->GetDate());
    return key;
}

void AddId(HXmlRpcValue* result, uint32_t id)
{
    if (!result->AddIntItem(static_cast<int32_t>(id)))
        HTHROW(HBadAllocException);
}

// The operations on series: "event_id", "type" and, unless the type is
// "all", "date", each checked in that order.
struct Operation {
    uint32_t id = 0;
    std::string type;
    bool whole = false;
    HDate date = HDate::None();
};

Operation ReadOperation(HPApiParamsFinder& finder, int32_t i, bool typeChecked)
{
    auto attribute = [&](const char* name, HBasicString<>& out) {
        HBasicString<> path;
        const std::string tail = "/*[name()='operation'][" + std::to_string(i) + "]/@" + name;
        return HPApiParamsFinder::MakeParamPath(path, tail.c_str(), nullptr) && finder.GetText(path.GetText(), out);
    };
    Operation operation;
    HBasicString<> text;
    if (!attribute("event_id", text) || !ParseParamULong(text.GetText(), operation.id))
        PAPI_PARAMETER_ERROR("event_id", papi::kMissingParameter);
    if (!attribute("type", text))
        PAPI_PARAMETER_ERROR("type", papi::kMissingParameter);
    operation.type = text.GetText();
    operation.whole = StrICmp(operation.type.c_str(), "all") == 0;
    if (typeChecked && !operation.whole && StrICmp(operation.type.c_str(), "this") != 0 &&
        StrICmp(operation.type.c_str(), "after") != 0)
        PAPI_PARAMETER_ERROR("type", papi::kBadParameter);
    if (!operation.whole &&
        (!attribute("date", text) || !ParseParamDate(text.GetText(), operation.date) || !operation.date.IsValid()))
        PAPI_PARAMETER_ERROR("date", papi::kMissingParameter);
    return operation;
}

// The date key of an operation: its date, or for the whole series the
// series' first date; the event must be a series.
HValue OperationKey(HSharedCalendarMap* map, const Operation& operation)
{
    bool repeating = false;
    HValue key = CurrentDateKey(map, operation.id, &repeating);
    if (!repeating)
        PAPI_PARAMETER_ERROR("event_id", papi::kBadParameter);
    if (!operation.whole)
        key.SetDate(operation.date);
    return key;
}

// The request's id marked as the original, then the id the change left
// the dates with.
void AddPair(HXmlRpcValue* result, uint32_t original, uint32_t changed)
{
    for (const auto& [id, isOriginal] : {std::pair{original, 1}, std::pair{changed, 0}}) {
        auto item = std::make_unique<HXmlRpcValue>();
        if (!item->AddIntMember("ID", static_cast<int32_t>(id)) || !item->AddIntMember("IsOriginal", isOriginal) ||
            !result->AddArrayItem(item.get()))
            HTHROW(HBadAllocException);
        item.release();
    }
}

}  // namespace

const HValue* ScheduleAddEvents(HPApiCommand& command)
{
    OpenCalendarForWriting();
    HPApiParamsFinder finder(command.GetDocument());
    const std::vector<EventRequest> requests = ReadEvents(finder, true);
    HXmlRpcValue* result = command.NewResult();
    for (const EventRequest& request : requests) {
        const HSeriesRule& rule = request.rule;
        if (request.repeating)
            AddId(result, AddRepeatingEvent(rule.first, rule.last, rule.type.c_str(), rule.day, rule.startTime,
                                            rule.endTime, request.entry));
        else if (request.banner)
            AddId(result, AddBannerEvent(request.start.date, request.end.date, request.entry));
        else
            AddId(result, AddEvent(request.start, request.end, request.entry, true));
    }
    return &papi::ReturnValue().SetObject(result);
}

const HValue* ScheduleModifyEvents(HPApiCommand& command)
{
    OpenCalendarForWriting();
    HPApiParamsFinder finder(command.GetDocument());
    const std::vector<EventRequest> requests = ReadEvents(finder, false);
    HSharedCalendarMap* map = GetSharedCalendarMap();
    std::vector<HValue> keys;
    for (const EventRequest& request : requests) {
        bool repeating = false;
        keys.push_back(CurrentDateKey(map, request.id, &repeating));
        // A series changes through its own action, by operation.
        if (repeating)
            PAPI_PARAMETER_ERROR("event_type", papi::kBadParameter);
    }
    HXmlRpcValue* result = command.NewResult();
    for (size_t k = 0; k < requests.size(); ++k) {
        const EventRequest& request = requests[k];
        if (request.banner)
            ModifyBannerEvent(keys[k], request.id, request.start.date, request.end.date, request.entry,
                              HFileChanges{});
        else
            ModifyEvent(keys[k], request.id, request.start, request.end, request.entry, HFileChanges{});
        AddId(result, request.id);
    }
    return &papi::ReturnValue().SetObject(result);
}

const HValue* ScheduleRemoveEvents(HPApiCommand& command)
{
    OpenCalendarForWriting();
    HPApiParamsFinder finder(command.GetDocument());
    const int32_t count = CountItems(finder, "event_id");
    HSharedCalendarMap* map = GetSharedCalendarMap();
    for (int32_t i = 1; i <= count; ++i) {
        const uint32_t id = EventIdItem(finder, i);
        bool repeating = false;
        const HValue key = CurrentDateKey(map, id, &repeating);
        if (repeating)
            PAPI_PARAMETER_ERROR("event_id", papi::kBadParameter);
        RemoveEvent(key, id, true);
    }
    return &papi::ReturnValue().SetInt(1);
}

const HValue* ScheduleParticipateEvents(HPApiCommand& command)
{
    OpenCalendarForWriting();
    HPApiParamsFinder finder(command.GetDocument());
    const int32_t count = CountItems(finder, "event_id");
    HSharedCalendarMap* map = GetSharedCalendarMap();
    HXmlRpcValue* result = command.NewResult();
    for (int32_t i = 1; i <= count; ++i) {
        const uint32_t id = EventIdItem(finder, i);
        bool repeating = false, temporary = false;
        const HValue key = CurrentDateKey(map, id, &repeating, &temporary);
        if (repeating || temporary)
            PAPI_PARAMETER_ERROR("event_id", papi::kBadParameter);
        AddId(result, ParticipateEvent(key, id));
    }
    return &papi::ReturnValue().SetObject(result);
}

const HValue* ScheduleLeaveEvents(HPApiCommand& command)
{
    OpenCalendarForWriting();
    HPApiParamsFinder finder(command.GetDocument());
    const int32_t count = CountItems(finder, "event_id");
    const uint32_t me = RequireLoginUserID();
    HSharedCalendarMap* map = GetSharedCalendarMap();
    HXmlRpcValue* result = command.NewResult();
    for (int32_t i = 1; i <= count; ++i) {
        const uint32_t id = EventIdItem(finder, i);
        const HValue key = CurrentDateKey(map, id);
        const HListedEvent listed = ReadListedEvent(map, key, id);
        if (listed.regular)
            PAPI_PARAMETER_ERROR("event_id", papi::kBadParameter);
        const bool banner = FindCalendarItem(map, key, id)->GetProperty("Banner")->GetInt() != 0;
        HNewEvent entry = CopyEventEntry(listed.Stored());
        entry.users.erase(std::remove(entry.users.begin(), entry.users.end(), me), entry.users.end());
        entry.files.clear();
        if (entry.users.empty() && entry.facilities.empty())
            HTHROW(HQVException, kNoMembers);
        if (banner)
            ModifyBannerEvent(key, id, listed.start.date, listed.end.date, entry, HFileChanges{});
        else
            ModifyEvent(key, id, listed.start, listed.end, entry, HFileChanges{});
        AddId(result, id);
    }
    return &papi::ReturnValue().SetObject(result);
}

const HValue* ScheduleRemoveEventsFromRepeatEvent(HPApiCommand& command)
{
    OpenCalendarForWriting();
    HPApiParamsFinder finder(command.GetDocument());
    const int32_t count = CountItems(finder, "operation");
    HSharedCalendarMap* map = GetSharedCalendarMap();
    HXmlRpcValue* result = command.NewResult();
    for (int32_t i = 1; i <= count; ++i) {
        const Operation operation = ReadOperation(finder, i, true);
        RemoveRepeatingEventDates(OperationKey(map, operation), operation.id, operation.type.c_str(), true);
        // The whole series is gone; a date or the dates after it leave it.
        if (!operation.whole)
            AddId(result, operation.id);
    }
    return &papi::ReturnValue().SetObject(result);
}

const HValue* ScheduleParticipateEventsToRepeatEvent(HPApiCommand& command)
{
    OpenCalendarForWriting();
    HPApiParamsFinder finder(command.GetDocument());
    const int32_t count = CountItems(finder, "operation");
    HSharedCalendarMap* map = GetSharedCalendarMap();
    HXmlRpcValue* result = command.NewResult();
    for (int32_t i = 1; i <= count; ++i) {
        const Operation operation = ReadOperation(finder, i, true);
        const HValue key = OperationKey(map, operation);
        AddPair(result, operation.id, ParticipateRepeatingEvent(key, operation.id, operation.type.c_str()));
    }
    return &papi::ReturnValue().SetObject(result);
}

const HValue* ScheduleLeaveEventsFromRepeatEvent(HPApiCommand& command)
{
    OpenCalendarForWriting();
    HPApiParamsFinder finder(command.GetDocument());
    const int32_t count = CountItems(finder, "operation");
    const uint32_t me = RequireLoginUserID();
    HSharedCalendarMap* map = GetSharedCalendarMap();
    HXmlRpcValue* result = command.NewResult();
    for (int32_t i = 1; i <= count; ++i) {
        const Operation operation = ReadOperation(finder, i, false);
        const HValue key = OperationKey(map, operation);
        const HListedEvent listed = ReadListedEvent(map, key, operation.id);
        HNewEvent entry = CopyEventEntry(listed.Stored());
        entry.users.erase(std::remove(entry.users.begin(), entry.users.end(), me), entry.users.end());
        entry.files.clear();
        if (entry.users.empty() && entry.facilities.empty())
            HTHROW(HQVException, kNoMembers);
        HObject* stored = listed.Stored();
        HSeriesRule rule;
        rule.first = *stored->GetProperty("SetDate")->GetDate();
        // The last date applies only where "Limit" says so.
        if (stored->GetProperty("Limit")->GetInt() != 0) {
            rule.last = *stored->GetProperty("LimitDate")->GetDate();
            if (!rule.last.IsValid())
                HTHROW(HServerException, 10401);
        }
        // The stored kind is a number; the series rule names it.
        const char* kind = RegularTypeName(listed.kind);
        rule.type = kind ? kind : "";
        rule.day = listed.day;
        rule.startTime = listed.start.time;
        rule.endTime = listed.end.time;
        AddPair(result, operation.id,
                ModifyRepeatingEvent(key, operation.id, operation.type.c_str(), *key.GetDate(), rule, entry));
    }
    return &papi::ReturnValue().SetObject(result);
}
