// The shell's personal-folder services (see HMyFolderShellServices.h).
#include "QV/HMyFolderShellServices.h"

#include "QV/HQVDataSystemLayer.h"
#include "QVObject/MessageParticipation.h"
#include "QVObject/MessageReadState.h"
#include "TXTools/HException.h"
#include "objects/HDatabase.h"
#include "objects/ObjectLookup.h"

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
                           GetLoginUserID());
}

void HMyFolderShellServices::Install()
{
    static HMyFolderShellServices services;
    SetMyFolderServices(&services);
}
