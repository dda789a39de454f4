// HDBConditionFormats: the "Conditions" list under a format entry of a view
// or form view, whose members (conditional looks of a cell) are matched in
// order. This holds what the format entries need of it: the list and its
// copy.
#pragma once

#include "objects/model/HContainerList.h"

class HDBConditionFormats : public HContainerList {
public:
    static constexpr const char* kClassName = "DBConditionFormats";
    using HContainerList::HContainerList;
    const char* ClassName() const override { return kClassName; }

    // Empties the other list, then appends a copy of each member in order
    // (same class, same properties).
    void CopyTo(HDBConditionFormats& other);
    // Appends a copy of each member to the other list, in order.
    void AppendCopiesTo(HDBConditionFormats& other);
};
