// The facility list search (see HFacilitySearch.h).
#include "QVObject/schedule/HFacilitySearch.h"

#include "objects/HGeneralSystem.h"
#include "objects/HRecord.h"
#include "objects/ObjectLookup.h"

void HFacilitySearch::Reset()
{
    HListSearch::Reset();
    SetNoDeactivate(GetGeneralSystem()->GetLoginUser());
}

bool HFacilitySearch::JudgeCondition(HObject* object, const HSearchCondition& condition)
{
    if (condition.itemID == 0)
        return HListSearch::JudgeCondition(object, condition);
    HRecord* items = InterfaceOf<HRecord>(object->GetObject("Items"));
    return JudgeValue(items ? *items->GetValue(condition.itemID) : HValue::GetNullValue(), condition);
}
