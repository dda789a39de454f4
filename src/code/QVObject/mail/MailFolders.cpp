// The mail folder tree (see MailFolders.h).
#include "QVObject/mail/MailFolders.h"


#include "QVObject/common/HFolder.h"
#include "QVObject/mail/MailAccess.h"
#include "QVObject/mail/MailElements.h"
#include "QVObject/mail/MailSettings.h"
#include "QVObject/mail/PersonalMailObject.h"
#include "QVObject/myfolder/FolderTree.h"
#include "QVObject/myfolder/MyFolderClasses.h"
#include "QVObject/myfolder/MyFolderElements.h"
#include "QVObject/myfolder/MyFolderLookups.h"
#include "QVObject/myfolder/MyFolderServices.h"
#include "TXTools/process/HException.h"
#include "TXTools/strings/NoCaseText.h"
#include "objects/model/InputParsing.h"
#include "objects/model/HContainerList.h"
#include "objects/model/HIterator.h"
#include "objects/btree/HTimeStampMap.h"
#include "objects/model/HValues.h"
#include "objects/model/ObjectLookup.h"
#include "objects/model/SharedValues.h"

namespace {

constexpr int kServerError = 101;
constexpr int kNotFound = 501;

// The relation names under which the mail object holds its special folders, and at the same time
// the texts that ResolveMailFolder accepts for them.
const char* const kSpecialNames[] = {"Inbox", "Sent", "Unsent", "Trash", "Root"};

const char* Text(const char* text)
{
    return text ? text : "";
}

// The login check comes first, so a guest is refused before the personal object is fetched.
HObject* MailObject()
{
    RequireMailLogin();
    return GetPersonalMailObject();
}

HTarget* MailTarget()
{
    auto* target = InterfaceOf<HTarget>(MailObject());
    if (!target)
        HTHROW(HServerException, kNotFound);
    return target;
}

// key names the link back from an entry to its owner: the "Folder" given for "Elements" is the
// link GetMailElementFolder follows from a mail to its folder. A relation that is absent or no
// time stamp map ends in 501, so callers need no null check.
HTimeStampMap* MapRelation(HObject* owner, const char* name, const char* key)
{
    auto* map = dynamic_cast<HTimeStampMap*>(
        GetRelationObject(owner, name, RELATION_MAP, key, HMyFolderRelation::kClassName));
    if (!map)
        HTHROW(HServerException, kNotFound);
    return map;
}

// The key of the folder in the subscribe set; empty for Trash and the root.
HValue SubscribeKey(HFolder* folder)
{
    HValue key;
    if (!folder || IsMailTrashFolderObject(folder) || IsMailRootFolder(folder))
        return key;
    if (!IsSpecialMailFolder(folder))
        return key.SetInt(static_cast<int32_t>(folder->GetID()));
    // Special folders are kept under their lower-case name instead of their id, in the spelling
    // SetMailSubscribeSet writes: for "Inbox", 'I' - 'A' + 'a' gives 'i', hence "inbox".
    for (const char* name : {"Inbox", "Sent", "Unsent"}) {
        if (FindSpecialMailFolder(name) == folder) {
            std::string lower(name);
            lower[0] = static_cast<char>(lower[0] - 'A' + 'a');
            return key.SetString(lower.c_str());
        }
    }
    return key;
}

// An empty key counts as not subscribed, so null, Trash and the root answer false without the set
// being read.
bool IsSubscribed(HFolder* folder)
{
    const HValue key = SubscribeKey(folder);
    return !key.IsEmpty() && GetMailSubscribeSet()->Contains(key);
}

// Null for an empty folder, 501 for an unknown one. "CanIterate" is on just while the first entry
// is fetched, and the early return for an empty map leaves it untouched.
HObject* FirstMail(uint32_t folderID)
{
    HTimeStampMap* elements = GetMailFolderElements(GetMailFolder(folderID));
    if (elements->GetEntryCount() == 0)
        return nullptr;
    elements->SetProperty("CanIterate", GetTrueValue());
    HIterator* it = elements->Iterate();
    HObject* first = it && it->HasNext() ? it->GetNext() : nullptr;
    elements->SetProperty("CanIterate", GetFalseValue());
    return first;
}

// Both subfolders and mails count; a folder holding nothing but an empty subfolder is not empty.
bool IsEmptyFolder(HFolder* folder)
{
    return ChildFolderIDs(folder).empty() && GetMailFolderElements(folder)->GetEntryCount() == 0;
}

}  // namespace

