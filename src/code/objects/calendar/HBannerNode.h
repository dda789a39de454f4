// HBannerNode: a node of the banner calendar. A separator spans from the
// start date of its child's first entry to the latest end date below it.
// Banners never overlap, so a search follows the first covering separator
// only; the none date is compared like any date, and a find with object id
// 0 takes any entry.
#pragma once

#include "objects/calendar/HBannerItem.h"
#include "objects/calendar/HCalendarNode.h"

class HBannerNode : public HCalendarNode<HBannerItem> {
public:
    static constexpr const char* kClassName = "BannerNode";

    using HCalendarNode::HCalendarNode;

    const char* ClassName() const override { return kClassName; }
    void FillSeparator(HBannerItem* separator) override { FillFirstStartToLatestEnd(separator); }
    void LowerSeparator(HBannerItem* separator, HBannerItem* item) override { WidenToStartAndEnd(separator, item); }
    // The first entry, from the end, other than ignored whose span overlaps
    // the days from first to last; null when the days are free.
    HBannerItem* FindOverlap(const HDate& first, const HDate& last, const HBannerItem* ignored);

protected:
    bool IsFound(HBannerItem* item, const HDate& date, uint32_t id, bool wildcard) override
    {
        return id == 0 || IsSought(item, date, id, wildcard);
    }
    bool IsFindWildcard(const HDate&) override { return false; }
    bool SearchesOneChild() const override { return true; }
};
