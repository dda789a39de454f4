// Deleting messages and bulletin threads (see MessageDeletion.h). What lies
// outside the store (attached-file folders, cabinet files) is collected
// first and let go only once the message has left its set, so that a
// message that stays keeps its files.
#include "QVObject/message/MessageDeletion.h"

#include <vector>

#include "QVObject/common/FormPost.h"
#include "QVObject/common/LoginUserID.h"
#include "QVObject/message/DistributedMessages.h"
#include "QVObject/message/HMessage.h"
#include "QVObject/message/MessageAttachedFiles.h"
#include "QVObject/message/MessageDeletedIds.h"
#include "QVObject/message/MessageFollowHooks.h"
#include "QVObject/message/MessageHooks.h"
#include "QVObject/message/MessageLookups.h"
#include "QVObject/message/MessageParticipation.h"
#include "QVObject/message/MessageSetWalk.h"
#include "QVObject/message/MessageStoreNames.h"
#include "TXTools/process/HException.h"
#include "TXTools/values/HValue.h"
#include "objects/model/HCollection.h"
#include "objects/store/HDatabase.h"
#include "objects/shell/HGeneralSystem.h"
#include "objects/model/HIterator.h"
#include "objects/model/HPersist.h"
#include "objects/model/HVector.h"
#include "objects/model/ObjectLookup.h"

namespace {

constexpr int kNotAllowed = 10103;
constexpr int kDeletionNotice = 2;

// The files of a message and its follows that go with it.
struct HangingFiles {
    std::vector<uint32_t> folders;
    std::vector<uint32_t> cabinetFiles;
};

void CollectCabinetFiles(HObject* object, HangingFiles& files)
{
    auto* ids = InterfaceOf<HVector>(object->GetObject("FileIDs"));
    for (int32_t i = 0; ids && i < ids->GetCount(); ++i)
        if (const uint32_t id = ids->GetAt(i)->GetDWord())
            files.cabinetFiles.push_back(id);
}

HangingFiles CollectHangingFiles(HObject* message)
{
    HangingFiles files;
    // Entries of "Files" are plain list items, walked without store flags.
    if (auto* entries = InterfaceOf<HCollection>(message->GetObject("Files"))) {
        for (HIterator* walk = entries->GetIterator(); walk && walk->HasNext();)
            if (HObject* entry = walk->GetNext())
                files.folders.push_back(entry->GetID());
    }
    CollectCabinetFiles(message, files);
    WalkMessageSet(message->GetObject("Follows"), false, [&](HObject* follow) {
        if (!follow->GetProperty("FileName")->IsEmpty())
            files.folders.push_back(follow->GetID());
        CollectCabinetFiles(follow, files);
        return true;
    });
    return files;
}

void ReleaseFiles(const HangingFiles& files, bool isPrivate, bool administrator)
{
    for (uint32_t id : files.folders)
        QueueAttachedFolderRemoval(AttachedFileApplication(isPrivate), id);
    if (auto remove = GetMessageFollowHooks().removeHiddenCabinetFile)
        for (uint32_t id : files.cabinetFiles)
            remove(id, administrator);
}

void ResetStatusOf(HObject* message)
{
    if (auto reset = GetMessageHooks().resetMessageStatus; reset && HasReadTimes(message))
        reset(message);
}

// Removes the message from its set, then lets its files go.
int RemoveFromSet(HObject* tree, HObject* message, const HangingFiles& files, bool isPrivate, bool administrator)
{
    auto* set = InterfaceOf<HCollection>(tree);
    if (!set || !set->RemoveByID(message->GetID()))
        return 0;
    ReleaseFiles(files, isPrivate, administrator);
    return 1;
}

// The "PrivateMessages" of the file that holds the message: ids repeat
// across the files, so the set is never chosen by a stored number.
HObject* OwnPrivateSet(HObject* message)
{
    auto* stored = InterfaceOf<HPersist>(message);
    HDatabase* file = stored ? stored->GetStore() : nullptr;
    HObject* root = file ? file->GetObject(kMessageStoreName) : nullptr;
    return root ? root->GetObject("PrivateMessages") : nullptr;
}

bool IsAdministratorSession()
{
    return GetGeneralSystem()->IsAdmin();
}

// Deleting a message for everybody is for its creator and the
// administrator (another user's only from a posted form); a receiver
// removes only their own copy.
void CheckDeletion(HObject* message, bool isPrivate)
{
    const uint32_t me = RequireLoginUserID();
    if (IsAdministratorSession()) {
        if (message->GetProperty("UID")->GetDWord() != me)
            RequireFormPost();
        return;
    }
    if (isPrivate)
        CheckMessageAccess(message, "delete");
    if (message->GetProperty("UID")->GetDWord() != me)
        HTHROW(HServerException, kNotAllowed);
}

} // namespace

int RemoveStoreMessage(HObject* message, bool isPrivate, bool administrator)
{
    const HangingFiles files = CollectHangingFiles(message);
    if (isPrivate)
        RecordDeletedMessageIds(message);
    ResetStatusOf(message);
    return RemoveFromSet(GetMessageTree(isPrivate), message, files, isPrivate, administrator);
}

int RemoveDistributedMessage(HObject* message, bool administrator)
{
    const HangingFiles files = CollectHangingFiles(message);
    if (auto queue = GetMessageHooks().queueMessageEvent)
        queue(kDeletionNotice, 0, message, nullptr, 0);
    ResetStatusOf(message);
    return RemoveFromSet(OwnPrivateSet(message), message, files, true, administrator);
}

int DeleteStoreMessage(uint32_t messageID, bool isPrivate, bool administrator)
{
    RequireLoginUserID();
    HObject* message = FindStoreMessage(messageID, isPrivate);
    if (!message)
        return 0;
    CheckDeletion(message, isPrivate);
    return RemoveStoreMessage(message, isPrivate, administrator && IsAdministratorSession());
}

int DeleteDistributedMessage(int32_t dbid, uint32_t messageID, bool administrator)
{
    RequireLoginUserID();
    HObject* message = FindDistributedMessage(dbid, messageID);
    if (!message)
        return 0;
    CheckDeletion(message, true);
    return RemoveDistributedMessage(message, administrator && IsAdministratorSession());
}