HContainerList* GetMailFolderList()
{
    auto* list = dynamic_cast<HContainerList*>(
        GetChildObject(MailObject(), "Folders", IFACE_COLLECTION, HContainerList::kClassName));
    if (!list)
        HTHROW(HServerException, kNotFound);
    return list;
}

// Looks only and never creates, so the tests for Trash and the root can use it without side
// effects; null while the folder has not been made.
HFolder* FindSpecialMailFolder(const char* name)
{
    return dynamic_cast<HFolder*>(MailTarget()->GetRelation(name, RELATION_PEER, nullptr));
}

// A new special folder gets no "Name", which is what IsSpecialMailFolder recognises it by, and no
// parent. It joins the folder list, where FindMailFolder finds it by id, and then the relation by
// which later calls find it here. If either step fails, 101 is thrown.
HFolder* GetSpecialMailFolder(const char* name)
{
    if (HFolder* folder = FindSpecialMailFolder(name))
        return folder;
    HContainerList* folders = GetMailFolderList();
    auto* folder = dynamic_cast<HFolder*>(CreateObjectByClassName(HMyFolder::kClassName, folders));
    if (!folder || !folders->AddTail(folder) || !MailTarget()->AddRelation(name, folder, "MailTop", RELATION_PEER))
        HTHROW(HServerException, kServerError);
    return folder;
}

HFolder* GetMailInboxFolder() { return GetSpecialMailFolder("Inbox"); }
HFolder* GetMailSentFolder() { return GetSpecialMailFolder("Sent"); }
HFolder* GetMailUnsentFolder() { return GetSpecialMailFolder("Unsent"); }
HFolder* GetMailTrashFolder() { return GetSpecialMailFolder("Trash"); }
HFolder* GetMailRootFolder() { return GetSpecialMailFolder("Root"); }

// Id 0 gives null at once, without a login check or a look at the list.
HFolder* FindMailFolder(uint32_t folderID)
{
    return folderID ? dynamic_cast<HFolder*>(GetMailFolderList()->GetByID(folderID)) : nullptr;
}

HFolder* GetMailFolder(uint32_t folderID)
{
    HFolder* folder = FindMailFolder(folderID);
    if (!folder)
        HTHROW(HServerException, kNotFound);
    return folder;
}

// The empty "Name" is the mark of a special folder. Storing a name on one would turn it into an
// ordinary folder that can be moved and deleted.
bool IsSpecialMailFolder(HObject* folder)
{
    return folder && folder->GetProperty("Name")->IsEmpty();
}

// 0 counts as special, so that deletion refuses it like the fixed folders; an unknown id throws
// 501.
bool IsSpecialMailFolderId(uint32_t folderID)
{
    return folderID == 0 || IsSpecialMailFolder(GetMailFolder(folderID));
}

bool IsMailTrashFolderObject(HObject* folder)
{
    return folder && folder == FindSpecialMailFolder("Trash");
}

bool IsMailTrashFolder(uint32_t folderID)
{
    HFolder* trash = FindSpecialMailFolder("Trash");
    return folderID && trash && trash->GetID() == folderID;
}

bool IsMailRootFolder(HObject* folder)
{
    return folder && folder == FindSpecialMailFolder("Root");
}

bool IsMailRootFolderId(uint32_t folderID)
{
    HFolder* root = FindSpecialMailFolder("Root");
    return folderID && root && root->GetID() == folderID;
}

