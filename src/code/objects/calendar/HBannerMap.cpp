// The banner calendar (see HBannerMap.h).
#include "objects/calendar/HBannerMap.h"

#include <vector>

#include "TXTools/process/HException.h"
#include "objects/model/HArgs.h"
#include "objects/calendar/HBannerNode.h"

namespace {

// Keeps date spans in the calendar tree so that no two share a day. AddNewEvent and ChangeEvent
// read the span, check it and then index it through AddBanner; Add and ChangeKey are their one-day
// forms. AddBanner leaves the count alone, so its callers settle it. Lookups find an entry in the
// tree, load its object and point the map's one wrapper at it, so a result shows its entry only
// until the next lookup.
constexpr int kBadDate = 10401;
constexpr int kStartAfterEnd = 10411;
constexpr int kSpanTaken = 10412;

// The start and end date of an argument list; false unless both are date values.
bool ReadSpan(HArgs& args, HDate& start, HDate& end)
{
    const HValue& first = *args.GetAt(0);
    const HValue& last = *args.GetAt(1);
    if (!HBannerItem::IsValidKeyValue(first) || !HBannerItem::IsValidKeyValue(last))
        return false;
    start = *first.GetDate();
    end = *last.GetDate();
    return true;
}

} // namespace

HBannerMap::Node* HBannerMap::CreateNode()
{
    return dynamic_cast<Node*>(GetStore()->CreateObject(HBannerNode::kClassName));
}

HObject* HBannerMap::GetItemObject(HBannerItem* item)
{
    // Loaded first, because the wrapper reads the object only if it is already in memory.
    item->GetObject(GetStore());
    m_wrapper.Show(item, HDate::None());
    return &m_wrapper;
}

int HBannerMap::SetProperty(const char* name, const HValue& value)
{
    // A value that is no date leaves the window as it was, yet the name counts as handled and the
    // answer is 1.
    if (IsPropertyName(name, "SetDate")) {
        if (value.GetTag() == HValue::kDate)
            m_windowStart = *value.GetDate();
        return 1;
    }
    if (IsPropertyName(name, "Days")) {
        m_windowLength = value.GetInt();
        return 1;
    }
    return HBTreeCalendar::SetProperty(name, value);
}

void HBannerMap::CheckSpanFree(const HDate& start, const HDate& end)
{
    CheckSpan(start, end, nullptr);
}

void HBannerMap::CheckSpan(const HDate& start, const HDate& end, const HBannerItem* ignored)
{
    if (!start.IsValid() || !end.IsValid())
        HTHROW(HServerException, kBadDate);
    if (start.Compare(end) > 0)
        HTHROW(HServerException, kStartAfterEnd);
    // One search for any entry overlapping the span: the same answer as
    // asking day by day, without a cost that grows with the span's length.
    auto* root = static_cast<HBannerNode*>(GetCalendarRoot());
    if (root && root->FindOverlap(start, end, ignored))
        HTHROW(HServerException, kSpanTaken);
}

HBannerItem* HBannerMap::AddBanner(const HDate& start, const HDate& end, HPersist* object)
{
    // Checked here too, for callers that come directly. ChangeEvent calls this after its old entry
    // has left the tree, so the entry's former days are free by then.
    CheckSpanFree(start, end);
    auto* item = NewTreeItem<HBannerItem>(kMapFailureLines.entryItem);
    item->Set(object->GetID(), object);
    item->SetStart(start);
    item->SetEnd(end);
    InsertItem(item);
    return item;
}

int HBannerMap::Add(const HValue& key, HObject* object)
{
    HArgs args;
    args.Add(key);
    args.Add(key);
    return AddNewEvent(args, object);
}

