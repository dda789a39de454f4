// The facility list search (see HFacilitySearch.h).
#include "QVObject/schedule/HFacilitySearch.h"

#include "objects/HGeneralSystem.h"
#include "objects/ObjectLookup.h"

void HFacilitySearch::Reset()
{
    HListSearch::Reset();
    SetNoDeactivate(GetGeneralSystem()->GetLoginUser());
}
