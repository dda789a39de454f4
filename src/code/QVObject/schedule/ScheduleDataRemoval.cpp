// Removing schedule events in bulk (see ScheduleDataRemoval.h). A walk
// takes the entries of an index in the order of their key and id and
// resumes after the last one it passed, so no entry is skipped or decided
// twice however the batches fall.
#include "QVObject/schedule/ScheduleDataRemoval.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "QVObject/common/LoginUserID.h"
#include "QVObject/common/OtherPersonalStore.h"
#include "QVObject/schedule/CalendarEventCreate.h"
#include "QVObject/schedule/CalendarEventModify.h"
#include "QVObject/schedule/CalendarEventRemove.h"
#include "QVObject/schedule/CalendarLogic.h"
#include "QVObject/schedule/HSharedCalendarMap.h"
#include "TXTools/process/HException.h"
#include "objects/model/HCollection.h"
#include "objects/shell/HGeneralSystem.h"
#include "objects/model/HIterator.h"
#include "objects/model/HRecord.h"
#include "objects/model/HRelationList.h"
#include "objects/model/ObjectLookup.h"

namespace {

constexpr int kBadDate = 10401;
constexpr int kNotCommitted = 502;
constexpr int kUnknownUser = 14307;
constexpr size_t kBatchSize = 500;
constexpr int32_t kDefaultBudgetSeconds = 180;

int32_t g_budgetSeconds = kDefaultBudgetSeconds;

struct HWalkEntry {
    uint32_t id;
    HValue key;     // the walk's order: start date-time, or RegularKey
    HValue address; // how the map finds the entry for removal
    HDateTime start;
    HDateTime end;
    HDate last;     // a series' last date; none when endless
};

HValue SpotKey(const HSpotItem& item)
{
    return HValue().SetDateTime(item.GetStart());
}

std::string CompactDate(const HDate& date)
{
    char text[16];
    std::snprintf(text, sizeof text, "%04d%02d%02d", date.IsValid() ? date.year : 0, date.IsValid() ? date.month : 0,
                  date.IsValid() ? date.day : 0);
    return text;
}

// Series go by last date (endless ones last), then by first date, so that
// the ended ones come first; a text of the three orders that way.
HValue RegularKey(const HRegularItem& item)
{
    const bool open = item.HasOpenEnd();
    const std::string key = std::string(open ? "1" : "0") + CompactDate(open ? HDate::None() : item.GetPeriodEnd()) +
                            CompactDate(item.GetPeriodStart());
    return HValue().SetString(key.c_str());
}

HWalkEntry EntryOf(const HSpotItem& item)
{
    return {item.GetID(), SpotKey(item), HValue().SetDate(item.GetStart().date), item.GetStart(), item.GetEnd(),
            HDate::None()};
}

// A series goes by its id alone: the none date stands for every day.
HWalkEntry EntryOf(const HRegularItem& item)
{
    return {item.GetID(),   RegularKey(item), HValue().SetDate(HDate::None()),
            item.GetStart(), item.GetEnd(),    item.HasOpenEnd() ? HDate::None() : item.GetPeriodEnd()};
}

// Whether the entry comes after the position (key, then id) in the walk.
bool IsAfter(const HWalkEntry& entry, const HValue& key, uint32_t id)
{
    if (key.IsEmpty())
        return true;
    const int order = entry.key.Compare(key);
    return order > 0 || (order == 0 && entry.id > id);
}

bool WalksBefore(const HWalkEntry& a, const HWalkEntry& b)
{
    const int order = a.key.Compare(b.key);
    return order < 0 || (order == 0 && a.id < b.id);
}

// The next batch after the position: at most kBatchSize entries in walk
// order (key, then id), ending before the first entry that stops the walk.
// The tree keeps no total order of its own (a calendar tree places entries
// by their spans), so the batch is chosen from all entries after the
// position. exhausted tells whether the walk has nothing after the batch.
template <class Index, class Stops>
std::vector<HWalkEntry> NextBatch(Index& index, const HValue& resumeKey, uint32_t resumeId, Stops stops,
                                  bool& exhausted)
{
    std::vector<HWalkEntry> after;
    if (auto* root = index.GetCalendarRoot()) {
        root->VisitEntries([](auto*) { return true; },
                           [&](auto* item) {
                               HWalkEntry entry = EntryOf(*item);
                               if (IsAfter(entry, resumeKey, resumeId))
                                   after.push_back(std::move(entry));
                           });
    }
    const size_t wanted = std::min(after.size(), kBatchSize + 1);
    std::partial_sort(after.begin(), after.begin() + static_cast<std::ptrdiff_t>(wanted), after.end(), WalksBefore);
    after.resize(wanted);
    const auto stop = std::find_if(after.begin(), after.end(), stops);
    exhausted = stop != after.end() || after.size() <= kBatchSize;
    after.erase(stop, after.end());
    if (after.size() > kBatchSize)
        after.resize(kBatchSize);
    return after;
}

HObject* LoadEvent(HSharedCalendarMap* map, uint32_t id)
{
    return map->GetStore()->LoadObject(id, nullptr, nullptr);
}

// Removes the chosen entries with what hangs on their events, commits the
// message stores that lost comment threads, then commits and reloads the
// "Calendar" store.
void RemoveBatch(HSharedCalendarMap* map, const std::vector<HWalkEntry>& removals)
{
    std::set<uint32_t> messageStores;
    for (const HWalkEntry& entry : removals) {
        if (HObject* event = LoadEvent(map, entry.id)) {
            if (const uint32_t store = event->GetProperty("FollowDBID")->GetDWord())
                messageStores.insert(store);
            ReleaseEventData(event, entry.id);
        }
        map->Remove(entry.address, entry.id);
    }
    if (const auto commit = GetEventChangeHooks().commitMessageStore) {
        for (uint32_t store : messageStores)
            commit(store);
    }
    if (!map->GetStore()->CommitAndReload(0))
        HTHROW(HServerException, kNotCommitted);
}

bool IsTemporary(HObject* event)
{
    return event->GetProperty("Temporary")->GetInt() != 0;
}

// One phase of DeleteEventsBefore over an index; the number removed.
template <class IndexOf, class Stops, class Ended>
int32_t RemoveEnded(IndexOf indexOf, Stops stops, Ended ended)
{
    int32_t removed = 0;
    HValue resume;
    uint32_t resumeId = 0;
    for (bool exhausted = false; !exhausted;) {
        HSharedCalendarMap* map = GetSharedCalendarMap();
        const std::vector<HWalkEntry> batch = NextBatch(indexOf(map), resume, resumeId, stops, exhausted);
        if (batch.empty())
            break;
        std::vector<HWalkEntry> removals;
        for (const HWalkEntry& entry : batch) {
            HObject* event = LoadEvent(map, entry.id);
            if (event && ended(entry, event))
                removals.push_back(entry);
        }
        resume = batch.back().key;
        resumeId = batch.back().id;
        RemoveBatch(map, removals);
        removed += static_cast<int32_t>(removals.size());
    }
    return removed;
}

bool IsUser(uint32_t id)
{
    return SystemCollectionHolds("Users", id);
}

bool IsUserOrGroup(uint32_t id)
{
    return IsUser(id) || SystemCollectionHolds("Groups", id);
}

// The user's "Personal" object: the request's own for the logged-in user,
// else the user's personal store, opened when first needed and saved and
// closed after each batch.
class HUserPersonal {
public:
    explicit HUserPersonal(uint32_t userId) : m_userId(userId) {}

