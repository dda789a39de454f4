// HRegularMap: the index of repeating events of a calendar map, ordered by
// period end (open ends last) and period start. Like the spot index it is a
// member of its HCalendarMap, stored inside the owner's record.
#pragma once

#include "TXTools/HPtrList.h"
#include "objects/HCalendarMember.h"
#include "objects/HRegularItem.h"

class HRegularNode;

class HRegularMap : public HCalendarMember<HRegularItem, HRegularNode> {
public:
    static constexpr const char* kClassName = "RegularMap";

    using HCalendarMember::HCalendarMember;

    const char* ClassName() const override { return kClassName; }
    using HCalendarMember::SetProperty;
    // "Direct": the root's direct-removal flag (nothing without a root);
    // other names as every map.
    int SetProperty(const char* name, const HValue& value) override;

    // Gathers the entries that occur on the date: appended, or with sorted
    // placed by start time among what the list holds (spot entries of the
    // day included; those that began on an earlier day stay in front).
    void CollectDay(HPtrList& list, const HDate& date, bool sorted);
};
