// See StoreThenFiles.h.
#include "QV/batch/StoreThenFiles.h"

#include "QV/server/HServerFileActions.h"
#include "objects/store/HDatabase.h"

bool CommitStoreThenRunFileActions(HDatabase* store, HServerFileActions& actions)
{
    if (!store || !store->Commit(1) || !store->Close(nullptr)) {
        actions.DropFileActions();
        return false;
    }
    actions.RunFileActions();
    return true;
}
