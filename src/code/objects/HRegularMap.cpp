// The repeating event index of a calendar map (see HRegularMap.h).
#include "objects/HRegularMap.h"

#include "objects/HCalendarMap.h"
#include "objects/HRegularNode.h"

namespace {

// Whether the new regular entry goes before the listed entry in a day list
// of date; false passes the listed entry over.
bool GoesBefore(const HRegularItem& entry, const HCalendarItem& listed, const HDate& date)
{
    const bool spot = !listed.IsRegular();
    // One-off events that began on an earlier day stay in front.
    if (spot && !(listed.GetStart().date == date))
        return false;
    const int byStart = listed.GetStart().time.Compare(entry.GetStart().time);
    if (byStart != 0)
        return byStart > 0;
    if (spot && !(listed.GetEnd().date == date))
        return true;
    return listed.GetEnd().time.Compare(entry.GetEnd().time) >= 0;
}

void InsertByTime(HPtrList& list, HRegularItem* entry, const HDate& date)
{
    for (HPtrList::Node* position = list.GetHeadPosition(); position; position = position->pNext) {
        if (GoesBefore(*entry, *static_cast<HCalendarItem*>(position->item), date)) {
            list.InsertBefore(position, entry);
            return;
        }
    }
    list.AddTail(entry);
}

} // namespace

int HRegularMap::SetProperty(const char* name, const HValue& value)
{
    if (!IsPropertyName(name, "Direct"))
        return HCalendarMember::SetProperty(name, value);
    if (auto* root = dynamic_cast<HRegularNode*>(GetCalendarRoot()))
        root->SetDirectRemoval(value.GetInt());
    return 1;
}

void HRegularMap::CollectDay(HPtrList& list, const HDate& date, bool sorted)
{
    CalendarNode* root = GetCalendarRoot();
    if (!root)
        return;
    HDatabase* store = GetStore();
    root->VisitDay(date, [&](HRegularItem* item) {
        if (!item->OccursOn(store, date))
            return;
        if (sorted)
            InsertByTime(list, item, date);
        else
            list.AddTail(item);
    });
}
