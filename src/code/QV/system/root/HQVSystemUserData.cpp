// The root object's part of deleting users: what the system itself keeps
// for a user (the personal store, personal and icon files, thumbnails) and
// the hand-over to each application's own removal. Stores and files go
// only once the request has committed, so a failed deletion leaves the
// user's data whole.
#include <vector>

#include "QV/system/settings/AdministrationHooks.h"
#include "QV/system/root/HQVSystem.h"
#include "QV/system/settings/SystemSettingsAccess.h"
#include "TXTools/process/HException.h"
#include "objects/store/DatabasePath.h"
#include "objects/model/HCollection.h"
#include "objects/shell/HFileActions.h"

namespace {


void RunHook(void (*hook)(uint32_t), uint32_t userID)
{
    if (hook)
        hook(userID);
}

} // namespace

void HQVSystem::RequireUserDataDeletion()
{
    RequireAdministratorForm();
}

void HQVSystem::RemoveApplicationData(uint32_t userID)
{
    const HUserDataHooks& hooks = GetUserDataHooks();
    RunHook(hooks.removeCabinetFolder, userID);
    RunHook(hooks.removeAddressCards, userID);
    RunHook(hooks.removeStatusFiles, userID);
    RunHook(hooks.removeAlertQueue, userID);
}

void HQVSystem::DeleteUserData(HObject* user)
{
    RequireUserDataDeletion();
    if (!user)
        return;
    const uint32_t id = user->GetID();
    if (GetLoginUser() && GetLoginUser()->GetID() == id)
        SetLoginUser(nullptr);
    HBasicString<> path;
    if (MakeDatabasePath(path, "personal", id, nullptr))
        RemoveStoreFileAfterCommit(path.GetText(), true);
    path.Format("%s/Personal/%lu", GetFileDirectory(), static_cast<unsigned long>(id));
    RemoveFolderAfterCommit(path.GetText());
    path.Format("%s/User/%lu", GetFileDirectory(), static_cast<unsigned long>(id));
    GetFileActions().QueueFileRemove(path.GetText());
    path.Format("User/%lu", static_cast<unsigned long>(id));
    RemoveThumbnail(path.GetText(), false);
    RemoveApplicationData(id);
}

void HQVSystem::DeleteAllUserData()
{
    RequireUserDataDeletion();
    SetLoginUser(nullptr);
    HBasicString<> path;
    path.Format("%s/personal", GetDataDirectory());
    EmptyFolderAfterCommit(path.GetText());
    RemoveThumbnail("User", false);
    std::vector<uint32_t> ids;
    if (HCollection* users = InterfaceOf<HCollection>(GetUsers())) {
        HIterator* it = users->GetIterator();
        while (it && it->HasNext()) {
            if (HObject* user = it->GetNext())
                ids.push_back(user->GetID());
        }
    }
    for (uint32_t id : ids)
        RemoveApplicationData(id);
}
