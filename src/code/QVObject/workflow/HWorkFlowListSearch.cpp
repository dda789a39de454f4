// The search over a "Handle" or "Verify" box (see HWorkFlowListSearch.h).
#include "QVObject/workflow/HWorkFlowListSearch.h"

#include "QVObject/workflow/HWorkFlowWork.h"
#include "QVObject/workflow/WorkFlowSearches.h"

int HWorkFlowListSearch::HitTest(HObject* object)
{
    if (!IsRequestReadable(object))
        return 0;
    return (!SearchesByConditions() && GetSearchText().IsEmpty()) || HListSearch::HitTest(object);
}

int HWorkFlowListSearch::MatchProperty(HObject* object, const char* name, const char* text)
{
    return MatchWorkWord(*this, object, name, text);
}

const HValue* HWorkFlowListSearch::GetPropertyValue(HObject* object, const char* name)
{
    return ReadWorkField(object, name);
}

bool HWorkFlowListSearch::JudgeCondition(HObject* object, const HSearchCondition& condition)
{
    return JudgeWorkCondition(object, condition);
}
