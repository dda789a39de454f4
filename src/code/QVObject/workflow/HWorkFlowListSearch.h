// HWorkFlowListSearch: the search over a "Handle" or "Verify" box (a
// relation list). Every page, searched or not, lists only requests the
// logged-in user may read; words read request fields by the workflow rules
// (WorkFlowSearches.h).
#pragma once

#include "QVObject/common/HListSearch.h"

class HWorkFlowListSearch : public HListSearch {
public:
    // A readable request that passes the conditions or the search text
    // (any, without either).
    int HitTest(HObject* object) override;
    int MatchProperty(HObject* object, const char* name, const char* text) override;
    const HValue* GetPropertyValue(HObject* object, const char* name) override;
    bool JudgeCondition(HObject* object, const HSearchCondition& condition) override;

protected:
    bool TestsEveryEntry() const override { return true; }
};
