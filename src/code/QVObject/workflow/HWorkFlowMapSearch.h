// HWorkFlowMapSearch: the search over a "Sent" or "Recept" box (a B-tree
// relation set). It lists, counts and finds only requests the logged-in
// user may read, and reads request fields by the workflow rules
// (WorkFlowSearches.h) for words and conditions alike.
#pragma once

#include "QVObject/common/HBTreeSearch.h"
#include "objects/btree/HDWordItem.h"

class HWorkFlowMapSearch : public HBTreeSearch<HDWordItem> {
public:
    // The entry's request loads and is readable.
    bool IsListed(HDWordItem* item) override;
    // A readable request that passes the words or the conditions.
    int HitTest(HObject* object) override;
    int MatchProperty(HObject* object, const char* name, const char* text) override;
    const HValue* GetPropertyValue(HObject* object, const char* name) override;
    bool JudgeCondition(HObject* object, const HSearchCondition& condition) override;
};
