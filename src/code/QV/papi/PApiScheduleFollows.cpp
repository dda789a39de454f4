// Follows and temporary events through the API (see PApiScheduleFollows.h).
// A candidate is named by its times, as the client sees it, not by its own
// id: the set's first id and the bounds select it.
#include "QV/papi/PApiScheduleFollows.h"

#include <string>
#include <vector>

#include "QV/papi/HPApiCommand.h"
#include "QV/papi/HPApiScheduleParamsFinder.h"
#include "QV/papi/PApiConventions.h"
#include "QV/papi/PApiScheduleItems.h"
#include "QVObject/common/IdVectors.h"
#include "QVObject/schedule/CalendarLogic.h"
#include "QVObject/schedule/CalendarTemporaryEvents.h"
#include "QVObject/schedule/EventComments.h"
#include "TXTools/process/HException.h"
#include "objects/model/HObject.h"
#include "script/HXmlRpcValue.h"

namespace {

// Carries out the changes to follows and temporary events in passes: the request is parsed into
// plain structs, their events are resolved to date keys or candidates, and the writing loop starts
// after that. The passes hand over vectors in request order, so position k means the same item in
// each of them. Actions open their stores for writing before the first lookup, because a calendar
// that has been read stays read-only for the request. Lookups through the shared map reuse one
// view, which is why ids, dates and keys are copied out before the next event is fetched.
const HValue* Answer(HXmlRpcValue* result)
{
    return &papi::ReturnValue().SetObject(result);
}

struct FollowItem {
    uint32_t eventId = 0;
    HDate date = HDate::None();
    HBasicString<> content;
};

// "event_id", for a series "date", then "content" of each "follow".
std::vector<FollowItem> ReadFollows(HPApiScheduleParamsFinder& finder, bool dated)
{
    const int32_t count = CountScheduleItems(finder, "follow");
    std::vector<FollowItem> follows(static_cast<size_t>(count));
    for (int32_t i = 1; i <= count; ++i) {
        // The finder counts items from 1 and the vector from 0: item 1 fills follows[0].
        FollowItem& follow = follows[static_cast<size_t>(i - 1)];
        if (!finder.GetFollowEventId(i, follow.eventId))
            PAPI_PARAMETER_ERROR("event_id", papi::kMissingParameter);
        // For one-off events the date is not looked at; for a series, a date that can be read but
        // is no calendar day is refused as a missing one.
        if (dated && (!finder.GetFollowDate(i, follow.date) || !follow.date.IsValid()))
            PAPI_PARAMETER_ERROR("date", papi::kMissingParameter);
        if (!finder.GetFollowContent(i, follow.content))
            PAPI_PARAMETER_ERROR("content", papi::kMissingParameter);
    }
    return follows;
}

// The date keys of the follows' events, which must (or must not) be series.
std::vector<HValue> FollowKeys(const std::vector<FollowItem>& follows, bool series)
{
    HSharedCalendarMap* map = GetSharedCalendarMap();
    std::vector<HValue> keys;
    for (const FollowItem& follow : follows) {
        bool repeating = false;
        keys.push_back(EventDateKey(map, follow.eventId, &repeating));
        if (repeating != series)
            PAPI_PARAMETER_ERROR("id", papi::kBadParameter);
        // The key starts as the series' first date and is replaced by the date the client named:
        // for a series from 1 April and a follow dated 15 April, the key is 15 April.
        if (series)
            keys.back().SetDate(follow.date);
    }
    return keys;
}

// One parsed candidate, with times as the client gave them; facilityId 0 means that no facility
// was named, and the match then rests on the times alone.
struct CandidateItem {
    uint32_t eventId = 0;
    uint32_t facilityId = 0;
    HDateTime start = HDateTime::None();
    HDateTime end = HDateTime::None();
};

std::vector<CandidateItem> ReadCandidates(HPApiScheduleParamsFinder& finder)
{
    const int32_t count = finder.CountCandidates();
    // Checked before the cast below, which would turn a negative count into a huge vector size.
    if (count <= 0)
        PAPI_PARAMETER_ERROR("candidate", papi::kMissingParameter);
    std::vector<CandidateItem> candidates(static_cast<size_t>(count));
    for (int32_t i = 1; i <= count; ++i) {
        CandidateItem& candidate = candidates[static_cast<size_t>(i - 1)];
        if (!finder.GetCandidateEventId(i, candidate.eventId))
            PAPI_PARAMETER_ERROR("event_id", papi::kMissingParameter);
        time_t instant = 0;
        if (!finder.GetCandidateBound(i, "start", candidate.start, instant))
            PAPI_PARAMETER_ERROR("start", papi::kMissingParameter);
        if (!finder.GetCandidateBound(i, "end", candidate.end, instant))
            PAPI_PARAMETER_ERROR("end", papi::kMissingParameter);
        finder.GetCandidateFacilityId(i, candidate.facilityId);
    }
    return candidates;
}

struct FoundCandidate {
    uint32_t id = 0;
    HValue dateKey;
};

// An event without "TempEvents" gives an empty list, so a search for its candidates ends with
// nothing found.
HIdList CandidateIds(HObject* event)
{
    HObject* set = event->GetObject("TempEvents");
    return set ? GetVectorIds(set) : HIdList{};
}

// The candidate of the set of the request's event whose times are the
// item's (and whose first facility is the item's, when one is named).
bool FindCandidate(HSharedCalendarMap* map, const CandidateItem& item, FoundCandidate& found)
{
    // The ids are copied out first, since the loop's own lookups replace the event they were read
    // from.
    const HIdList ids = CandidateIds(GetCalendarEvent(map, item.eventId));
    for (const uint32_t id : ids) {
        // The lookups share one view: everything is read before the next.
        HObject* candidate = FindCalendarEvent(map, id);
        if (!candidate)
            continue;
        if (item.facilityId != 0) {
            HObject* inner = candidate->GetObject("Inner");
            HObject* facilities = inner ? inner->GetObject("Facilities") : nullptr;
            if (!facilities)
                return false;
            // Only the first facility counts: with facilities 7 and 9 stored, an item naming 9
            // does not match.
            const HIdList facilityIds = GetVectorIds(facilities);
            if (facilityIds.empty() || facilityIds.front() != item.facilityId)
                continue;
        }
        const HDateTime start = *candidate->GetProperty("SetTime")->GetDateTime();
        const HDateTime end = *candidate->GetProperty("EndTime")->GetDateTime();
        // A candidate that ends at midnight is stored as 24:00 of its day.
        HDateTime wanted = item.end;
        // The client's end of 11 May 00:00 becomes 10 May 24:00 and then equals the stored end;
        // without this step the two would differ in both date and hour.
        if (end.time.hour == 24 && wanted.time.hour == 0) {
            wanted.date.PrevDay();
            wanted.time.hour = 24;
        }
        if (start.Compare(item.start) == 0 && end.Compare(wanted) == 0) {
            found.id = id;
            found.dateKey.SetDate(start.date);
            return true;
        }
    }
    return false;
}

// Resolves items in order and stops at the first that fails, so a result has one entry for each
// item, at the same index; ScheduleRemoveTemporaryEventCandidates relies on that.
std::vector<FoundCandidate> FindCandidates(HSharedCalendarMap* map, const std::vector<CandidateItem>& items,
                                           bool temporaryRequired)
{
    std::vector<FoundCandidate> found;
    for (const CandidateItem& item : items) {
        bool temporary = false;
        // Called for the temporary flag and for its refusal of an unknown id; the returned key is
        // the event's and not the candidate's, so it is dropped.
        EventDateKey(map, item.eventId, nullptr, &temporary);
        if (temporaryRequired && !temporary)
            PAPI_PARAMETER_ERROR("event_id", papi::kBadParameter);
        FoundCandidate candidate;
        if (!FindCandidate(map, item, candidate))
            PAPI_PARAMETER_ERROR("candidate", papi::kBadParameter);
        found.push_back(candidate);
    }
    return found;
}

}  // namespace

