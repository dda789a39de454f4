// Nodes of the banner calendar (see HBannerNode.h).
#include "objects/calendar/HBannerNode.h"

// Searches from the last entry backwards, descending only where a separator's span touches the
// days. Such a span can include gaps between banners, so a child may find nothing and the loop
// then goes on to the next separator.
HBannerItem* HBannerNode::FindOverlap(const HDate& first, const HDate& last, const HBannerItem* ignored)
{
    for (Position position = GetItems().GetTailPosition(); position; position = position->pPrev) {
        HBannerItem* item = Items::ItemAt(position);
        if (item->GetStart().Compare(last) > 0 || item->GetEnd().Compare(first) < 0)
            continue;
        if (IsLeaf()) {
            // Only a leaf entry can be the ignored one; separators are different items.
            if (item != ignored)
                return item;
            continue;
        }
        HBannerNode* child = static_cast<HBannerNode*>(LoadCalendarChild(item));
        if (HBannerItem* found = child->FindOverlap(first, last, ignored))
            return found;
    }
    return nullptr;
}
