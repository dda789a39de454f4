// Adding schedule events through the API (see PApiScheduleWriting.h). The
// whole request is read and checked before the first event is made, so a
// fault in its third event does not leave the first two behind.
#include "QV/papi/PApiScheduleWriting.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <utility>
#include <string>
#include <vector>

#include "QV/papi/HPApiCommand.h"
#include "QV/papi/HPApiParamsFinder.h"
#include "QV/papi/HPApiScheduleParamsFinder.h"
#include "QV/papi/PApiConventions.h"
#include "QV/papi/PApiScheduleItems.h"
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

// The i-th event element of a list, and the event element of the i-th
// operation.
std::string EventElement(int32_t i)
{
    return "/*[name()='schedule_event'][" + std::to_string(i) + "]";
}
std::string OperationEventElement(int32_t i)
{
    return "/*[name()='operation'][" + std::to_string(i) + "]/*[name()='schedule_event']";
}

// The text below the event element; false when absent.
bool EventText(HPApiParamsFinder& finder, const std::string& element, const std::string& tail, HBasicString<>& out)
{
    HBasicString<> path;
    const std::string expression = element + tail;
    return HPApiParamsFinder::MakeParamPath(path, expression.c_str(), nullptr) && finder.GetText(path.GetText(), out);
}

// The ids of one kind of member, read until the first that is absent or
// no number.
HIdList MemberIds(HPApiParamsFinder& finder, const std::string& element, const char* kind)
{
    HIdList ids;
    for (uint32_t k = 1;; ++k) {
        const std::string tail = std::string("/*[name()='members']/*[name()='member' and ./*[name()='") + kind +
                                 "']][" + std::to_string(k) + "]/*[name()='" + kind + "']/@id";
        HBasicString<> text;
        uint32_t id = 0;
        if (!EventText(finder, element, tail, text) || !ParseParamULong(text.GetText(), id))
            break;
        ids.push_back(id);
    }
    return ids;
}

