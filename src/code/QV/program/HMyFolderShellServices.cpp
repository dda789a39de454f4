// The shell's personal-folder services (see HMyFolderShellServices.h).
#include "QV/program/HMyFolderShellServices.h"

#include "QV/system/root/HQVDataSystemLayer.h"
#include "QVObject/common/LoginUserID.h"
#include "QVObject/message/MessageConfirmation.h"
#include "QVObject/message/MessageDeletion.h"
#include "QVObject/message/MessageParticipation.h"
#include "QVObject/message/MessageReadState.h"
#include "TXTools/process/HException.h"
#include "objects/model/HDataObjectInfo.h"
#include "objects/store/HDatabase.h"
#include "objects/model/ObjectLookup.h"

namespace {

constexpr const char* kRemovalStores[] = {"Personal", "Message", "Cabinet"};
constexpr int kCommitFailed = 403;

HQVDataSystemLayer* DataSystem()
{
    return dynamic_cast<HQVDataSystemLayer*>(GetQVDataSystem());
}

}  // namespace

bool HMyFolderShellServices::IsAdministrator()
{
    HQVDataSystemLayer* system = DataSystem();
    return system && system->IsAdmin();
}

bool HMyFolderShellServices::AreRemovalStoresOpen()
{
    HQVDataSystemLayer* system = DataSystem();
    if (!system)
        return false;
    for (const char* name : kRemovalStores) {
        if (!system->GetStore(name))
            return false;
    }
    return true;
}

void HMyFolderShellServices::CommitRemovalPortion()
{
    HQVDataSystemLayer* system = DataSystem();
    for (const char* name : kRemovalStores) {
        HDatabase* store = system ? system->GetStore(name) : nullptr;
        if (store && store->GetOpenMode() > HDatabase::kReadOnly && !store->Commit(0))
            HTHROW(HServerException, kCommitFailed);
    }
}

void HMyFolderShellServices::MarkMessageDeleted(HObject* message, int32_t now, bool removed, bool deleted)
{
    ::MarkMessageDeleted(message, now, removed, deleted);
}

bool HMyFolderShellServices::IsOutReceiver(HObject* element)
{
    return ::IsOutReceiver(element->GetProperty("DBID")->GetInt(), element->GetProperty("EID")->GetDWord(),
                           LoginUserID());
}

void HMyFolderShellServices::ConfirmMessage(int storeKind, uint32_t dbid, uint32_t eid, int32_t ctime,
                                            uint32_t elementID, uint32_t userID)
{
    ::ConfirmMessage(storeKind, static_cast<int32_t>(dbid), eid, ctime, elementID, userID);
}

void HMyFolderShellServices::DeleteMessage(int storeKind, HObject* message)
{
    if (!message)
        return;
    if (storeKind == HDataObjectInfo::kDistributed)
        RemoveDistributedMessage(message, false);
    else
        RemoveStoreMessage(message, true, false);
}

void HMyFolderShellServices::Install()
{
    static HMyFolderShellServices services;
    SetMyFolderServices(&services);
}