    HObject* Get()
    {
        if (m_userId == LoginUserID())
            return GetGeneralSystem()->GetObject("Personal");
        if (!m_store)
            m_store.emplace(m_userId);
        return m_store->GetPersonal();
    }
    void Save()
    {
        if (m_store) {
            m_store->Save();
            m_store.reset();
        }
    }

private:
    uint32_t m_userId;
    std::optional<OtherPersonalStore> m_store;
};

// Whether the user's clearing removes the event: the user is a member and
// no other member that keeps events (keeps) exists any more.
bool LosesAllKeepers(HObject* event, uint32_t userId, bool (*keeps)(uint32_t))
{
    if (!event->GetObject("Users"))
        return false;
    const HIdList users = GetEventUserIds(event);
    const bool kept = std::any_of(users.begin(), users.end(), [&](uint32_t id) { return id != userId && keeps(id); });
    return !kept && std::find(users.begin(), users.end(), userId) != users.end();
}

using Clock = std::chrono::steady_clock;

// One phase of DeleteUserEvents: true when the index is done, false when
// the budget ran out first.
template <class IndexOf>
bool ClearUserIndex(IndexOf indexOf, uint32_t userId, bool (*keeps)(uint32_t), HUserEventsPosition& position,
                    HUserPersonal& personal, Clock::time_point deadline)
{
    const auto never = [](const HWalkEntry&) { return false; };
    for (bool exhausted = false; !exhausted;) {
        HSharedCalendarMap* map = GetSharedCalendarMap();
        const std::vector<HWalkEntry> batch =
            NextBatch(indexOf(map), position.lastKey, position.lastId, never, exhausted);
        if (batch.empty())
            break;
        std::vector<HWalkEntry> removals;
        for (const HWalkEntry& entry : batch) {
            HObject* event = LoadEvent(map, entry.id);
            if (event && LosesAllKeepers(event, userId, keeps)) {
                DropUserEventNotifications(userId, entry.id, personal.Get());
                removals.push_back(entry);
            }
        }
        position.lastKey = batch.back().key;
        position.lastId = batch.back().id;
        RemoveBatch(map, removals);
        personal.Save();
        if (!exhausted && Clock::now() >= deadline)
            return false;
    }
    return true;
}

HSpotMap& SpotIndex(HSharedCalendarMap* map)
{
    return map->GetSpotMap();
}

HRegularMap& RegularIndex(HSharedCalendarMap* map)
{
    return map->GetRegularMap();
}

// Every listed member of the relation whose "EID" is the event.
std::vector<HObject*> EntriesOfEvent(HObject* relation, uint32_t eventId)
{
    std::vector<HObject*> found;
    HCollection* entries = InterfaceOf<HCollection>(relation);
    for (HIterator* it = entries ? entries->GetIterator() : nullptr; it && it->HasNext();) {
        HObject* entry = it->GetNext();
        if (entry && entry->GetProperty("EID")->GetDWord() == eventId)
            found.push_back(entry);
    }
    return found;
}

} // namespace

