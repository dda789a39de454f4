// The distributed message store (see DistributedMessages.h).
#include "QVObject/message/DistributedMessages.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "QVObject/common/FormPost.h"
#include "QVObject/common/IdVectors.h"
#include "QVObject/common/LoginUserID.h"
#include "QVObject/message/MessageAttachments.h"
#include "QVObject/message/MessageHooks.h"
#include "QVObject/message/MessageLookups.h"
#include "QVObject/message/MessageParticipation.h"
#include "QVObject/message/MessageReceivers.h"
#include "QVObject/message/MessageStoreNames.h"
#include "TXTools/files/FileOperations.h"
#include "TXTools/process/HException.h"
#include "TXTools/values/HValue.h"
#include "objects/model/CreatorInfo.h"
#include "objects/store/DatabasePath.h"
#include "objects/model/HCollection.h"
#include "objects/model/HDataObjectInfo.h"
#include "objects/store/HDistDatabaseManager.h"
#include "objects/shell/HGeneralServer.h"
#include "objects/shell/HQVDataSystem.h"
#include "objects/model/HRecord.h"
#include "objects/store/HSQLiteDatabase.h"
#include "objects/model/HTarget.h"
#include "objects/model/HVector.h"
#include "objects/model/ObjectLookup.h"

namespace {

// Finds, counts and creates messages in the numbered store files and keeps their receiver lists.
// Lookups go from file number to root object to "PrivateMessages" to message id, in a Find form
// that answers null and a Get form that throws. CreateMessage makes its checks before choosing a
// file, then builds the message, takes in receivers, attaches files and raises notices; later
// changes of receivers pass through the same TakeInReceivers. "UIDs", "Names", "DeleteUIDs" and
// "OutUIDs" on the message are the state these methods share. User elements and notices are
// reached through MessageHooks, and each hook is tested before it is called.
constexpr int kListMissing = 101;
constexpr int kStoreBusy = 102;
constexpr int kFileLookup = 401;
constexpr int kNotFound = 501;
constexpr int kNoRight = 10103;
constexpr int kNoReceiver = 14801;
constexpr int kElementOutsideFolders = 14806;
constexpr int kElementInTrash = 14816;
constexpr int kMessageLimit = 14834;
constexpr int kReadOnly = 1;
// A file another process is committing is waited for this long while counting.
constexpr int kCountRetrySeconds = 2;

// Callers get either an object with properties or null, so one null test covers both a missing
// object and one of the wrong kind.
HObject* TargetOrNull(HObject* object)
{
    return InterfaceOf<HTarget>(object) ? object : nullptr;
}

// The messages of one file, read from a store of its own that is opened for
// reading and closed again; 0 for a file that is missing or does not open.
int32_t CountFileMessages(HDistDatabaseManager& manager, int32_t dbid)
{
    HBasicString<> name;
    HBasicString<> path;
    manager.BuildPath(name, kMessageStoreName, kMessageStoreName, HValue().SetInt(dbid));
    // A number whose file does not exist counts as 0 without an attempt to open it.
    if (!MakeDatabasePath(path, name.GetText(), 0, nullptr) || !FileExists(path.GetText()))
        return 0;
    HSQLiteDatabase store;
    HDatabaseException error(0);
    if (!store.Open(path.GetText(), kReadOnly, &error, kCountRetrySeconds, nullptr))
        return 0;
    HObject* root = store.GetObject(kMessageStoreName);
    auto* messages = InterfaceOf<HCollection>(root ? root->GetObject("PrivateMessages") : nullptr);
    // Read before Close, because the collection belongs to the store that is about to be closed.
    const int32_t count = messages ? messages->GetCount() : 0;
    store.Close(nullptr);
    return count;
}

HObject* CreateDistributedMessageObject(HObject* tree, int32_t dbid, const NewMessageText& text, int32_t time)
{
    HPersist* message = CreateObjectByClassName(kMessageClassName, tree);
    if (!InterfaceOf<HCollection>(tree)->Add(message))
        HTHROW(HServerException, 502);
    message->SetProperty("DBID", HValue().SetInt(dbid));
    message->SetProperty("Subject", text.subject);
    message->SetProperty("Data", text.data);
    message->SetProperty("HtmlData", text.htmlData);
    message->SetProperty("MaxFollowNum", HValue().SetInt(0));
    if (text.url && *text.url)
        message->SetProperty("URL", text.url);
    SetCreatorInfo(message, text.group);
    for (const char* name : {"MTime", "TimeStamp", "Version"})
        message->SetProperty(name, HValue().SetTimeStamp(time));
    message->SetProperty("DatabaseType", kDistributedType);
    // Without useConfirm the record is not made at all; a follow's HasReadTimes test later depends
    // on this difference.
    if (text.useConfirm)
        GetChildObject(message, "ReadTimes", IFACE_RECORD, "Record");
    message->SetProperty("EditableByReceivers", HValue().SetInt(text.editableByReceivers ? 1 : 0));
    return message;
}

void QueueMessageEvent(int kind, int subType, HObject* message, const std::vector<uint32_t>& ids)
{
    // An empty list queues nothing. A notice about the message as a whole, with null ids and count
    // 0, therefore has to call the hook directly, as CreateMessage does.
    if (GetMessageHooks().queueMessageEvent && !ids.empty())
        GetMessageHooks().queueMessageEvent(kind, subType, message, ids.data(), static_cast<int32_t>(ids.size()));
}

// The change notice's sub-type: 1 when the message's last change was not one
// of its contents.
int ChangeSubType(HObject* message)
{
    const HValue* contents = message->GetProperty("ContentsMTime");
    // With both times at 5000 the result is 0; with contents at 5000 and "MTime" at 6000 it is 1.
    // A message without "ContentsMTime" also gives 1.
    return contents->IsEmpty() || contents->Compare(*message->GetProperty("MTime")) != 0 ? 1 : 0;
}

bool IsParticipant(HObject* message, HVector* receivers, uint32_t userID)
{
    // The creator takes part even when absent from the receiver list.
    return message->GetProperty("UID")->GetDWord() == userID || VectorHoldsId(receivers, userID);
}

// The message and its receiver list when the login user may see who
// receives it; null otherwise.
HVector* ReceiversForLoginUser(HObject* message)
{
    const uint32_t me = LoginUserID();
    // A guest has id 0 and is stopped here, before any list is read. The administrator passes the
    // next test without taking part in the message.
    auto* receivers = message && me != 0 ? InterfaceOf<HVector>(message->GetObject("UIDs")) : nullptr;
    if (!receivers || (!IsParticipant(message, receivers, me) && !GetGeneralSystem()->IsAdmin()))
        return nullptr;
    return receivers;
}

// The first receiver other than the login user that still is a user.
HObject* FirstOtherReceiver(HVector* receivers, uint32_t& id)
{
    const uint32_t me = LoginUserID();
    for (int32_t i = 0; i < receivers->GetCount(); ++i) {
        id = receivers->GetAt(i)->GetDWord();
        // With receivers 4, 9 and 12, login user 4 and user 9 gone, the search passes over both
        // and answers user 12.
        if (id != me)
            if (HObject* user = FindSystemUser(id))
                return user;
    }
    // Clears the last id tried, so that id is non-zero only together with a returned user.
    id = 0;
    return nullptr;
}

} // namespace

