// HRegularNode: a node of the repeating event index. A separator spans the
// periods below it: from the smallest period start to the period end of the
// child's last entry (an open end stays open). The none date stands for
// every day in finds and removals, and a leaf entry is wanted only on a day
// the event occurs. The direct-removal flag (run-time only) lets a removal
// take an event out by its period start even when that is no occurrence.
#pragma once

#include <cstdint>

#include "objects/calendar/HCalendarNode.h"
#include "objects/calendar/HRegularItem.h"

class HRegularNode : public HCalendarNode<HRegularItem> {
public:
    static constexpr const char* kClassName = "RegularNode";

    using HCalendarNode::HCalendarNode;

    const char* ClassName() const override { return kClassName; }
    void FillSeparator(HRegularItem* separator) override;
    void LowerSeparator(HRegularItem* separator, HRegularItem* item) override;

    void SetDirectRemoval(int flag) { m_direct = flag != 0; }

protected:
    bool IsSought(HRegularItem* item, const HDate& date, uint32_t id, bool wildcard) override;
    bool IsRemoveWildcard(const HDate& date) override { return date == HDate::None(); }
    // While direct removal is on, every entry the walk covers gets its
    // first-day mark, and the flag goes down with the walk into each child.
    void OnCovered(HRegularItem* item) override;
    void OnEnterChild(HCalendarNode* child) override;

private:
    int32_t m_direct = 0;
};
