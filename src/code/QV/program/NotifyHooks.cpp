// Binds the hooks the applications call for notifications to the notify
// library; each group of hooks has its own binding function below.
#include "QV/program/NotifyHooks.h"

#include "QV/system/AdministrationHooks.h"
#include "QV/system/HQVDataSystemLayer.h"
#include "QVObject/common/AlertQueue.h"
#include "QVObject/notify/AlertQueueFiles.h"
#include "QVObject/notify/AlertQueueProcessing.h"
#include "objects/ObjectLookup.h"

namespace {

int QueueAlertEventHook(int kind, int subtype, const HInternalAlertData& alert, const std::vector<uint32_t>& recipients)
{
    return HAlertLogic::QueueAlertEvent(kind, subtype, alert, recipients) ? static_cast<int>(recipients.size()) : 0;
}

void CloseDatabaseStore(uint32_t databaseKey)
{
    if (auto* system = dynamic_cast<HQVDataSystemLayer*>(GetQVDataSystem()))
        system->CloseDatabase(databaseKey);
}

// The queue files: written and removed by the commit, drained by the
// recipients' requests; a deleted user's folder goes with the user.
void BindAlertQueueHooks()
{
    HAlertQueueHooks& queue = GetAlertQueueHooks();
    queue.queueAlertEvent = &QueueAlertEventHook;
    queue.flushAlertQueue = &FlushAlertQueue;
    GetUserDataHooks().removeAlertQueue = &HAlertLogic::RemoveUserQueueFolder;
    GetAlertProcessingHooks().closeDatabaseStore = &CloseDatabaseStore;
}

} // namespace

void InstallNotifyHooks()
{
    BindAlertQueueHooks();
}
