// Candidate sets of temporary events (see CalendarTemporaryEvents.h).
#include "QVObject/schedule/CalendarTemporaryEvents.h"

#include <strings.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "QVObject/common/IdVectors.h"
#include "QVObject/schedule/CalendarEventModify.h"
#include "QVObject/schedule/CalendarEventRemove.h"
#include "QVObject/schedule/CalendarLogic.h"
#include "QVObject/schedule/CalendarLogicAccess.h"
#include "QVObject/schedule/HSharedCalendarMap.h"
#include "QVObject/schedule/ListedEvent.h"
#include "TXTools/process/HException.h"
#include "TXTools/values/HValue.h"
#include "objects/model/HArgs.h"
#include "objects/model/HCollection.h"
#include "objects/shell/HGeneralSystem.h"
#include "objects/model/HVector.h"
#include "objects/model/ObjectLookup.h"

namespace {

// Works on events that are tied together by a "TempEvents" vector: it fixes one and removes the
// rest, changes the texts of all, or withdraws one or all. Each operation gets the set through
// RequiredCandidates, which throws for an event without one, and resolves the ids in the event
// list. Rights are checked in a pass of their own before the first change, so a refusal on a later
// candidate does not leave the set half changed. The hooks may be unset and are tested before they
// are called.
constexpr int kNotFound = 501;
constexpr int kNotTemporary = 14317;

// The pointer is borrowed from the event list, so it must not be used after the event has been
// removed.
struct HCandidate {
    uint32_t id;
    HObject* event;
};

HCollection* RequiredEventList()
{
    HCollection* events = FindEventList();
    if (!events)
        HTHROW(HServerException, kNotFound);
    return events;
}

HObject* RequiredCandidates(HObject* event)
{
    HObject* candidates = event->GetObject("TempEvents");
    if (!candidates)
        HTHROW(HQVException, kNotTemporary);
    return candidates;
}

// The candidates of the set that still resolve, in set order.
std::vector<HCandidate> ResolvedCandidates(HCollection* events, HObject* candidates)
{
    std::vector<HCandidate> resolved;
    for (uint32_t id : GetVectorIds(candidates)) {
        if (HObject* event = events->GetByID(id))
            resolved.push_back({id, event});
    }
    return resolved;
}

// Returns a copy, so the date key handed to a removal does not hang on a property of the event
// being removed.
HValue CandidateDate(HObject* candidate)
{
    return *candidate->GetProperty("Date");
}

// Takes the id out of the set's vector.
void DropFromSet(HObject* set, uint32_t id)
{
    HVector* ids = InterfaceOf<HVector>(set);
    // Runs from the end because a removal moves the later items down. With ids 7, 9, 9 and id 9,
    // index 2 goes first and then index 1, and no item is skipped.
    for (int32_t i = ids->GetCount() - 1; i >= 0; --i) {
        if (ids->GetAt(i)->GetDWord() == id)
            ids->RemoveAt(i);
    }
}

void AlertCandidateChange(HSharedCalendarMap* map, const HCandidate& candidate, const HIdList& members, bool last)
{
    const HEventChangeHooks& hooks = GetEventChangeHooks();
    if (hooks.alertModify) {
        // The event is looked up under the candidate's own "Date", since the date the caller was
        // given may be that of another candidate of the set.
        const HListedEvent listed = ReadListedEvent(map, CandidateDate(candidate.event), candidate.id);
        HArgs dates;
        MakeSpanDates(dates, listed.start, listed.end);
        hooks.alertModify(map, candidate.id, dates, members, false);
    }
    if (hooks.mailTemporaryChange)
        hooks.mailTemporaryChange(members, candidate.event, last);
}

} // namespace

int DetermineTemporaryEvent(const HDate&, uint32_t chosenId, bool notify)
{
    HCollection* events = RequiredEventList();
    HObject* chosen = events->GetByID(chosenId);
    if (!chosen)
        HTHROW(HServerException, kNotFound);
    // Copies the ids of the whole set, unresolved ones included, because alertFix needs them after
    // "TempEvents" has been taken off the chosen event. It also stops an event that is not
    // temporary before anything changes.
    const HIdList all = GetVectorIds(RequiredCandidates(chosen));
    const std::vector<HCandidate> candidates = ResolvedCandidates(events, chosen->GetObject("TempEvents"));
    CheckEventModifyAccess(chosen);
    // The chosen event needs the right to modify, the others the right to delete, and all of them
    // are asked before the first removal.
    for (const HCandidate& candidate : candidates) {
        if (candidate.id != chosenId)
            CheckEventDeleteAccess(candidate.event);
    }
    chosen->RemoveProperty("Temporary");
    HSharedCalendarMap* map = GetSharedCalendarMap();
    for (const HCandidate& candidate : candidates) {
        if (candidate.id == chosenId)
            continue;
        // Needs the event object, so it comes before the Remove that takes the event out of the
        // map.
        ReleaseEventData(candidate.event, candidate.id);
        map->Remove(CandidateDate(candidate.event), candidate.id);
    }
    // While the set is present, RequiredCandidates still accepts the event as temporary.
    chosen->RemoveObject("TempEvents");
    const HListedEvent listed = ReadListedEvent(map, CandidateDate(chosen), chosenId);
    StampModification(chosen);
    if (notify && GetEventChangeHooks().alertFix) {
        HArgs dates;
        MakeSpanDates(dates, listed.start, listed.end);
        GetEventChangeHooks().alertFix(map, chosenId, dates, all);
    }
    return 1;
}

