// HFacilitySearch: the list search of the facility pages, one per process.
// It keeps the logged-in user's object loaded through every walk, since the
// session holds on to it, and judges an item condition by the facility's
// "Items" record.
#pragma once

#include "QVObject/common/HListSearch.h"

class HFacilitySearch : public HListSearch {
public:
    void Reset() override;
    // An item condition judges the item's value in "Items", the empty value
    // too; other conditions as every list search.
    bool JudgeCondition(HObject* object, const HSearchCondition& condition) override
    {
        return JudgeItemsRecordCondition(object, condition);
    }
};
