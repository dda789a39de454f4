// The import conversion hook (see DBImportConversion.h).
#include "QVObject/db/catalogue/DBImportConversion.h"

#include "TXTools/process/HException.h"

namespace {

HDBImportConverter g_convert = nullptr;
HDBImportTargetClearer g_clearTargets = nullptr;

} // namespace

void SetDBImportConverter(HDBImportConverter convert)
{
    g_convert = convert;
}

void ConvertImportedApplication(HObject* inner)
{
    if (!g_convert)
        HTHROW(HServerException, 501);
    g_convert(inner);
}

void SetDBImportTargetClearer(HDBImportTargetClearer clear)
{
    g_clearTargets = clear;
}

void ClearImportedNotifyTargets(HObject* inner)
{
    if (!g_clearTargets)
        HTHROW(HServerException, 501);
    g_clearTargets(inner);
}