// The date and the time of "start" or "end": the date child first, else
// the date-time child's date; the time from the date-time child.
void ReadWhen(HPApiParamsFinder& finder, const std::string& element, const char* which, HDate& date, HTime& time)
{
    date = HDate::None();
    time = HTime::None();
    HBasicString<> text;
    HDateTime stamp{};
    const bool hasStamp =
        EventText(finder, element, std::string("/*[name()='when']/*[name()='datetime']/@") + which, text);
    if (hasStamp && !ParseParamDateTime(text.GetText(), stamp))
        PAPI_PARAMETER_ERROR("datetime", papi::kBadParameter);
    HBasicString<> dayText;
    if (!EventText(finder, element, std::string("/*[name()='when']/*[name()='date']/@") + which, dayText) ||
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
// times, its kind and the kind's number, checked. Adding needs the kind's
// number; a change reads it when given, so a kind without it fails in the
// check, and needs the kind itself. afterFirstDate runs once the first date
// is read (a change reads its operation there).
HSeriesRule ReadRepeatCondition(HPApiParamsFinder& finder, const std::string& element, bool modifying,
                                const std::function<void()>& afterFirstDate = {})
{
    auto condition = [&](const char* name, HBasicString<>& out) {
        return EventText(finder, element, std::string("/*[name()='repeat_info']/*[name()='condition']/@") + name,
                         out);
    };
    HSeriesRule rule;
    HBasicString<> text;
    if (!condition("start_date", text) || !ParseParamDate(text.GetText(), rule.first))
        PAPI_PARAMETER_ERROR("start_date", papi::kMissingParameter);
    if (afterFirstDate)
        afterFirstDate();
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
    const bool typed = condition("type", text);
    if (modifying && !typed)
        PAPI_PARAMETER_ERROR("type", papi::kMissingParameter);
    rule.type = typed ? text.GetText() : "";
    const RepeatNumber number = RepeatNumberOf(rule.type);
    rule.day = -1;
    if (number != RepeatNumber::kNone) {
        const char* name = number == RepeatNumber::kWeekday ? "week" : "day";
        int32_t day = -1;
        const bool given = condition(name, text) && ParseParamLong(text.GetText(), day);
        if (!given && !modifying)
            PAPI_PARAMETER_ERROR(name, papi::kMissingParameter);
        rule.day = given ? day : -1;
    }
    if (number == RepeatNumber::kNone)
        HTHROW(HServerException, 10409);
    if ((number == RepeatNumber::kWeekday && (rule.day < 0 || rule.day > 6)) ||
        (number == RepeatNumber::kMonthDay && (rule.day < 0 || rule.day > 31)))
        HTHROW(HServerException, 10410);
    return rule;
}

// The common fields of the event element, then its dates or, for a
// series, its rule. A change of a series passes its operation reader.
EventRequest ReadEvent(HPApiParamsFinder& finder, const std::string& element, bool repeatAllowed,
                       const std::function<void()>& afterFirstDate = {})
{
    EventRequest request;
    const bool seriesChange = static_cast<bool>(afterFirstDate);
    HBasicString<> kind;
    if (!EventText(finder, element, "/@event_type", kind))
        PAPI_PARAMETER_ERROR("event_type", papi::kMissingParameter);
    if (StrICmp(kind.GetText(), "banner") == 0)
        request.banner = true;
    else if (repeatAllowed && StrICmp(kind.GetText(), "repeat") == 0)
        request.repeating = true;
    else if (!seriesChange && StrICmp(kind.GetText(), "normal") != 0)
        PAPI_PARAMETER_ERROR("event_type", papi::kBadParameter);
    HBasicString<> text;
    if (EventText(finder, element, "/@id", text))
        ParseParamULong(text.GetText(), request.id);
    if (EventText(finder, element, "/@plan", text))
        request.entry.menu = NormalizeEventMenu(text.GetText());
    if (EventText(finder, element, "/@detail", text))
        request.entry.detail = text.GetText();
    if (EventText(finder, element, "/@description", text))
        request.entry.memo = text.GetText();
    request.entry.isPrivate =
        EventText(finder, element, "/@public_type", text) && std::string(text.GetText()) == "private";
    request.entry.users = MemberIds(finder, element, "organization");
    for (uint32_t id : MemberIds(finder, element, "user"))
        request.entry.users.push_back(id);
    request.entry.facilities = MemberIds(finder, element, "facility");
    if (request.entry.users.empty() && request.entry.facilities.empty())
        HTHROW(HQVException, kNoMembers);
    // A change of a series names the series by the element's id.
    if (seriesChange && !request.repeating)
        PAPI_PARAMETER_ERROR("id", papi::kBadParameter);
    if (request.repeating) {
        request.rule = ReadRepeatCondition(finder, element, seriesChange, afterFirstDate);
        return request;
    }
    HDate startDate{}, endDate{};
    HTime startTime{}, endTime{};
    ReadWhen(finder, element, "start", startDate, startTime);
    ReadWhen(finder, element, "end", endDate, endTime);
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

std::vector<EventRequest> ReadEvents(HPApiParamsFinder& finder, bool repeatAllowed)
{
    const int32_t count = CountScheduleItems(finder, "schedule_event");
    std::vector<EventRequest> requests;
    for (int32_t i = 1; i <= count; ++i)
        requests.push_back(ReadEvent(finder, EventElement(i), repeatAllowed));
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

// The operations on series: "event_id", "type" and, unless the type is
// "all", "date", each checked in that order.
struct Operation {
    uint32_t id = 0;
    std::string type;
    bool whole = false;
    HDate date = HDate::None();
};

// "type" and, unless it is "all", "date" of the i-th operation.
void ReadOperationDates(HPApiScheduleParamsFinder& operations, int32_t i, bool typeChecked, Operation& operation)
{
    HBasicString<> text;
    if (!operations.GetOperationText(i, "type", text))
        PAPI_PARAMETER_ERROR("type", papi::kMissingParameter);
    operation.type = text.GetText();
    operation.whole = StrICmp(operation.type.c_str(), "all") == 0;
    if (typeChecked && !operation.whole && StrICmp(operation.type.c_str(), "this") != 0 &&
        StrICmp(operation.type.c_str(), "after") != 0)
        PAPI_PARAMETER_ERROR("type", papi::kBadParameter);
    if (!operation.whole && (!operations.GetOperationText(i, "date", text) ||
                             !ParseParamDate(text.GetText(), operation.date) || !operation.date.IsValid()))
        PAPI_PARAMETER_ERROR("date", papi::kMissingParameter);
}

Operation ReadOperation(HPApiScheduleParamsFinder& operations, int32_t i, bool typeChecked)
{
    Operation operation;
    HBasicString<> text;
    if (!operations.GetOperationText(i, "event_id", text) || !ParseParamULong(text.GetText(), operation.id))
        PAPI_PARAMETER_ERROR("event_id", papi::kMissingParameter);
    ReadOperationDates(operations, i, typeChecked, operation);
    return operation;
}

// The date key of an operation: its date, or for the whole series the
// series' first date; the event must be a series.
HValue OperationKey(HSharedCalendarMap* map, const Operation& operation, const char* cause = "event_id")
{
    bool repeating = false;
    HValue key = EventDateKey(map, operation.id, &repeating);
    if (!repeating)
        PAPI_PARAMETER_ERROR(cause, papi::kBadParameter);
    if (!operation.whole)
        key.SetDate(operation.date);
    return key;
}

}  // namespace

const HValue* ScheduleAddEvents(HPApiCommand& command)
{
    OpenCalendarForWriting();
    HPApiScheduleParamsFinder finder(command.GetDocument());
    const std::vector<EventRequest> requests = ReadEvents(finder, true);
    HXmlRpcValue* result = command.NewResult();
    for (const EventRequest& request : requests) {
        const HSeriesRule& rule = request.rule;
        if (request.repeating)
            AddEventId(result, AddRepeatingEvent(rule.first, rule.last, rule.type.c_str(), rule.day, rule.startTime,
                                            rule.endTime, request.entry));
        else if (request.banner)
            AddEventId(result, AddBannerEvent(request.start.date, request.end.date, request.entry));
        else
            AddEventId(result, AddEvent(request.start, request.end, request.entry, true));
    }
    return &papi::ReturnValue().SetObject(result);
}

const HValue* ScheduleModifyEvents(HPApiCommand& command)
{
    OpenCalendarForWriting();
    HPApiScheduleParamsFinder finder(command.GetDocument());
    const std::vector<EventRequest> requests = ReadEvents(finder, false);
    HSharedCalendarMap* map = GetSharedCalendarMap();
    std::vector<HValue> keys;
    for (const EventRequest& request : requests) {
        bool repeating = false;
        keys.push_back(EventDateKey(map, request.id, &repeating));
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
        AddEventId(result, request.id);
    }
    return &papi::ReturnValue().SetObject(result);
}

const HValue* ScheduleRemoveEvents(HPApiCommand& command)
{
    // An event's follows go with it, from the message store.
    OpenCalendarAndMessagesForWriting();
    HPApiScheduleParamsFinder finder(command.GetDocument());
    const int32_t count = CountScheduleItems(finder, "event_id");
    HSharedCalendarMap* map = GetSharedCalendarMap();
    for (int32_t i = 1; i <= count; ++i) {
        const uint32_t id = EventIdItem(finder, i);
        bool repeating = false;
        const HValue key = EventDateKey(map, id, &repeating);
        if (repeating)
            PAPI_PARAMETER_ERROR("event_id", papi::kBadParameter);
        RemoveEvent(key, id, true);
    }
    return &papi::ReturnValue().SetInt(1);
}

const HValue* ScheduleParticipateEvents(HPApiCommand& command)
{
    OpenCalendarForWriting();
    HPApiScheduleParamsFinder finder(command.GetDocument());
    const int32_t count = CountScheduleItems(finder, "event_id");
    HSharedCalendarMap* map = GetSharedCalendarMap();
    HXmlRpcValue* result = command.NewResult();
    for (int32_t i = 1; i <= count; ++i) {
        const uint32_t id = EventIdItem(finder, i);
        bool repeating = false, temporary = false;
        const HValue key = EventDateKey(map, id, &repeating, &temporary);
        if (repeating || temporary)
            PAPI_PARAMETER_ERROR("event_id", papi::kBadParameter);
        AddEventId(result, ParticipateEvent(key, id));
    }
    return &papi::ReturnValue().SetObject(result);
}

const HValue* ScheduleLeaveEvents(HPApiCommand& command)
{
    OpenCalendarForWriting();
    HPApiScheduleParamsFinder finder(command.GetDocument());
    const int32_t count = CountScheduleItems(finder, "event_id");
    const uint32_t me = RequireLoginUserID();
    HSharedCalendarMap* map = GetSharedCalendarMap();
    HXmlRpcValue* result = command.NewResult();
    for (int32_t i = 1; i <= count; ++i) {
        const uint32_t id = EventIdItem(finder, i);
        const HValue key = EventDateKey(map, id);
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
        AddEventId(result, id);
    }
    return &papi::ReturnValue().SetObject(result);
}

const HValue* ScheduleRemoveEventsFromRepeatEvent(HPApiCommand& command)
{
    // An event's follows go with it, from the message store.
    OpenCalendarAndMessagesForWriting();
    HPApiScheduleParamsFinder finder(command.GetDocument());
    const int32_t count = CountScheduleItems(finder, "operation");
    HSharedCalendarMap* map = GetSharedCalendarMap();
    HXmlRpcValue* result = command.NewResult();
    for (int32_t i = 1; i <= count; ++i) {
        const Operation operation = ReadOperation(finder, i, true);
        RemoveRepeatingEventDates(OperationKey(map, operation), operation.id, operation.type.c_str(), true);
        // The whole series is gone; a date or the dates after it leave it.
        if (!operation.whole)
            AddEventId(result, operation.id);
    }
    return &papi::ReturnValue().SetObject(result);
}

const HValue* ScheduleParticipateEventsToRepeatEvent(HPApiCommand& command)
{
    OpenCalendarForWriting();
    HPApiScheduleParamsFinder finder(command.GetDocument());
    const int32_t count = CountScheduleItems(finder, "operation");
    HSharedCalendarMap* map = GetSharedCalendarMap();
    HXmlRpcValue* result = command.NewResult();
    for (int32_t i = 1; i <= count; ++i) {
        const Operation operation = ReadOperation(finder, i, true);
        const HValue key = OperationKey(map, operation);
        AddEventPair(result, operation.id, ParticipateRepeatingEvent(key, operation.id, operation.type.c_str()));
    }
    return &papi::ReturnValue().SetObject(result);
}

const HValue* ScheduleLeaveEventsFromRepeatEvent(HPApiCommand& command)
{
    OpenCalendarForWriting();
    HPApiScheduleParamsFinder finder(command.GetDocument());
    const int32_t count = CountScheduleItems(finder, "operation");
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
        AddEventPair(result, operation.id,
                ModifyRepeatingEvent(key, operation.id, operation.type.c_str(), *key.GetDate(), rule, entry));
    }
    return &papi::ReturnValue().SetObject(result);
}

const HValue* ScheduleModifyRepeatEvents(HPApiCommand& command)
{
    OpenCalendarForWriting();
    HPApiScheduleParamsFinder finder(command.GetDocument());
    const int32_t count = CountScheduleItems(finder, "operation");
    // Every operation is read and checked before the first series changes.
    std::vector<std::pair<Operation, EventRequest>> changes;
    for (int32_t i = 1; i <= count; ++i) {
        const std::string element = OperationEventElement(i);
        Operation operation;
        HBasicString<> text;
        if (!EventText(finder, element, "/@id", text) || !ParseParamULong(text.GetText(), operation.id))
            PAPI_PARAMETER_ERROR("id", papi::kMissingParameter);
        EventRequest request =
            ReadEvent(finder, element, true, [&] { ReadOperationDates(finder, i, false, operation); });
        changes.emplace_back(operation, std::move(request));
    }
    HSharedCalendarMap* map = GetSharedCalendarMap();
    std::vector<HValue> keys;
    for (const auto& change : changes)
        keys.push_back(OperationKey(map, change.first, "id"));
    HXmlRpcValue* result = command.NewResult();
    for (size_t k = 0; k < changes.size(); ++k) {
        const auto& [operation, request] = changes[k];
        const HDate occurrence = operation.whole ? *keys[k].GetDate() : operation.date;
        AddEventPair(result, operation.id,
                     ModifyRepeatingEvent(keys[k], operation.id, operation.type.c_str(), occurrence, request.rule,
                                          request.entry));
    }
    return &papi::ReturnValue().SetObject(result);
}