// True when folderID lies in the subtree of folder; note that the helper takes the two in the
// opposite order.
bool IsInMailFolderTree(uint32_t folderID, HFolder* folder)
{
    return IsFolderInSubtree(folder, folderID);
}

HTimeStampMap* GetMailFolderElements(HObject* folder) { return MapRelation(folder, "Elements", "Folder"); }
HTimeStampMap* GetMailFolderWhatsNew(HObject* folder) { return MapRelation(folder, "WhatsNew", "WFolder"); }
// The looking counterpart of GetMailFolderWhatsNew: an unknown folder or a missing map gives null
// instead of an exception.
HTimeStampMap* FindMailFolderWhatsNew(uint32_t folderID)
{
    auto* target = InterfaceOf<HTarget>(FindMailFolder(folderID));
    return target ? dynamic_cast<HTimeStampMap*>(target->GetRelation("WhatsNew", RELATION_MAP, nullptr)) : nullptr;
}
HTimeStampMap* GetMailFolderFlagged(HObject* folder) { return MapRelation(folder, "FlaggedMails", "FFolder"); }
// Makes the Trash folder when it does not exist yet.
HTimeStampMap* GetMailTrashDeletes() { return MapRelation(GetMailTrashFolder(), "Deletes", "DFolder"); }

HObject* FindMailFolderSizeIndex(HObject* folder)
{
    auto* target = InterfaceOf<HTarget>(folder);
    return target ? target->GetRelation("SizeIndex", RELATION_MAP, nullptr) : nullptr;
}

HFolder* GetMailElementFolder(HObject* element)
{
    auto* target = InterfaceOf<HTarget>(element);
    return target ? dynamic_cast<HFolder*>(target->GetRelation("Folder", RELATION_MAP_LINK, nullptr)) : nullptr;
}

// 0 stands for an unknown mail as well as for one that lies in no folder.
uint32_t GetMailElementFolderId(uint32_t elementID)
{
    HFolder* folder = GetMailElementFolder(FindMailElement(elementID));
    return folder ? folder->GetID() : 0;
}

void SetMailFolderNameMemo(HFolder* folder, const char* name, const char* memo)
{
    CheckUTF8Input(name);
    folder->SetProperty("Name", Text(name));
    folder->SetProperty("Memo", Text(memo));
}

uint32_t AddMailFolder(const char* name, const char* memo, uint32_t parentID)
{
    // Checked before the folder is created, so a malformed name leaves no nameless folder behind.
    CheckUTF8Input(name);
    HFolder* parent = parentID ? GetMailFolder(parentID) : GetMailRootFolder();
    HFolder* folder = CreateChildFolder(GetMailFolderList(), parent);
    // The name has to be stored before subscribing: while it is empty, SubscribeKey takes the
    // folder for a special one, finds no key and nothing is subscribed.
    SetMailFolderNameMemo(folder, name, memo);
    SetMailFolderSubscribe(folder, true, false);
    StampMyFolderVersion(folder);
    StampMyFolderVersion(parent);
    return folder->GetID();
}

bool ModifyMailFolder(uint32_t folderID, const char* name, const char* memo, uint32_t parentID)
{
    HFolder* folder = GetMailFolder(folderID);
    // A special folder takes just the memo. The name and parent passed in are ignored, and the
    // answer is still true.
    if (IsSpecialMailFolder(folder)) {
        StampMyFolderVersion(folder);
        folder->SetProperty("Memo", Text(memo));
        return true;
    }
    SetMailFolderNameMemo(folder, name, memo);
    StampMyFolderVersion(folder);
    return MoveMailFolder(folderID, parentID);
}