const HValue* ScheduleAddFollows(HPApiCommand& command)
{
    OpenCalendarAndMessagesForWriting();
    HPApiScheduleParamsFinder finder(command.GetDocument());
    const std::vector<FollowItem> follows = ReadFollows(finder, false);
    // Resolving all keys before the loop means that a bad third item stops the request before the
    // first two follows are written.
    const std::vector<HValue> keys = FollowKeys(follows, false);
    HXmlRpcValue* result = command.NewResult();
    // Two follows on one event are both added, and its id is answered twice.
    for (size_t k = 0; k < follows.size(); ++k) {
        AddEventFollow(follows[k].eventId, keys[k], follows[k].content.GetText(), true, {}, {});
        AddEventId(result, follows[k].eventId);
    }
    return Answer(result);
}

const HValue* ScheduleAddFollowsToRepeatEvent(HPApiCommand& command)
{
    OpenCalendarAndMessagesForWriting();
    HPApiScheduleParamsFinder finder(command.GetDocument());
    const std::vector<FollowItem> follows = ReadFollows(finder, true);
    const std::vector<HValue> keys = FollowKeys(follows, true);
    HXmlRpcValue* result = command.NewResult();
    for (size_t k = 0; k < follows.size(); ++k) {
        const uint32_t taken = AddEventFollow(follows[k].eventId, keys[k], follows[k].content.GetText(), true, {}, {});
        AddEventPair(result, follows[k].eventId, taken);
    }
    return Answer(result);
}

