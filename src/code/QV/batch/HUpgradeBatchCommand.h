// HUpgradeBatchCommand: the job "upgrade", run after a new program version
// was installed over existing data. Data of the older separate database
// product is converted first (HSystemLogic::ConvertOldStores runs the
// database application's conversion chain). It gives the installation its
// id when it has none, raises the configuration version ("Ver") to the program's,
// in the hosted edition the cloud scheme ("CloudSchemeVer") to 3, and the
// data scheme ("SchemeVer") to 12 through the system's upgrade steps, then
// applies the numbered data patches not yet listed in "Config"/"Patches"
// and lists each. Every step is committed before the next begins, so what
// a failed run did stays; stored versions and the patch list are written
// last, so the step that failed or was killed is repeated by the next run.
#pragma once

#include <functional>

#include "QV/batch/HBatchCommandBase.h"

class HUpgradeBatchCommand : public HBatchCommandBase {
public:
    HUpgradeBatchCommand(const char* name, int openWaitSeconds);

    bool Execute(HServer& server, HCGIArgs& args) override;

    // Whether the list names the patch (ASCII case ignored).
    static bool IsPatchListed(HObject* list, const char* patchID);
    // Every patch of this version listed as applied without running it
    // (a new installation's first start has nothing to repair). The
    // entries are committed with the stores of the request that made them:
    // the first start runs inside a request whose stores stay open.
    static void RecordAppliedPatches();

private:
    struct Patch {
        const char* id;
        bool (HUpgradeBatchCommand::*apply)();
    };
    // The patches in the order they are applied.
    static const Patch kPatches[2];

    // "Config"/"Patches" (made when missing) gains the patch's entry with
    // the present time.
    static void ListPatch(HObject* config, const char* patchID);
    // What the steps wrote committed, and the stores closed.
    void CommitAndClose();
    // repair for every user's personal object in turn, each user's store
    // committed before the next (repair answers whether it changed
    // something); false, logged, when a commit failed, and the later users
    // are not reached.
    bool RepairEveryPersonalStore(const std::function<bool(HObject* personal)>& repair);
    // Each patch repairs every user's personal data; false ends the run.
    bool ApplyPatchS1779();
    bool ApplyPatchS2969();
};