// True also when nothing has to change: parentID 0 means "stay", as does the present parent. False
// for a special folder, one without a parent, or a target inside the folder's own subtree.
bool MoveMailFolder(uint32_t folderID, uint32_t parentID)
{
    HFolder* folder = GetMailFolder(folderID);
    if (IsSpecialMailFolder(folder))
        return false;
    if (parentID == 0)
        return true;
    HFolder* current = ParentFolder(folder);
    if (!current)
        return false;
    if (current->GetID() == parentID)
        return true;
    // Prevents a cycle: with folder 8 below folder 5, moving 5 under 8 would cut both off from the
    // root.
    if (IsInMailFolderTree(parentID, folder))
        return false;
    // Looked up before the old link is removed, so an unknown parent throws while the folder still
    // hangs in its old place.
    HFolder* parent = GetMailFolder(parentID);
    if (!folder->RemoveRelation("Parent"))
        HTHROW(HServerException, kServerError);
    LinkToParent(folder, parent);
    StampMyFolderVersion(current);
    StampMyFolderVersion(parent);
    return true;
}

// One object for the whole process, so the nested calls of EmptyMailFolder and DeleteMailFolder
// measure against the same limit.
HRemovalDeadline& GetMailFolderDeadline()
{
    static HRemovalDeadline deadline;
    return deadline;
}

// False means a mail or subfolder could not be removed. Running out of time answers true with
// *timedOut set, so a caller passing timedOut must test it before taking the folder as empty.
// Without timedOut there is no time limit.
bool EmptyMailFolder(uint32_t folderID, bool withSubfolders, bool keepSubfolders, bool* timedOut)
{
    HRemovalDeadline& deadline = GetMailFolderDeadline();
    deadline.HasPassed();
    if (withSubfolders) {
        // Works on ids, since folder pointers may not outlive a commit in a nested call.
        // Subfolders go first, which matters for Trash: mails of a folder below it are moved into
        // Trash itself and then deleted by the loop further down.
        for (uint32_t child : ChildFolderIDs(GetMailFolder(folderID))) {
            const bool done = keepSubfolders ? EmptyMailFolder(child, true, true, timedOut)
                                             : DeleteMailFolder(child, timedOut);
            if (!done)
                return false;
            if (timedOut && *timedOut)
                return true;
        }
    }
    HMyFolderServices& services = GetMyFolderServices();
    if (!services.AreRemovalStoresOpen())
        HTHROW(HServerException, kServerError);
    // Mails are deleted for good in Trash itself or when no trash is used; otherwise they move to
    // Trash. Either way the mail has to leave this folder, since the loop takes the first one
    // again and ends when none is left.
    const bool purge = IsMailTrashFolder(folderID) || !IsMailTrashUsed();
    for (int sinceCommit = 0;;) {
        // Looked up again each time: a commit may have reloaded the objects.
        HObject* first = FirstMail(folderID);
        if (!first)
            return true;
        // Tested after the check for an empty folder, so a folder whose last mail went just in
        // time is reported as finished, not as timed out.
        if (timedOut && deadline.HasPassed()) {
            *timedOut = true;
            return true;
        }
        const uint32_t elementID = first->GetID();
        if (purge) {
            // A refused deletion would hand back the same mail for ever.
            if (!DeleteMailElement(GetMailElementMap(), elementID))
                return false;
        } else {
            MoveMailToTrash(elementID);
        }
        // Commits after every kRemovalPortion mails of this folder. A smaller remainder is not
        // committed here, and nested calls count for themselves.
        if (++sinceCommit == kRemovalPortion) {
            services.CommitRemovalPortion();
            sinceCommit = 0;
        }
    }
}

// Removes the folder with its subfolders and mails. As in EmptyMailFolder, true with *timedOut set
// means the folder still exists and the deletion has to be called again.
bool DeleteMailFolder(uint32_t folderID, bool* timedOut)
{
    if (IsSpecialMailFolderId(folderID))
        return false;
    if (!EmptyMailFolder(folderID, true, false, timedOut))
        return false;
    if (timedOut && *timedOut)
        return true;
    // Fetched only now, because commits during the emptying may have reloaded the objects.
    HFolder* folder = GetMailFolder(folderID);
    if (!IsEmptyFolder(folder))
        return false;
    // The parent and the subscribe key are both read from the folder, so these two steps come
    // before its removal from the list.
    StampMyFolderVersion(ParentFolder(folder));
    SetMailFolderSubscribe(folder, false, false);
    return GetMailFolderList()->Remove(folder) != 0;
}

