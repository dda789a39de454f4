// The Schedule service's reading actions (see PApiScheduleReading.h). Days
// are listed through the event map with the member selected, so private
// events are filtered for the login user by the map itself. The version
// walk covers the period's last day too: a client that syncs by period
// would otherwise never learn of that day's events.
#include "QV/papi/PApiScheduleReading.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "QV/papi/HPApiCommand.h"
#include "QV/papi/HPApiParamsFinder.h"
#include "QV/papi/HPApiVersionMap.h"
#include "QV/papi/PApiConventions.h"
#include "QV/system/root/HQVSystem.h"
#include "QVObject/common/IdVectors.h"
#include "QVObject/schedule/CalendarLogic.h"
#include "QVObject/schedule/CalendarLogicAccess.h"
#include "QVObject/schedule/HSharedCalendarMap.h"
#include "TXTools/process/HException.h"
#include "objects/calendar/HCalendarItem.h"
#include "objects/calendar/HCalendarWrapper.h"
#include "objects/access/HAccess.h"
#include "objects/model/HCollection.h"
#include "objects/model/HIterator.h"
#include "script/HXmlRpcValue.h"

namespace {

constexpr int kNoReadRight = 14301;

struct Occurrence {
    uint32_t id;
    bool repeating;
    HDateTime start;
    HDateTime end;
};

uint32_t LoginUserId()
{
    HObject* user = HSystem::GetInstance().GetLoginUser();
    if (!user)
        HTHROW(HServerException, 10102);
    return user->GetID();
}

// "start" required, "end" optional.
void ReadPeriod(HPApiParamsFinder& finder, HDateTime& start, HDateTime& end)
{
    if (!finder.GetAttrDateTime("start", start))
        PAPI_PARAMETER_ERROR("start", papi::kMissingParameter);
    end = HDateTime::None();
    finder.GetAttrDateTime("end", end);
}

HDateTime OneYearAfter(const HDateTime& start)
{
    HDateTime later = start;
    later.time.hundredths = 0;
    later.date.year = static_cast<int16_t>(start.date.year + 1);
    if (!later.date.IsValid() && later.date.month == 2 && later.date.day == 29)
        later.date.day = 28;
    return later;
}

// No end: a year; an end before the start: 10401; more than a year: cut.
void LimitPeriod(const HDateTime& start, HDateTime& end)
{
    const HDateTime limit = OneYearAfter(start);
    if (!end.IsValid())
        end = limit;
    if (start.Compare(end) > 0)
        HTHROW(HServerException, 10401);
    if (end.Compare(limit) > 0)
        end = limit;
}

// Only the first existing candidate stands for a temporary event.
bool IsListed(HObject* row)
{
    if (row->GetProperty("Temporary")->GetInt() == 0)
        return true;
    const std::vector<uint32_t> candidates = GetTemporaryEventCandidates(row, false);
    return !candidates.empty() && candidates.front() == row->GetID();
}

bool IsValidEndTime(const HTime& time)
{
    if (time.hour == 24)
        return time.minute == 0 && time.second == 0 && time.hundredths == 0;
    return time.hour < 24 && time.minute < 60 && time.second < 60;
}

HTime TimeOf(HObject* row, const char* name)
{
    const HTime* time = row->GetProperty(name)->GetTime();
    return time ? HTime{time->hour, time->minute, time->second, 0} : HTime::None();
}

// The event map; null when the installation has no schedule data yet (a
// read request makes none), which lists no events.
HSharedCalendarMap* FindEventMap()
{
    try {
        return FindSharedCalendarMap();
    } catch (const HServerException& e) {
        if (e.GetCode() != 501)
            throw;
        return nullptr;
    }
}

// The stored event a day's row or the map's wrapper shows; the row itself
// when it shows none.
HObject* StoredEvent(HSharedCalendarMap& map, HObject* row)
{
    auto* wrapper = dynamic_cast<HCalendarWrapper*>(row);
    HCalendarItem* item = wrapper ? wrapper->GetItem() : nullptr;
    if (HObject* event = item ? item->GetObject(map.GetStore()) : nullptr)
        return event;
    HCollection* events = FindEventList();
    HObject* listed = events ? events->GetByID(row->GetID()) : nullptr;
    return listed ? listed : row;
}

// The login user may read the event. The rights are judged on the stored
// event, not on its day's view or the map's wrapper: the view shows another
// member's private event as a busy time, and the wrapper answers no read of
// an event the user may not read, so it would look like a public one. The
// event list holds no series nor banner, so it cannot stand in for them.
bool MayRead(HSharedCalendarMap& map, HObject* row)
{
    HObject* judged = StoredEvent(map, row);
    return map.CanReadEvent(judged) && !IsCommentDenied(judged, 0, false);
}

// Calls visit(date, row) for every listed event of the member's days from
// the first to the last date, both included.
template <class Visit>
void WalkDays(uint32_t member, const HDate& first, const HDate& last, Visit visit)
{
    HSharedCalendarMap* map = FindEventMap();
    if (!map)
        return;
    map->SetProperty("SID", HValue().SetInt(static_cast<int32_t>(member)));
    for (HDate date = first; date.Compare(last) <= 0; date.NextDay()) {
        HCollection* listed = InterfaceOf<HCollection>(map->Lookup(HValue().SetDate(date)));
        for (HIterator* it = listed ? listed->GetIterator() : nullptr; it && it->HasNext();) {
            HObject* row = it->GetNext();
            // Even a busy time of an event the user may not read is not
            // answered: the API hands out ids, which the page would fill in.
            if (row && IsListed(row) && MayRead(*map, row))
                visit(date, row);
        }
    }
}

std::vector<Occurrence> Collect(uint32_t member, const HDateTime& start, HDateTime end, bool perDay)
{
    LimitPeriod(start, end);
    HDate last = end.date;
    if (end.time.hour == 0 && end.time.minute == 0)
        last.PrevDay();
    std::vector<Occurrence> entries;
    WalkDays(member, start.date, last, [&](const HDate& date, HObject* row) {
        const HTime setTime = TimeOf(row, "SetTime");
        const HTime endTime = TimeOf(row, "EndTime");
        const bool endValid = IsValidEndTime(endTime);
        if (date == start.date && endValid && endTime.Compare(start.time) <= 0)
            return;
        if (date == last && setTime.IsValid() && setTime.Compare(end.time) >= 0)
            return;
        Occurrence entry{row->GetID(), row->GetProperty("IsRegular")->GetInt() != 0, {date, setTime},
                         endValid ? HDateTime{date, endTime} : HDateTime::None()};
        entries.push_back(entry);
    });
    std::stable_sort(entries.begin(), entries.end(),
                     [](const Occurrence& a, const Occurrence& b) { return a.id < b.id; });
    std::vector<Occurrence> kept;
    for (const Occurrence& entry : entries) {
        const bool same = !kept.empty() && kept.back().id == entry.id;
        if (same && (!perDay || (!entry.repeating && !kept.back().repeating)))
            continue;
        kept.push_back(entry);
    }
    return kept;
}

const HValue* Answer(HXmlRpcValue* result)
{
    return &papi::ReturnValue().SetObject(result);
}

}  // namespace