int32_t CountDistributedMessages(HDistDatabaseManager& manager, int32_t databaseMax)
{
    int32_t total = 0;
    // File numbers start at 1, so a maximum of 0 gives a total of 0.
    for (int32_t dbid = 1; dbid <= databaseMax; ++dbid)
        total += CountFileMessages(manager, dbid);
    return total;
}

HDistDatabaseManager* GetMessageStoreManager()
{
    return GetQVDataSystem()->GetMessageStoreManager();
}

HObject* FindMessageDatabase(int32_t dbid)
{
    HDistDatabaseManager* manager = GetMessageStoreManager();
    // Numbers of 0 and below never reach the manager; in the element lookups 0 stands for the
    // ordinary store.
    return manager && dbid > 0 ? TargetOrNull(manager->Lookup(HValue().SetInt(dbid))) : nullptr;
}

HObject* GetMessageDatabaseRoot(int32_t dbid)
{
    if (!GetMessageStoreManager())
        HTHROW(HServerException, kNotFound);
    HObject* root = FindMessageDatabase(dbid);
    if (!root)
        HTHROW(HServerException, kFileLookup);
    return root;
}

HObject* GetDistributedPrivateMessages(int32_t dbid)
{
    return GetChildObject(GetMessageDatabaseRoot(dbid), "PrivateMessages", IFACE_COLLECTION, "TreeSet");
}