int32_t DeleteEventsBefore(const HDate& cutoff)
{
    CheckScheduleAdministrator();
    return RemoveEventsEndedBefore(cutoff);
}

int32_t RemoveEventsEndedBefore(const HDate& cutoff)
{
    if (!cutoff.IsValid())
        HTHROW(HServerException, kBadDate);
    const int32_t spot = RemoveEnded(
        SpotIndex, [&](const HWalkEntry& entry) { return entry.start.date.Compare(cutoff) >= 0; },
        [&](const HWalkEntry& entry, HObject* event) {
            return !IsTemporary(event) && entry.end.date.Compare(cutoff) < 0;
        });
    // Ended series come first in the series index: the walk stops at the
    // first endless one or one that ends on or after the cutoff.
    const auto ended = [&](const HWalkEntry& entry) { return entry.last.IsValid() && entry.last.Compare(cutoff) < 0; };
    const int32_t regular = RemoveEnded(
        RegularIndex, [&](const HWalkEntry& entry) { return !ended(entry); },
        [&](const HWalkEntry& entry, HObject*) { return ended(entry); });
    return spot + regular;
}

void SetUserEventsTimeBudget(int32_t seconds)
{
    g_budgetSeconds = seconds;
}

uint32_t DeleteUserEvents(uint32_t userId, HUserEventsPosition& position)
{
    CheckScheduleAdministrator();
    if (!IsUser(userId))
        HTHROW(HQVException, kUnknownUser);
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(g_budgetSeconds);
    HUserPersonal personal(userId);
    if (position.phase == 0) {
        if (!ClearUserIndex(SpotIndex, userId, IsUserOrGroup, position, personal, deadline))
            return position.lastId;
        position = HUserEventsPosition{1, 0, HValue()};
    }
    if (!ClearUserIndex(RegularIndex, userId, IsUser, position, personal, deadline))
        return position.lastId;
    return 0;
}

int DropUserEventNotifications(uint32_t userId, uint32_t eventId, HObject* personal)
{
    if (userId == 0 || eventId == 0)
        return 0;
    CheckScheduleAdministrator();
    HObject* calendar = GetChildObject(personal, "Calendar", IFACE_TARGET, "Object");
    if (HObject* entry = FindCalendarUserEntry(userId)) {
        const std::vector<HObject*> notes = EntriesOfEvent(InterfaceOf<HTarget>(entry)->GetRelation("NotifyEvents"),
                                                           eventId);
        if (!notes.empty()) {
            auto* read = InterfaceOf<HRecord>(GetChildObject(calendar, "Read", IFACE_RECORD, "Record"));
            for (HObject* note : notes)
                read->SetValue(note->GetID(), HValue().SetTimeStamp(GetGeneralSystem()->GetRequestTime()));
        }
    }
    GetChildObject(calendar, "FollowNotifyItems", IFACE_COLLECTION, "List");
    auto* target = InterfaceOf<HTarget>(calendar);
    HCollection* listed = InterfaceOf<HCollection>(target->GetRelation("FollowNotifyEvents"));
    const std::vector<HObject*> follows = EntriesOfEvent(target->GetRelation("FollowNotifyEvents"), eventId);
    if (follows.empty())
        return 1;
    HCollection* recycled = InterfaceOf<HCollection>(
        GetRelationObject(calendar, "FollowNotifyRecycles", RELATION_LIST, "FollowNotifyOwner", "Relation"));
    for (HObject* follow : follows) {
        follow->RemoveAllProperties();
        listed->Remove(follow);
        recycled->Add(follow);
    }
    return 1;
}

void RemoveAttachmentFiles(HObject* event, const HIdList& fileIds)
{
    HCollection* files = InterfaceOf<HCollection>(event->GetObject("AttachFiles"));
    for (uint32_t id : fileIds) {
        // The ids come from the request: another event's file is not this one's to remove.
        if (files && files->ContainsID(id) && files->RemoveByID(id))
            QueueAttachmentRemoval(id);
    }
}