const HValue* ScheduleGetEventVersions(HPApiCommand& command)
{
    HPApiParamsFinder finder(command.GetDocument());
    HDateTime start{}, end{};
    ReadPeriod(finder, start, end);
    LimitPeriod(start, end);
    HPApiVersionMap stored, sent;
    WalkDays(LoginUserId(), start.date, end.date, [&](const HDate&, HObject* row) {
        stored.Insert(HValue().SetInt(static_cast<int32_t>(row->GetID())),
                      static_cast<uint32_t>(row->GetProperty("Version")->GetInt()));
    });
    ReadItemIdVersions(finder, "event_item", sent, true);
    HXmlRpcValue* result = command.NewResult();
    WriteVersionDiff(*result, sent, stored);
    return Answer(result);
}

const HValue* ScheduleGetEvents(HPApiCommand& command)
{
    HPApiParamsFinder finder(command.GetDocument());
    HDateTime start{}, end{};
    ReadPeriod(finder, start, end);
    HXmlRpcValue* result = command.NewResult();
    for (const Occurrence& entry : Collect(LoginUserId(), start, end, false)) {
        if (!result->AddIntItem(static_cast<int32_t>(entry.id)))
            HTHROW(HBadAllocException);
    }
    return Answer(result);
}

const HValue* ScheduleGetEventsById(HPApiCommand& command)
{
    HPApiParamsFinder finder(command.GetDocument());
    int32_t count = 0;
    if (!finder.CountItems(count, nullptr))
        PAPI_PARAMETER_ERROR("event_id", papi::kMissingParameter);
    LoginUserId();
    HSharedCalendarMap* map = FindEventMap();
    if (!map)
        HTHROW(HServerException, 501);
    HXmlRpcValue* result = command.NewResult();
    for (int32_t i = 1; i <= count; ++i) {
        uint32_t id = 0;
        if (!finder.GetItemULong("event_id", i, id))
            PAPI_PARAMETER_ERROR("event_id", papi::kMissingParameter);
        HObject* event = GetCalendarEvent(map, id);
        // An event the user may not read is answered as a missing one.
        if (!IsListed(event) || !MayRead(*map, event))
            HTHROW(HServerException, 501);
        if (!result->AddIntItem(static_cast<int32_t>(id)))
            HTHROW(HBadAllocException);
    }
    return Answer(result);
}

const HValue* ScheduleGetEventsByTarget(HPApiCommand& command)
{
    HPApiParamsFinder finder(command.GetDocument());
    HDateTime start{}, end{};
    ReadPeriod(finder, start, end);
    uint32_t target = 0;
    bool found = false;
    for (const char* tail : {"/user/@id", "/group/@id", "/facility/@id"}) {
        HBasicString<> path;
        HPApiParamsFinder::MakeParamPath(path, tail, nullptr);
        if (finder.GetULong(path.GetText(), target)) {
            found = true;
            break;
        }
    }
    if (!found)
        PAPI_PARAMETER_ERROR("user_id, group_id, facility_id", papi::kBadParameter);
    // The target's calendar must be readable to the login user.
    CheckMembersAccess(HIdList{target}, false, kNoReadRight, HAccess::kRead, LoginUserId(), false);
    HXmlRpcValue* result = command.NewResult();
    for (const Occurrence& entry : Collect(target, start, end, true)) {
        auto item = std::make_unique<HXmlRpcValue>();
        if (!item->AddIntMember("ID", static_cast<int32_t>(entry.id)) ||
            !item->AddDateTimeMember("Start", entry.start) || !item->AddDateTimeMember("End", entry.end) ||
            !result->AddArrayItem(item.get()))
            HTHROW(HBadAllocException);
        item.release();
    }
    return Answer(result);
}

const HValue* ScheduleGetProfiles(HPApiCommand& command)
{
    HPApiParamsFinder finder(command.GetDocument());
    HBasicString<> text;
    finder.GetAttrText("include_system_profile", text);
    HXmlRpcValue* result = command.NewResult();
    result->SetString(text);
    return Answer(result);
}