HObject* FindDistributedMessage(int32_t dbid, uint32_t id)
{
    HObject* root = FindMessageDatabase(dbid);
    // Reads the set without making it, so searching a file that has no "PrivateMessages" leaves
    // the file unchanged.
    auto* messages = root ? InterfaceOf<HCollection>(root->GetObject("PrivateMessages")) : nullptr;
    return messages && id != 0 ? TargetOrNull(messages->GetByID(id)) : nullptr;
}

HObject* GetDistributedMessage(int32_t dbid, uint32_t id)
{
    // Unlike FindDistributedMessage, this goes through the call that makes a missing
    // "PrivateMessages", so even a failed lookup can add the empty set.
    return GetItemByID(GetDistributedPrivateMessages(dbid), id, IFACE_TARGET);
}

int GetMessageDatabaseMax()
{
    HDistDatabaseManager* manager = GetMessageStoreManager();
    return manager ? manager->GetDatabaseMax() : 0;
}

int SetMessageDatabaseMax(int n)
{
    // Both checks come before the manager is fetched, so a caller without the right is refused
    // even when there is no manager.
    RequireAdministratorID();
    RequireFormPost();
    HDistDatabaseManager* manager = GetMessageStoreManager();
    return manager ? manager->SetDatabaseMax(n) : 0;
}

void SetMessageDatabaseOpenMode(const HValue& key, int mode)
{
    if (HDistDatabaseManager* manager = GetMessageStoreManager())
        manager->SetFileMode(key, mode);
}

void CommitOpenMessageDatabases()
{
    if (HDistDatabaseManager* manager = GetMessageStoreManager())
        manager->CommitAll();
}

void CommitMessageDatabases(int32_t dbid)
{
    HDistDatabaseManager* manager = GetMessageStoreManager();
    if (!manager)
        return;
    // No file has the number 0, which leaves it free to mean all of them.
    if (dbid == 0)
        manager->CloseAll();
    else
        manager->CloseFile(HValue().SetInt(dbid));
}

HObject* FindMessageElementInFolder(HObject* elementMap, int32_t dbid, uint32_t messageID, const HValue& created,
                                    bool sent)
{
    if (dbid == 0)
        return FindMessageElementByTime(elementMap, messageID, created, sent);
    return FindElementByTime(elementMap, created, [&](HObject* element) {
        // The id alone is not enough: an element for message 15 in file 2 must not be taken for
        // message 15 in file 3, so the store type and file number have to match as well.
        return IsMessageElementFor(element, messageID, sent) &&
               GetDatabaseTypeIndex(element->GetProperty("DatabaseType")->GetString()) ==
                   HDataObjectInfo::kDistributed &&
               element->GetProperty("DBID")->GetInt() == dbid;
    });
}

int ReadDistributedMessageElement(int32_t dbid, uint32_t messageID, const HValue& created)
{
    MessageHooks& hooks = GetMessageHooks();
    HObject* map = hooks.getElementMap ? hooks.getElementMap() : nullptr;
    // Passing false for sent restricts the search to the received copy; a sender's own sent copy
    // is not marked.
    HObject* element = map ? FindMessageElementInFolder(map, dbid, messageID, created, false) : nullptr;
    return element && hooks.markElementRead && hooks.markElementRead(element) ? 1 : 0;
}

