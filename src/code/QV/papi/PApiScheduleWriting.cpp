// Adding schedule events through the API (see PApiScheduleWriting.h). The
// whole request is read and checked before the first event is made, so a
// fault in its third event does not leave the first two behind.
#include "QV/papi/PApiScheduleWriting.h"

#include <string>
#include <vector>

#include "QV/papi/HPApiCommand.h"
#include "QV/papi/HPApiParamsFinder.h"
#include "QV/papi/PApiConventions.h"
#include "QV/system/root/HQVSystem.h"
#include "QVObject/schedule/CalendarEventCreate.h"
#include "QVObject/schedule/CalendarEventMenus.h"
#include "TXTools/process/HException.h"
#include "TXTools/strings/ZeroTerminatedText.h"
#include "script/HXmlRpcValue.h"

namespace {

constexpr int kNoMembers = 14309;

struct EventRequest {
    bool banner = false;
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

EventRequest ReadEvent(HPApiParamsFinder& finder, int32_t i)
{
    EventRequest request;
    HBasicString<> kind;
    if (!EventText(finder, i, "/@event_type", kind))
        PAPI_PARAMETER_ERROR("event_type", papi::kMissingParameter);
    if (StrICmp(kind.GetText(), "banner") == 0)
        request.banner = true;
    else if (StrICmp(kind.GetText(), "normal") != 0)
        PAPI_PARAMETER_ERROR("event_type", papi::kBadParameter);
    HBasicString<> text;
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
    HDate startDate{}, endDate{};
    HTime startTime{}, endTime{};
    ReadWhen(finder, i, "start", startDate, startTime);
    ReadWhen(finder, i, "end", endDate, endTime);
    if (!startDate.IsValid())
        PAPI_PARAMETER_ERROR("start", papi::kMissingParameter);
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

}  // namespace

const HValue* ScheduleAddEvents(HPApiCommand& command)
{
    // Before anything reads the store (the menu names do), or it stays
    // read-only for the request.
    auto& system = dynamic_cast<HQVSystem&>(HSystem::GetInstance());
    system.SetStoreMode("Calendar", HQVSystem::kWriteMode);
    HPApiParamsFinder finder(command.GetDocument());
    int32_t count = 0;
    if (!finder.CountItems(count, nullptr))
        PAPI_PARAMETER_ERROR("schedule_event", papi::kMissingParameter);
    std::vector<EventRequest> requests;
    for (int32_t i = 1; i <= count; ++i)
        requests.push_back(ReadEvent(finder, i));
    HXmlRpcValue* result = command.NewResult();
    for (const EventRequest& request : requests) {
        const uint32_t id = request.banner ? AddBannerEvent(request.start.date, request.end.date, request.entry)
                                           : AddEvent(request.start, request.end, request.entry, true);
        if (!result->AddIntItem(static_cast<int32_t>(id)))
            HTHROW(HBadAllocException);
    }
    return &papi::ReturnValue().SetObject(result);
}
