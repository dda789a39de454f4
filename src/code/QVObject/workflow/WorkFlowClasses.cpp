// Registration of the workflow's stored classes (see WorkFlowClasses.h).
#include "QVObject/workflow/WorkFlowClasses.h"

#include "QVObject/workflow/HWorkFlowCollection.h"
#include "QVObject/workflow/HWorkFlowWork.h"
#include "objects/model/HObjectRegistry.h"

void RegisterWorkFlowClasses()
{
    static const HObjectRegister<HWorkFlowWork> work;
    static const HObjectRegister<HWorkFlowCollection> collection;
}