HObject* SelectNewMessageDatabase(int32_t& dbid)
{
    HDistDatabaseManager* manager = GetMessageStoreManager();
    if (!manager)
        HTHROW(HServerException, kNotFound);
    HDatabaseFileInfo* file = nullptr;
    const int result = manager->OpenAny(file);
    // Tested ahead of the general failure, since a busy result would otherwise be reported as 401.
    if (result == HDatabaseManager::kBusy)
        HTHROW(HServerException, kStoreBusy);
    HObject* root = result == HDatabaseManager::kOpened && file ? TargetOrNull(file->GetObject(kMessageStoreName)) : nullptr;
    if (!root)
        HTHROW(HServerException, kFileLookup);
    // Written only once the root is known to be usable, so a throw leaves the caller's dbid as it
    // was.
    dbid = file->key.GetInt();
    return root;
}

HObject* GetNewMessageTree(int32_t& dbid)
{
    // The chosen file may be a new one without the set yet, so the set is made when missing.
    return GetChildObject(SelectNewMessageDatabase(dbid), "PrivateMessages", IFACE_COLLECTION, "TreeSet");
}

void CheckDistributedMessageLimit()
{
    HDistDatabaseManager* manager = GetMessageStoreManager();
    if (!manager)
        return;
    // A negative count means the files have not been counted. The result is kept in the manager,
    // so later checks compare numbers without opening every file again.
    if (manager->countedObjects < 0)
        manager->countedObjects = CountDistributedMessages(*manager, manager->GetDatabaseMax());
    // Reaching the limit is already too much: with a limit of 1000, a count of 999 passes and 1000
    // throws.
    if (manager->countedObjects >= GetGeneralServer()->GetMessageCountLimit())
        HTHROW(HQVException, kMessageLimit);
}

uint32_t CreateMessage(const NewMessageText& text, int32_t time, const uint32_t* ids, int32_t count, int32_t& dbid)
{
    const uint32_t sender = RequireLoginUserID();
    CheckDistributedMessageLimit();
    // Uploads take precedence. When there are any, the draft list is emptied, so the drafts are
    // neither checked nor attached.
    const std::vector<uint32_t> drafts = text.uploads.empty() ? text.draftFileIDs : std::vector<uint32_t>();
    CheckDraftSizes(FindDraftEntries(drafts));
    // Refused before a file is chosen: the choice may make a new file, which
    // the failed request's rollback would leave behind.
    if (std::none_of(ids, ids + count, [](uint32_t id) { return FindSystemUser(id) != nullptr; }))
        HTHROW(HQVException, kNoReceiver);
    HObject* tree = GetNewMessageTree(dbid);
    HObject* message = CreateDistributedMessageObject(tree, dbid, text, time);
    GetRelationObject(message, "FollowNumbers", RELATION_MAP, "Messages", "DWordRelation");
    // A new message has no earlier receivers, so each distinct existing user counts once: ids 7, 7
    // and 9 with user 9 gone give 1.
    if (SetDistributedMessageReceivers(message, ids, count, true) == 0)
        HTHROW(HQVException, kNoReceiver);
    // Needs the "UIDs" and "Names" that the receiver intake has just filled; run earlier, it would
    // throw 101.
    SetReceiversText(message);
    // After the receivers: the files' readers are the stored participants.
    if (!text.uploads.empty() || !drafts.empty())
        AddMessageAttachments(message, drafts, text.uploads, text.group, nullptr);
    // The second argument tells the hook whether the sender is also among the receivers.
    if (GetMessageHooks().addSentMessageElement)
        GetMessageHooks().addSentMessageElement(message, std::find(ids, ids + count, sender) != ids + count);
    if (GetMessageHooks().queueMessageEvent)
        GetMessageHooks().queueMessageEvent(0, 0, message, nullptr, 0);
    return message->GetID();
}

