// The form export's header, items marker and rule codes (see
// WorkFlowFormExport.h).
#include "QVObject/workflow/WorkFlowFormExport.h"

const char* FormExportVer()
{
    return "Tarvex Quaden WorkFlow 9";
}

const char* FormExportItemsLabel()
{
    return "[Items]";
}

int32_t FormExportParallelType(bool decision, int32_t parallelType)
{
    if (decision)
        return 2;
    switch (parallelType) {
    case 1:
        return 1;
    case 2:
        return 4;
    case 4:
        return 3;
    default:
        return 0;
    }
}