// With nothing inside, the deletion has no mails to go through and needs no time limit.
bool RemoveEmptyMailFolder(uint32_t folderID)
{
    if (IsSpecialMailFolderId(folderID) || !IsEmptyFolder(GetMailFolder(folderID)))
        return false;
    return DeleteMailFolder(folderID, nullptr);
}

// A nonzero integer is returned as it is, without checking that the folder exists. Empty or 0
// means the Inbox. Text is compared with the special names regardless of case, so "TRASH" gives
// the id of Trash, made if missing; the text "12" matches no name and gives 0, or 501 when strict.
uint32_t ResolveMailFolder(const HValue& value, bool strict)
{
    if (value.GetTag() == HValue::kInteger && value.GetInt() != 0)
        return value.GetDWord();
    if (value.IsEmpty() || value.GetTag() == HValue::kInteger)
        return GetMailInboxFolder()->GetID();
    const char* text = value.GetText();
    for (const char* name : kSpecialNames) {
        if (text && *text && CompareNoCase(text, name, -1, -1) == 0)
            return GetSpecialMailFolder(name)->GetID();
    }
    if (strict)
        HTHROW(HServerException, kNotFound);
    return 0;
}

HFolder* ResolveMailFolderObject(const HValue& value)
{
    // Here the id is looked up, so an unknown number throws 501, while an unknown name gives null.
    if (value.GetTag() == HValue::kInteger && value.GetInt() != 0)
        return GetMailFolder(value.GetDWord());
    const uint32_t id = ResolveMailFolder(value, false);
    return id ? GetMailFolder(id) : nullptr;
}

HValues* GetMailSubscribeSet()
{
    return GetSubscribeSetOf(MailObject());
}

void SetMailFolderSubscribe(HFolder* folder, bool on, bool withSubfolders)
{
    // No key means nothing to store, so Trash and the root return here, and their subfolders stay
    // as they are even with withSubfolders.
    const HValue key = SubscribeKey(folder);
    if (key.IsEmpty())
        return;
    HValues* set = GetMailSubscribeSet();
    // Tested first so that a key is not added a second time.
    if (on && !set->Contains(key))
        set->Add(key);
    else if (!on)
        set->RemoveEqual(key);
    if (!withSubfolders || IsSpecialMailFolder(folder))
        return;
    for (uint32_t child : ChildFolderIDs(folder))
        SetMailFolderSubscribe(FindMailFolder(child), on, true);
}

// Replaces the whole set. Walking the three known names rather than the input drops unknown keys
// and repeats: "sent", "sent", "foo" leaves one "sent". Keys must be in lower case to match.
void SetMailSubscribeSet(const std::vector<std::string>& specialKeys, const std::vector<uint32_t>& folderIDs)
{
    HValues* set = GetMailSubscribeSet();
    set->RemoveAll();
    HValue value;
    for (const char* special : {"inbox", "sent", "unsent"}) {
        for (const std::string& key : specialKeys) {
            if (key == special) {
                set->Add(value.SetString(special));
                break;
            }
        }
    }
    for (uint32_t id : folderIDs)
        set->Add(value.SetInt(static_cast<int32_t>(id)));
}

bool IsMailFolderSubscribed(uint32_t folderID)
{
    return IsSubscribed(FindMailFolder(folderID));
}

// A mail without a folder counts as not subscribed.
bool IsMailElementSubscribed(HObject* element)
{
    return IsSubscribed(GetMailElementFolder(element));
}

bool IsMailElementSubscribed(uint32_t elementID)
{
    return IsMailElementSubscribed(FindMailElement(elementID));
}

// Null is ignored, so the result of GetMailElementFolder can be passed on unchecked.
void IncrementMailUnreadCount(HFolder* folder)
{
    if (folder)
        folder->IncrementUnreadCount();
}

void DecrementMailUnreadCount(HFolder* folder)
{
    if (folder)
        folder->DecrementUnreadCount();
}
