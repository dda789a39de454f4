// HUpgradeBatchCommand: the job "upgrade", run after a new program version
// was installed over existing data. Data of the older separate database
// product is converted first (HSystemLogic::ConvertOldStores runs the
// database application's conversion chain). It gives the installation its
// id when it has none, raises the configuration version ("Ver") to the program's
// and the data scheme ("SchemeVer") to 12 through the system's upgrade
// steps, then applies the numbered data patches not yet listed in
// "Config"/"Patches" and lists each. Stored versions and the patch list are
// written last, so a run that fails or is killed is repeated by the next.
#pragma once

#include "QV/batch/HBatchCommandBase.h"

class HUpgradeBatchCommand : public HBatchCommandBase {
public:
    HUpgradeBatchCommand(const char* name, int openWaitSeconds);

    bool Execute(HServer& server, HCGIArgs& args) override;

    // Whether the list names the patch (ASCII case ignored).
    static bool IsPatchListed(HObject* list, const char* patchID);

private:
    // Each patch repairs every user's personal data; false ends the run.
    bool ApplyPatchS1779();
    bool ApplyPatchS2969();
};
