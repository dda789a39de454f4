#include "QV/batch/HMigrateBatchCommand.h"

#include "QV/system/root/HQVSystem.h"
#include "QVObject/message/DistributedMessages.h"
#include "QVObject/message/MessageMaintenance.h"
#include "TXTools/process/HException.h"

namespace {

constexpr int32_t kSecondsPerRun = 300;

// The message store and its numbered files, for writing (2) or reading (1).
void SetMessageStoresMode(HQVSystem& system, int mode)
{
    system.SetStoreMode("Message", mode);
    SetMessageDatabaseOpenMode(HValue::GetNullValue(), mode);
}

} // namespace

HMigrateBatchCommand::HMigrateBatchCommand(const char* name, int openWaitSeconds)
    : HBatchCommandBase(name, openWaitSeconds)
{
    m_forceMaintenance = true;
    m_writePidFile = true;
    m_noResultLog = true;
    m_alwaysExitMaintenance = true;
}

bool HMigrateBatchCommand::Execute(HServer&, HCGIArgs&)
{
    auto* system = dynamic_cast<HQVSystem*>(&HSystem::GetInstance());
    if (!system)
        HTHROW(HServerException, 501);
    LogMessage("Run ConvertMessageStatusFiles");
    SetMessageStoresMode(*system, 2);
    try {
        CleanMessageStatusFolders(kSecondsPerRun);
        system->Commit();
        system->Close();
    } catch (...) {
        DiscardMessageStatusChanges();
        system->Close();
        SetMessageStoresMode(*system, 1);
        throw;
    }
    SetMessageStoresMode(*system, 1);
    return true;
}
