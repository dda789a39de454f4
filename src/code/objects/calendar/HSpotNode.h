// HSpotNode: a node of the one-off event index. A separator spans from the
// start of its child's first entry to the latest end below it; only a find
// takes the none date for every day, a removal compares it like any date.
#pragma once

#include "objects/calendar/HCalendarNode.h"
#include "objects/calendar/HSpotItem.h"

class HSpotNode : public HCalendarNode<HSpotItem> {
public:
    static constexpr const char* kClassName = "SpotNode";

    using HCalendarNode::HCalendarNode;

    const char* ClassName() const override { return kClassName; }
    void FillSeparator(HSpotItem* separator) override { FillFirstStartToLatestEnd(separator); }
    void LowerSeparator(HSpotItem* separator, HSpotItem* item) override { WidenToStartAndEnd(separator, item); }
};
