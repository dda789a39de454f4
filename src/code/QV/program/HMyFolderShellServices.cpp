// The shell's personal-folder services (see HMyFolderShellServices.h).
#include "QV/program/HMyFolderShellServices.h"

#include "QV/program/CabinetFileHooks.h"
#include "QV/system/root/HQVDataSystemLayer.h"
#include "QVObject/cabinet/HCabinetLogic.h"
#include "QVObject/common/LoginUserID.h"
#include "QVObject/message/MessageConfirmation.h"
#include "QVObject/message/MessageDeletion.h"
#include "QVObject/message/MessageLookups.h"
#include "QVObject/message/MessageParticipation.h"
#include "QVObject/message/MessageReadState.h"
#include "TXTools/process/HException.h"
#include "objects/model/HTarget.h"
#include "objects/model/HDataObjectInfo.h"
#include "objects/store/HDatabase.h"
#include "objects/model/ObjectLookup.h"

namespace {

// Carries the personal folders' requests over to the system object, the message functions and the
// cabinet. This one list of stores serves both the check before a long removal and the commits
// during it, so the two cover the same stores. The memo file methods work on the user's hidden
// cabinet folder, which they reach through PersonalCabinetFolder. Install registers the single
// object through which the calls arrive.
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
        // One store that cannot be had is enough for false, since a removal touches all of them.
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
        // Stores that are absent or open only for reading are skipped. A failed commit ends the
        // loop by its exception: if "Message" fails, "Personal" is already committed and "Cabinet"
        // is not tried.
        if (store && store->GetOpenMode() > HDatabase::kReadOnly && !store->Commit(0))
            HTHROW(HServerException, kCommitFailed);
    }
}

// The leading :: in the body picks the free function. Without it the call would find this method,
// which takes the same parameters, and recurse without end; ConfirmMessage needs it for the same
// reason.
void HMyFolderShellServices::MarkMessageDeleted(HObject* message, int32_t now, bool removed, bool deleted)
{
    ::MarkMessageDeleted(message, now, removed, deleted);
}

bool HMyFolderShellServices::IsOutReceiver(HObject* element)
{
    // The element names its message by the pair DBID and EID, as an id alone does not say which
    // store it belongs to.
    return ::IsOutReceiver(element->GetProperty("DBID")->GetInt(), element->GetProperty("EID")->GetDWord(),
                           LoginUserID());
}

HObject* HMyFolderShellServices::FindMessage(uint32_t dbid, uint32_t eid)
{
    return ::FindMessage(static_cast<int32_t>(dbid), eid, true);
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
    // A distributed message has a removal function of its own; every other store kind takes the
    // ordinary one. A null message was turned away above, so a message already gone is no error.
    if (storeKind == HDataObjectInfo::kDistributed)
        RemoveDistributedMessage(message, false);
    else
        RemoveStoreMessage(message, true, false);
}

bool HMyFolderShellServices::IsFileRemoved(uint32_t fileID)
{
    return HCabinetLogic::IsFileRemoved(fileID);
}

bool HMyFolderShellServices::IsFileInHiddenFolder(uint32_t fileID)
{
    return HCabinetLogic::IsFileInHiddenFolder(fileID);
}

int64_t HMyFolderShellServices::GetFileSize(uint32_t fileID)
{
    HTarget* file = HCabinetLogic::FindFile(fileID);
    // Size is read as a double and widened to 64 bits, so 5000000000 bytes comes through whole,
    // which 32 bits could not hold. A missing file gives 0, the same as an empty one.
    return file ? static_cast<int64_t>(file->GetProperty("Size")->GetDouble()) : 0;
}

void HMyFolderShellServices::RemoveFile(uint32_t fileID)
{
    if (HCabinetLogic::IsFileInHiddenFolder(fileID))
        HCabinetLogic::RemoveFile(fileID, "", true, false);
}

bool HMyFolderShellServices::PrepareHiddenFolder(uint32_t userID)
{
    return PersonalCabinetFolder(userID, true) != 0;
}

int64_t HMyFolderShellServices::GetHiddenFolderFileSizeLimit(uint32_t userID)
{
    // Asking for the limit must not create a folder, hence false here where PrepareHiddenFolder
    // and AddFileFromStoredFile pass true. Without a folder the answer is 0.
    const uint32_t folder = PersonalCabinetFolder(userID, false);
    return folder ? HCabinetLogic::GetFolderFileSizeLimit(folder) : 0;
}

uint32_t HMyFolderShellServices::AddFileFromStoredFile(uint32_t userID, const char* group, const char* sourcePath,
                                                       const char* fileName)
{
    const uint32_t folder = PersonalCabinetFolder(userID, true);
    // 0 means that no file was added, as when the folder could not be made.
    return folder ? HCabinetLogic::AddFileCopy(group, sourcePath, fileName, folder) : 0;
}

void HMyFolderShellServices::Install()
{
    // Built on the first call and kept until the process ends, so the registered pointer stays
    // valid; a repeated call registers the same object.
    static HMyFolderShellServices services;
    SetMyFolderServices(&services);
}
