// The search over a "Sent" or "Recept" box (see HWorkFlowMapSearch.h).
#include "QVObject/workflow/HWorkFlowMapSearch.h"

#include "QVObject/workflow/HWorkFlowWork.h"
#include "QVObject/workflow/WorkFlowSearches.h"

bool HWorkFlowMapSearch::IsListed(HDWordItem* item)
{
    bool loadedNow = false;
    HPersist* work = ObjectToTest(item, loadedNow);
    if (work && IsRequestReadable(work))
        return true;
    if (work && loadedNow && work->Unload())
        item->SetObject(nullptr);
    return false;
}

int HWorkFlowMapSearch::HitTest(HObject* object)
{
    return IsRequestReadable(object) && HBTreeSearch::HitTest(object);
}

int HWorkFlowMapSearch::MatchProperty(HObject* object, const char* name, const char* text)
{
    return MatchWorkWord(*this, object, name, text);
}

const HValue* HWorkFlowMapSearch::GetPropertyValue(HObject* object, const char* name)
{
    return ReadWorkField(object, name);
}

bool HWorkFlowMapSearch::JudgeCondition(HObject* object, const HSearchCondition& condition)
{
    return JudgeWorkCondition(object, condition);
}
