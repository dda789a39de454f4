// The facility list search (see HFacilitySearch.h).
#include "QVObject/schedule/HFacilitySearch.h"

#include "objects/shell/HGeneralSystem.h"
#include "objects/model/ObjectLookup.h"

void HFacilitySearch::Reset()
{
    HListSearch::Reset();
    SetNoDeactivate(GetGeneralSystem()->GetLoginUser());
}
