// Purging a calendar map of the events that ended before a date. The entries
// are found by walking the indexes (a subtree is entered only when it holds
// entries that began before the date), not by walking the days from the
// earliest entry: an entry dated centuries back costs no more than any
// other. At most 151 entries go per call, in index order.
#include <vector>

#include "objects/calendar/HCalendarMap.h"

namespace {

// Removals after which a call stops.
constexpr int32_t kPurgeLimit = 150;

struct PurgeCandidate {
    uint32_t id;
    HDate day;  // the first day of the entry, as KeepOnPurge is told
};

} // namespace

int HCalendarMap::PurgeBefore(const HValue& dateValue)
{
    const HDate before = *dateValue.GetDate();
    if (!before.IsValid())
        return 0;
    int32_t removed = 0;
    if (PurgeSpot(before, removed))
        PurgeRegular(before, removed);
    return 1;
}

bool HCalendarMap::PurgeSpot(const HDate& before, int32_t& removed)
{
    std::vector<PurgeCandidate> candidates;
    if (auto* root = m_spot.GetCalendarRoot()) {
        root->VisitEntries([&](HSpotItem* separator) { return separator->GetStart().date.Compare(before) < 0; },
                           [&](HSpotItem* item) {
                               if (item->GetStart().date.Compare(before) < 0 && item->GetEnd().date.Compare(before) < 0)
                                   candidates.push_back({item->GetID(), item->GetStart().date});
                           });
    }
    for (const PurgeCandidate& candidate : candidates) {
        const HValue day = HValue().SetDate(candidate.day);
        if (KeepOnPurge(day, candidate.id))
            continue;
        m_spot.Remove(day, candidate.id);
        if (++removed > kPurgeLimit)
            return false;
    }
    return true;
}

bool HCalendarMap::PurgeRegular(const HDate& before, int32_t& removed)
{
    std::vector<PurgeCandidate> candidates;
    if (auto* root = m_regular.GetCalendarRoot()) {
        root->VisitEntries(
            [&](HRegularItem* separator) { return separator->GetPeriodStart().Compare(before) < 0; },
            [&](HRegularItem* item) {
                if (item->HasOpenEnd() || item->GetPeriodEnd().Compare(before) >= 0)
                    return;
                const HDate& start = item->GetPeriodStart();
                candidates.push_back({item->GetID(), start.IsValid() ? start : item->GetPeriodEnd()});
            });
    }
    // An ended series goes whether or not any of its days is an occurrence:
    // the none date takes it by its event alone.
    const HValue anyDay = HValue().SetDate(HDate::None());
    for (const PurgeCandidate& candidate : candidates) {
        if (KeepOnPurge(HValue().SetDate(candidate.day), candidate.id))
            continue;
        m_regular.Remove(anyDay, candidate.id);
        if (++removed > kPurgeLimit)
            return false;
    }
    return true;
}