// Treats ids as the complete new list, not as an addition: a receiver missing from ids drops out
// of "UIDs" even when add is true. Take "UIDs" 3 and 5, "DeleteUIDs" 5, ids 3, 5 and 8, and add
// true: 3 stays without a notice, 5 goes to revived, 8 goes to added, the result is 2 and "UIDs"
// becomes 3, 5, 8.
int32_t TakeInReceivers(HObject* message, const uint32_t* ids, int32_t count, bool add, ReceiverIntake& intake)
{
    auto* receivers = InterfaceOf<HVector>(GetIdList(message, "UIDs"));
    auto* names = InterfaceOf<HRecord>(GetChildObject(message, "Names", IFACE_RECORD, "Record"));
    auto* deleted = InterfaceOf<HVector>(message->GetObject("DeleteUIDs"));
    auto* left = InterfaceOf<HVector>(message->GetObject("OutUIDs"));
    std::vector<uint32_t> all;
    int32_t taken = 0;
    for (int32_t i = 0; i < count; ++i) {
        const uint32_t id = ids[i];
        // A user named twice is one receiver.
        if (std::find(all.begin(), all.end(), id) != all.end())
            continue;
        HObject* user = FindSystemUser(id);
        if (!user) {
            // A vanished user keeps a place already held but is not counted, renamed or reported
            // as taken in.
            if (VectorHoldsId(receivers, id))
                all.push_back(id);
            continue;
        }
        all.push_back(id);
        // With add, a current receiver who has not deleted the message stays in the list
        // untouched. Without add, every existing user in ids is restored, counted and reported
        // again.
        if (add && VectorHoldsId(receivers, id) && !VectorHoldsId(deleted, id))
            continue;
        (VectorHoldsId(left, id) || VectorHoldsId(deleted, id) ? intake.revived : intake.added).push_back(id);
        if (id != LoginUserID())
            intake.fileReaders.push_back(id);
        // Must follow the sorting into revived or added, which has to see "OutUIDs" and
        // "DeleteUIDs" as they stood before the restore.
        RestoreReceiver(message, id);
        names->SetValue(id, *user->GetProperty("Name"));
        ++taken;
    }
    // Thrown before RemoveAll, so a list with no usable id leaves the earlier receivers in place.
    if (all.empty())
        HTHROW(HQVException, kNoReceiver);
    receivers->RemoveAll();
    for (uint32_t id : all)
        receivers->Add(HValue().SetInt(static_cast<int32_t>(id)));
    // The login user is not among fileReaders, so a sender who takes in only themselves causes no
    // call.
    if (GetMessageHooks().grantFileAccess && !intake.fileReaders.empty())
        GetMessageHooks().grantFileAccess(message, intake.fileReaders.data(),
                                          static_cast<int32_t>(intake.fileReaders.size()));
    return taken;
}

int32_t SetDistributedMessageReceivers(HObject* message, const uint32_t* ids, int32_t count, bool add)
{
    ReceiverIntake intake;
    const int32_t taken = TakeInReceivers(message, ids, count, add, intake);
    const int subType = ChangeSubType(message);
    // Someone taken back in gets two notices, kind 3 and kind 1, while a new receiver gets the
    // single kind 0. Empty groups send nothing.
    QueueMessageEvent(3, 2, message, intake.revived);
    QueueMessageEvent(1, subType, message, intake.revived);
    QueueMessageEvent(0, subType, message, intake.added);
    return taken;
}

HObject* GetReceiverElementFolder(uint32_t elementID, int32_t dbid, uint32_t messageID, int trashCode)
{
    // The element must be the user's own copy of this very message, not any
    // element the request names.
    MessageHooks& hooks = GetMessageHooks();
    HObject* element = hooks.findElement ? hooks.findElement(elementID) : nullptr;
    // A mismatch is turned into null, so an element of message 15 named in a request for message
    // 16 ends in the same 14806 as an element that does not exist.
    if (element && (element->GetProperty("EID")->GetDWord() != messageID ||
                    element->GetProperty("DBID")->GetInt() != dbid))
        element = nullptr;
    HObject* folder = element && hooks.getElementFolder ? hooks.getElementFolder(element) : nullptr;
    if (!folder)
        HTHROW(HQVException, kElementOutsideFolders);
    if (hooks.isTrashFolder && hooks.isTrashFolder(folder))
        HTHROW(HQVException, trashCode);
    return folder;
}