const HValue* ScheduleRemoveFollows(HPApiCommand& command)
{
    OpenCalendarAndMessagesForWriting();
    HPApiScheduleParamsFinder finder(command.GetDocument());
    const int32_t count = CountScheduleItems(finder, "follow_id");
    struct Removal {
        uint32_t eventId = 0, followId = 0;
    };
    std::vector<Removal> removals(static_cast<size_t>(count));
    for (int32_t i = 1; i <= count; ++i) {
        Removal& removal = removals[static_cast<size_t>(i - 1)];
        if (!finder.GetFollowId(i, removal.eventId, removal.followId))
            PAPI_PARAMETER_ERROR("follow_id", papi::kMissingParameter);
    }
    HSharedCalendarMap* map = GetSharedCalendarMap();
    std::vector<HValue> keys;
    for (const Removal& removal : removals)
        keys.push_back(EventDateKey(map, removal.eventId));
    for (size_t k = 0; k < removals.size(); ++k)
        RemoveEventFollow(removals[k].eventId, keys[k], removals[k].followId, false);
    return &papi::ReturnValue().SetInt(1);
}

const HValue* ScheduleDetermineTemporaryEvents(HPApiCommand& command)
{
    OpenCalendarForWriting();
    HPApiScheduleParamsFinder finder(command.GetDocument());
    const std::vector<CandidateItem> items = ReadCandidates(finder);
    const std::vector<FoundCandidate> found = FindCandidates(GetSharedCalendarMap(), items, false);
    HXmlRpcValue* result = command.NewResult();
    for (const FoundCandidate& candidate : found) {
        DetermineTemporaryEvent(*candidate.dateKey.GetDate(), candidate.id, true);
        AddEventId(result, candidate.id);
    }
    return Answer(result);
}

const HValue* ScheduleRemoveTemporaryEventCandidates(HPApiCommand& command)
{
    OpenCalendarForWriting();
    HPApiScheduleParamsFinder finder(command.GetDocument());
    const std::vector<CandidateItem> items = ReadCandidates(finder);
    HSharedCalendarMap* map = GetSharedCalendarMap();
    const std::vector<FoundCandidate> found = FindCandidates(map, items, true);
    HXmlRpcValue* result = command.NewResult();
    for (size_t k = 0; k < found.size(); ++k) {
        // found[k] was resolved from items[k], so the two indexes name one request item.
        const uint32_t requested = items[k].eventId;
        uint32_t standing = requested;
        // The request's own event goes: the next candidate stands for the set.
        if (found[k].id == requested) {
            standing = 0;
            // The set is read through the requested event, so this must run before that event is
            // removed. With candidates 12, 15 and 18 and a request by id 12 that withdraws 12, the
            // answer is 15; if it withdraws 15, the answer stays 12. Ids that no longer resolve
            // are passed over.
            for (const uint32_t id : CandidateIds(GetCalendarEvent(map, requested))) {
                if (id != requested && FindCalendarEvent(map, id)) {
                    standing = id;
                    break;
                }
            }
        }
        // The id goes in twice, as a number and as text; the temporary string lives until the call
        // returns.
        RemoveTemporaryEventCandidates(found[k].dateKey, found[k].id, std::to_string(found[k].id).c_str());
        AddEventId(result, standing);
    }
    return Answer(result);
}
