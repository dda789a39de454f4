// The import conversion hook (see DBImportConversion.h).
#include "QVObject/db/catalogue/DBImportConversion.h"

#include "TXTools/process/HException.h"

namespace {

HDBImportConverter g_convert = nullptr;
HDBImportTargetClearer g_clearTargets = nullptr;

// An unbound step refuses the import rather than let it go on without it.
void RunBoundStep(void (*step)(HObject*), HObject* inner)
{
    if (!step)
        HTHROW(HServerException, 501);
    step(inner);
}

} // namespace

void SetDBImportConverter(HDBImportConverter convert)
{
    g_convert = convert;
}

void ConvertImportedApplication(HObject* inner)
{
    RunBoundStep(g_convert, inner);
}

void SetDBImportTargetClearer(HDBImportTargetClearer clear)
{
    g_clearTargets = clear;
}

void ClearImportedNotifyTargets(HObject* inner)
{
    RunBoundStep(g_clearTargets, inner);
}