int AddDistributedMessageReceivers(uint32_t elementID, int32_t dbid, uint32_t messageID, const uint32_t* ids,
                                   int32_t count)
{
    RequireLoginUser();
    HObject* message = GetDistributedMessage(dbid, messageID);
    if (!IsParticipant(message, InterfaceOf<HVector>(message->GetObject("UIDs")), LoginUserID()))
        HTHROW(HServerException, kNoRight);
    // Called for its checks alone; the folder it returns is not needed here. It has to come before
    // the receivers change.
    GetReceiverElementFolder(elementID, dbid, messageID, kElementInTrash);
    // When nobody was taken in, the modifier, "Receivers" and "Version" keep their values.
    if (SetDistributedMessageReceivers(message, ids, count, true) == 0)
        return 0;
    SetModifierInfo(message, nullptr);
    SetReceiversText(message);
    message->SetProperty("Version", HValue().SetTimeStamp(GetGeneralSystem()->GetRequestTime()));
    return 1;
}

void SetReceiversText(HObject* message)
{
    auto* receivers = InterfaceOf<HVector>(message->GetObject("UIDs"));
    auto* names = InterfaceOf<HRecord>(message->GetObject("Names"));
    if (!receivers || !names)
        HTHROW(HServerException, kListMissing);
    const uint32_t creator = message->GetProperty("UID")->GetDWord();
    const int32_t last = receivers->GetCount() - 1;
    const HValue* text = &HValue::GetNullValue();
    for (int32_t i = 0; i <= last; ++i) {
        const uint32_t id = receivers->GetAt(i)->GetDWord();
        // With creator 4, receivers 4 and 9 give the name of 9, and 4 alone gives the name of 4.
        // The name comes from the stored "Names", so a user who no longer exists can still be
        // shown.
        if (id != creator || i == last) {
            text = names->GetValue(id);
            break;
        }
    }
    message->SetProperty("Receivers", text->GetText());
}

bool GetDistributedFirstReceiver(int32_t dbid, uint32_t id, HBasicString<>& name)
{
    return GetMessageFirstReceiver(FindDistributedMessage(dbid, id), name);
}

bool GetDistributedFirstReceiverID(int32_t dbid, uint32_t id, uint32_t& userID)
{
    return GetMessageFirstReceiverID(FindDistributedMessage(dbid, id), userID);
}

bool GetMessageFirstReceiver(HObject* message, HBasicString<>& name)
{
    HVector* receivers = ReceiversForLoginUser(message);
    if (!receivers)
        return false;
    uint32_t userID = 0;
    if (HObject* user = FirstOtherReceiver(receivers, userID)) {
        name = user->GetProperty("Name")->GetText();
        // A user with an empty name is shown by number, for example "12" for user 12.
        if (name.IsEmpty())
            name.Format("%lu", static_cast<unsigned long>(userID));
    } else if (VectorHoldsId(receivers, LoginUserID())) {
        // Reached when no other receiver still exists and the login user is a receiver, who then
        // sees their own name.
        name = GetGeneralSystem()->GetLoginUser()->GetProperty("Name")->GetText();
    } else {
        // Left for a creator or administrator outside the list whose receivers are all gone: the
        // first non-empty stored name is used. Without "Names" the name stays empty and the answer
        // is false.
        auto* names = InterfaceOf<HRecord>(message->GetObject("Names"));
        name = "";
        for (int32_t i = 0; names && i < receivers->GetCount() && name.IsEmpty(); ++i)
            name = names->GetValue(receivers->GetAt(i)->GetDWord())->GetText();
    }
    return !name.IsEmpty();
}

bool GetMessageFirstReceiverID(HObject* message, uint32_t& userID)
{
    HVector* receivers = ReceiversForLoginUser(message);
    // A refusal returns before userID is written, so callers must check the result before using
    // it.
    if (!receivers)
        return false;
    // Without another existing receiver, a login user on the list gets their own id; anyone else
    // gets the first listed id, even though that user no longer exists.
    if (!FirstOtherReceiver(receivers, userID))
        userID = VectorHoldsId(receivers, LoginUserID()) ? LoginUserID() : receivers->GetAt(0)->GetDWord();
    return userID != 0;
}