int HBannerMap::AddNewEvent(HArgs& args, HObject* object)
{
    HDate start;
    HDate end;
    HPersist* banner = InterfaceOf<HPersist>(object);
    // The map must have an id itself, and the banner must belong to the same store and still have
    // id 0, so one that already has an id is refused.
    if (!ReadSpan(args, start, end) || GetID() == 0 || !banner || banner->GetStore() != GetStore() ||
        banner->GetID() != 0)
        return 0;
    // Checked before the banner is attached and counted: a refused span
    // must leave neither a stored banner without entry nor a wrong count.
    CheckSpanFree(start, end);
    // Comes before AddBanner, which copies the banner's id into the entry; a refusal here leaves
    // the index and the count untouched.
    if (!OnAdd(object, HValue::GetNullValue()))
        return 0;
    CountAdded();
    AddBanner(start, end, banner);
    return 1;
}

int HBannerMap::RemoveKey(const HValue& key)
{
    // Id 0 takes whichever entry covers the date; the removal then names that entry by its own id.
    HBannerItem* item = FindByDate(*key.GetDate(), 0, nullptr);
    return item ? Remove(key, item->GetID()) : 0;
}

HObject* HBannerMap::ShowEntry(HBannerItem* item, const HDate& date)
{
    if (!item)
        return nullptr;
    item->GetObject(GetStore());
    m_wrapper.Show(item, date);
    return &m_wrapper;
}

HObject* HBannerMap::GetEntryObject(const HValue& key, uint32_t id)
{
    return ShowEntry(FindEntryByDate(key, id, nullptr), *key.GetDate());
}

HObject* HBannerMap::Lookup(const HValue& key)
{
    const HDate date = *key.GetDate();
    // Uses FindByDate, not FindEntryByDate, so a time stamp key works here too, standing for its
    // local date.
    return ShowEntry(FindByDate(date, 0, nullptr), date);
}

int HBannerMap::ChangeKey(const HValue& oldKey, uint32_t id, const HValue& newKey)
{
    if (oldKey.GetTag() != HValue::kDate)
        return 0;
    HArgs args;
    args.Add(newKey);
    args.Add(newKey);
    return ChangeEvent(oldKey, id, args);
}

int HBannerMap::ChangeEvent(const HValue& dateValue, uint32_t id, HArgs& args)
{
    HDate start;
    HDate end;
    if (!ReadSpan(args, start, end))
        return 0;
    const HDate date = *dateValue.GetDate();
    HBannerItem* item = FindByDate(date, id, nullptr);
    if (!item)
        return 0;
    // An unchanged span succeeds without touching the tree.
    if (item->GetStart() == start && item->GetEnd() == end)
        return 1;
    // The new span may overlap the entry's own days, but no other entry's;
    // checked while the entry still stands, so a refusal changes nothing.
    CheckSpan(start, end, item);
    // Taking the entry out keeps the count, which stays right when AddBanner puts the banner back
    // under its new span.
    HPersist* banner = nullptr;
    if (!TakeOutByDate(date, id, &banner))
        return 0;
    // The old entry is already out of the tree and there is no object to index again, so the count
    // has to drop by one.
    if (!banner) {
        CountRemoved();
        return 0;
    }
    AddBanner(start, end, banner);
    return 1;
}

int HBannerMap::PurgeBefore(const HValue& dateValue)
{
    const HDate before = *dateValue.GetDate();
    CalendarNode* root = GetCalendarRoot();
    if (!before.IsValid() || !root)
        return 0;
    struct Ended {
        uint32_t id;
        HDate start;
    };
    // Collected first and removed afterwards, because Remove changes the tree that the visit is
    // walking.
    std::vector<Ended> ended;
    bool anyStart = false;
    // Every subtree is entered. An end equal to the date stays: purging before 5/10 takes a span
    // that ended on 5/9, not one ending on 5/10.
    root->VisitEntries([](HBannerItem*) { return true; },
                       [&](HBannerItem* item) {
                           if (!item->GetStart().IsValid())
                               return;
                           anyStart = true;
                           if (item->GetEnd().Compare(before) < 0)
                               ended.push_back({item->GetID(), item->GetStart()});
                       });
    // 0 means that no entry has a valid start; when there are such entries but none has ended, the
    // answer is still 1.
    if (!anyStart)
        return 0;
    for (const Ended& entry : ended)
        Remove(HValue().SetDate(entry.start), entry.id);
    return 1;
}