uint32_t ModifyTemporaryEvent(const HValue& dateKey, uint32_t eventId, const HNewEvent& entry)
{
    HSharedCalendarMap* map = GetSharedCalendarMap();
    HObject* event = ReadListedEvent(map, dateKey, eventId).Stored();
    HObject* set = RequiredCandidates(event);
    const HIdList members = GetEventUserIds(event);
    const HIdList facilities = GetEventFacilityIds(event);
    const bool last = std::string(event->GetProperty("SearchType")->GetString()) == "sor";
    const std::vector<HCandidate> candidates = ResolvedCandidates(RequiredEventList(), set);
    // Each candidate is checked with the members and facilities of the addressed event, not with
    // the lists in the entry.
    for (const HCandidate& candidate : candidates)
        CheckMembersChangeAccess(candidate.event, members, facilities);
    if (entry.isPrivate)
        CheckPrivateAllowed();
    const HDate today = GetRequestDate();
    bool alerted = false;
    for (const HCandidate& candidate : candidates) {
        SetEventTexts(candidate.event, entry.menu, entry.detail, entry.memo, entry.isPrivate);
        // Null partners leave the stored ones as they are, while the texts, private flag and
        // company are overwritten in every case.
        if (entry.partners)
            SetEventPartners(candidate.event, entry.partners);
        SetEventCompany(candidate.event, entry.companyId);
        StampModification(candidate.event);
        const HDate date = *CandidateDate(candidate.event).GetDate();
        // Only the first candidate in set order with a valid date of today or later is alerted.
        // With today 10 May and candidates on 8, 12 and 15 May, that is the one on 12 May; when
        // all dates are past, there is no alert.
        if (!alerted && date.IsValid() && date.Compare(today) >= 0) {
            alerted = true;
            AlertCandidateChange(map, candidate, members, last);
        }
    }
    if (const auto note = GetEventChangeHooks().noteFirstDate)
        note(*dateKey.GetDate());
    return eventId;
}

int RemoveTemporaryEventCandidates(const HValue& dateKey, uint32_t eventId, const char* which)
{
    HCollection* events = RequiredEventList();
    HSharedCalendarMap* map = GetSharedCalendarMap();
    HObject* event = ReadListedEvent(map, dateKey, eventId).Stored();
    HObject* set = RequiredCandidates(event);
    if (which && strcasecmp(which, "all") == 0) {
        const std::vector<HCandidate> candidates = ResolvedCandidates(events, set);
        for (const HCandidate& candidate : candidates)
            CheckEventDeleteAccess(candidate.event);
        // Walks the resolved copy, not the vector, because the event that holds the vector may
        // itself be among those removed.
        for (const HCandidate& candidate : candidates)
            RemoveEvent(CandidateDate(candidate.event), candidate.id, true);
        return 1;
    }
    // A null text or one without a leading number gives 0. When the number is not in the set,
    // target stays null and nothing is removed, but the candidates are still stamped below.
    const uint32_t named = which ? static_cast<uint32_t>(std::strtoul(which, nullptr, 10)) : 0;
    // Only a member of this set: the text must not reach another event.
    HObject* target = VectorHoldsId(set, named) ? events->GetByID(named) : nullptr;
    // The set is stamped even when nothing goes, so the right is asked first.
    CheckEventDeleteAccess(target ? target : event);
    // Read once, so that all candidates stamped here carry the same "Version".
    const int32_t now = GetGeneralSystem()->GetRequestTime();
    for (uint32_t id : GetTemporaryEventCandidates(event, false))
        events->GetByID(id)->SetProperty("Version", HValue().SetTimeStamp(now));
    if (target) {
        // The id leaves the vector before the event is removed, because the set belongs to that
        // same event when named equals eventId.
        DropFromSet(set, named);
        RemoveEvent(CandidateDate(target), named, true);
    }
    return 1;
}
