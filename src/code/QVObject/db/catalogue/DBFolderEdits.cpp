// Folder edits (see DBFolderEdits.h).
#include "QVObject/db/catalogue/DBFolderEdits.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <vector>

#include "QVObject/common/FormPost.h"
#include "QVObject/db/access/DBAccessChecks.h"
#include "QVObject/db/access/DBAccessEdits.h"
#include "QVObject/db/access/HDBAccess.h"
#include "QVObject/db/catalogue/DBCommandLineJob.h"
#include "QVObject/db/catalogue/DBLifecycle.h"
#include "QVObject/db/catalogue/DBNames.h"
#include "QVObject/db/catalogue/DBNavigation.h"
#include "QVObject/db/catalogue/DBOpenFolders.h"
#include "QVObject/db/catalogue/HDBFolder.h"
#include "QVObject/db/records/DBStamps.h"
#include "QVObject/db/search/DBCollectionWalk.h"
#include "TXTools/process/HException.h"
#include "objects/model/HCollection.h"
#include "objects/model/HRecord.h"
#include "objects/model/HVector.h"
#include "objects/model/InputParsing.h"
#include "objects/model/ObjectLookup.h"
#include "objects/shell/HGeneralSystem.h"

namespace {

// Adds, changes, moves and deletes catalogue folders, hands access rights down the tree and keeps
// track of which folders are shown open. New folders go into one flat list below the database
// root; the tree itself is made by the relations "Parent" and "Folders", which LinkToParent ties.
// A folder's access is a copy, not a reference, so a change to it is carried down by walking the
// branch. The open folders live in the vector from GetOpenFolderList, or in a cookie when that
// answers null; the functions that take a list therefore accept null, and load the cookie before
// they use it.
constexpr int kNotEmpty = 10103;
constexpr int kNameUsed = 13701;
constexpr int kFolderDenied = 13790;
constexpr int kTargetDenied = 13791;
constexpr int kFolderCreationDenied = 13793;
constexpr int kWrongClass = 502;

// Two checks in this order: the folder's own access (13790), then the user's general right to
// create folders (13793). Changing and deleting go through here too, so they also need the
// creation right. A command line job skips both.
void RequireFolderWrite(HDBFolder* folder)
{
    if (IsCommandLineJob())
        return;
    if (FolderRefusesActingUser(folder))
        HTHROW(HQVException, kFolderDenied);
    if (!CanCreateFolder())
        HTHROW(HQVException, kFolderCreationDenied);
}

// The answer is a copy of the list, which callers can walk while they change the folders in it.
std::vector<HDBFolder*> SubFolderList(HDBFolder* folder)
{
    std::vector<HDBFolder*> below;
    EveryCollectionMember(folder->GetRelation("Folders"), [&](HObject* child) {
        if (auto* sub = dynamic_cast<HDBFolder*>(child))
            below.push_back(sub);
    });
    return below;
}

HDBFolder* ParentOf(HDBFolder* folder)
{
    return dynamic_cast<HDBFolder*>(folder->GetRelation("Parent"));
}

void SetMemo(HDBFolder* folder, const char* memo, const char* memoHtml)
{
    folder->SetProperty("Memo", memo ? memo : "");
    // An absent HTML form removes the stored one, which would otherwise stay beside a plain memo
    // it no longer matches.
    if (memoHtml)
        folder->SetProperty("MemoHtml", memoHtml);
    else
        folder->RemoveProperty("MemoHtml");
}

void LinkToParent(HDBFolder* folder, HDBFolder* parent)
{
    GetRelationObject(parent, "Folders", RELATION_LIST, "Parent", "Relation");
    if (!folder->AddRelation("Parent", parent, "Folders", RELATION_LIST_LINK))
        HTHROW(HServerException, kWrongClass);
}

} // namespace

// A folder without an access object refuses nobody. With one, it refuses when the access is not
// valid or denies kAll.
bool FolderRefusesActingUser(HDBFolder* folder)
{
    auto* access = dynamic_cast<HDBBaseAccess*>(folder->HTarget::GetObject("Access"));
    return access && (!access->IsValid() || access->IsDenied(HDBBaseAccess::kAll));
}

HDBFolder* AddDBFolder(uint32_t parentID, const char* name, const char* memo, const char* memoHtml)
{
    HDBFolder* parent = parentID == 0 ? GetRootFolder() : GetDBFolder(parentID);
    // The right, the encoding and the name are all checked before the folder is created, so a
    // refusal leaves no half-made folder in the list.
    RequireFolderWrite(parent);
    const char* text = name ? name : "";
    CheckUTF8Input(text);
    IsNameUsed(parent, text, kNameUsed, 0);
    auto* folders = InterfaceOf<HCollection>(GetChildObject(GetDBRoot(), "Folders", IFACE_COLLECTION, "List"));
    auto* folder = dynamic_cast<HDBFolder*>(CreateObjectByClassName(HDBFolder::kClassName, GetDBRoot()));
    if (!folders || !folder || !folders->AddTail(folder))
        HTHROW(HServerException, kWrongClass);
    folder->SetProperty("Name", text);
    SetMemo(folder, memo, memoHtml);
    LinkToParent(folder, parent);
    // The new folder starts with a copy of its parent's access; when the parent has none, it gets
    // none either.
    if (auto* access = dynamic_cast<HDBBaseAccess*>(parent->HTarget::GetObject("Access")))
        CopyAccessTree(folder, access);
    return folder;
}

// The folder itself counts as part of its tree. With folder 9 below folder 4, asking for 9 or for
// 4 in the tree of 4 gives true, which is how a move into the folder's own branch is recognised.
bool IsInFolderTree(uint32_t id, HDBFolder* folder)
{
    if (!folder)
        return false;
    if (folder->GetID() == id)
        return true;
    for (HDBFolder* sub : SubFolderList(folder))
        if (IsInFolderTree(id, sub))
            return true;
    return false;
}

// False means that nothing was changed: the folder has no parent, is already there, or would land
// in its own branch and be cut off from the root. Only the target's access is checked here; the
// right to the moved folder is the caller's business, as in ModifyDBFolder.
bool MoveDBFolder(HDBFolder* folder, uint32_t newParentID)
{
    HDBFolder* parent = ParentOf(folder);
    if (!parent || parent->GetID() == newParentID || IsInFolderTree(newParentID, folder))
        return false;
    HDBFolder* target = GetDBFolder(newParentID);
    if (!IsCommandLineJob() && FolderRefusesActingUser(target))
        HTHROW(HQVException, kTargetDenied);
    const char* name = folder->HTarget::GetProperty("Name")->GetText();
    IsNameUsed(target, name ? name : "", kNameUsed, folder->GetID());
    // The whole moved branch takes over the target's access and loses its own. A target without
    // access strips the branch of it.
    if (auto* access = dynamic_cast<HDBBaseAccess*>(target->HTarget::GetObject("Access")))
        CopyAccessTree(folder, access);
    else
        RemoveAccessTree(folder);
    folder->RemoveRelation("Parent");
    LinkToParent(folder, target);
    return true;
}

void ModifyDBFolder(uint32_t folderID, uint32_t newParentID, const char* name, const char* memo,
                  const char* memoHtml)
{
    HDBFolder* root = GetRootFolder();
    // Both 0 and the root's own id mean the root folder, of which only the memo is changed; the
    // name and the new parent are then ignored.
    HDBFolder* folder = folderID == 0 || folderID == root->GetID() ? root : GetDBFolder(folderID);
    RequireFolderWrite(folder);
    if (folder != root) {
        const char* text = name ? name : "";
        CheckUTF8Input(text);
        const char* old = folder->HTarget::GetProperty("Name")->GetText();
        // The name is checked before anything changes.
        if (newParentID == ParentOf(folder)->GetID() || IsInFolderTree(newParentID, folder))
            IsNameUsed(ParentOf(folder), text, kNameUsed, folder->GetID());
        // The name is set before the move because MoveDBFolder reads it back from the folder for
        // its own check.
        if (std::strcmp(old ? old : "", text) != 0)
            folder->SetProperty("Name", text);
        // After a move the folders above the new place are opened, so that the folder can be seen
        // there.
        if (MoveDBFolder(folder, newParentID))
            OpenAncestors(GetOpenFolderList(), folder);
    }
    SetMemo(folder, memo, memoHtml);
}

void DeleteDBFolder(uint32_t folderID)
{
    HDBFolder* folder = GetDBFolder(folderID);
    RequireFolderWrite(folder);
    // Databases marked as deleted do not count, so a folder that holds nothing else can be
    // removed.
    bool holds = !SubFolderList(folder).empty();
    EveryCollectionMember(folder->GetRelation("Databases"), [&](HObject* database) {
        holds = holds || !IsDeleted(database);
    });
    if (holds)
        HTHROW(HServerException, kNotEmpty);
    InterfaceOf<HCollection>(GetDBRoot()->GetObject("Folders"))->Remove(folder);
}

// Null, for a user who is not logged in or has no "Personal" object, tells the functions below to
// use the cookie.
HVector* GetOpenFolderList()
{
    HObject* personal = GetGeneralSystem()->IsLoggedIn() ? GetGeneralSystem()->GetObject("Personal") : nullptr;
    if (!personal)
        return nullptr;
    HObject* db = GetChildObject(personal, "DB", IFACE_TARGET, "Object");
    return InterfaceOf<HVector>(GetChildObject(db, "OpenFolders", IFACE_VECTOR, "Items"));
}

void AddOpenFolder(HVector* list, uint32_t folderID)
{
    const HValue id = HValue().SetInt(static_cast<int32_t>(folderID));
    if (!list) {
        LoadOpenFolderCookie();
        if (!IsFolderOpenInCookie(folderID))
            AddOpenFolderToCookie(folderID);
        return;
    }
    if (!list->Contains(id))
        list->Add(id);
}

// The folder itself is not opened, only those above it, up to and including the root.
void OpenAncestors(HVector* list, HDBFolder* folder)
{
    for (HDBFolder* up = ParentOf(folder); up; up = ParentOf(up))
        AddOpenFolder(list, up->GetID());
}

void ClearOpenFolders(HVector* list)
{
    if (list) {
        list->RemoveAll();
        return;
    }
    LoadOpenFolderCookie();
    ClearOpenFolderCookie();
}

bool IsFolderVisible(HVector* list, HObject* object)
{
    auto* folder = dynamic_cast<HDBFolder*>(object);
    if (!folder || folder->GetID() == 0)
        return false;
    if (!list)
        LoadOpenFolderCookie();
    // The root is not asked, since the loop ends at a folder that has no parent. In the chain
    // root, 2, 5, 9, folder 9 is visible when 5 and 2 are open, and folder 2 always is.
    for (HDBFolder* up = ParentOf(folder); up && ParentOf(up); up = ParentOf(up)) {
        const bool open = list ? list->Contains(HValue().SetInt(static_cast<int32_t>(up->GetID())))
                               : IsFolderOpenInCookie(up->GetID());
        if (!open)
            return false;
    }
    return true;
}

// Answers what to show after the closing. The folder is closed first, so the visibility test below
// already sees the new state: closing 5 while next is 9, a folder below it, gives 5, while a next
// that is still visible is kept. The text "t" is passed through untested.
HValue CloseFolder(HVector* list, uint32_t folderID, const HValue& next)
{
    if (list) {
        list->RemoveEqual(HValue().SetInt(static_cast<int32_t>(folderID)));
    } else {
        LoadOpenFolderCookie();
        RemoveOpenFolderFromCookie(folderID);
    }
    const char* text = next.GetTag() == HValue::kString ? next.GetText() : nullptr;
    if (text && std::strcmp(text, "t") == 0)
        return next;
    auto* folders = InterfaceOf<HCollection>(GetDBRoot()->GetObject("Folders"));
    const uint32_t nextID = next.GetDWord();
    HObject* shown = folders && nextID != 0 && folders->ContainsID(nextID) ? folders->GetByID(nextID) : nullptr;
    if (shown && IsFolderVisible(list, shown))
        return next;
    return HValue().SetInt(static_cast<int32_t>(folderID));
}

void OpenAllFolders(HVector* list)
{
    ClearOpenFolders(list);
    std::vector<HDBFolder*> pending{GetRootFolder()};
    std::vector<uint32_t> seen;
    while (!pending.empty()) {
        // The end of the vector is taken first, which is why subfolders are appended in reverse: 2
        // and 3 go in as 3, 2 and come out as 2, 3.
        HDBFolder* folder = pending.back();
        pending.pop_back();
        // A damaged tree that loops is walked once.
        if (std::find(seen.begin(), seen.end(), folder->GetID()) != seen.end())
            continue;
        seen.push_back(folder->GetID());
        const std::vector<HDBFolder*> below = SubFolderList(folder);
        // A refused folder is not opened, but its subfolders are still visited. A folder without
        // subfolders gets "IsOpen" but no place in the list.
        if (!FolderRefusesActingUser(folder)) {
            folder->SetProperty("IsOpen", HValue().SetInt(1));
            if (!below.empty())
                AddOpenFolder(list, folder->GetID());
        }
        // Depth first, in list order.
        pending.insert(pending.end(), below.rbegin(), below.rend());
    }
}

void SetDBFolderAccess(HDBFolder* folder, const HProperties& parameters)
{
    RequireFolderWrite(folder);
    RequireFormPost();
    HDBAccess* access = GetOrCreateAccess(folder);
    ReplaceCheckedAccess(access, parameters);
    // The folder's own access must be complete before this loop, because the branches below copy
    // from it.
    for (HDBFolder* sub : SubFolderList(folder))
        CopyAccessTree(sub, access);
}

void CopyAccessTree(HDBFolder* folder, HDBBaseAccess* source)
{
    HDBAccess* access = GetOrCreateAccess(folder);
    // When the folder already owns the source, copying is skipped: RemoveAllValues would empty the
    // source before it could be read.
    if (access != source) {
        access->RemoveAllValues();
        for (const char* name : {"All", "User", "Guest"})
            access->SetProperty(name, *source->HTarget::GetProperty(name));
        // The single entries are copied only from a source that is current; otherwise just the
        // three general properties are taken over.
        if (source->IsCurrent()) {
            const auto& entries = source->GetValueList();
            for (auto position = entries.GetHeadPosition(); position; position = position->pNext) {
                const HValueItem* entry = HRecord::ValueList::ItemAt(position);
                access->HRecord::SetValue(entry->GetNumber(), entry->GetValue());
            }
        }
        TouchMTime(access);
        // What the access object computed from its former values no longer holds after the copy
        // and has to be dropped.
        access->ForgetComputedState();
    }
    for (HDBFolder* sub : SubFolderList(folder))
        CopyAccessTree(sub, access);
}

void RemoveAccessTree(HDBFolder* folder)
{
    if (folder->HTarget::GetObject("Access"))
        folder->RemoveObject("Access");
    for (HDBFolder* sub : SubFolderList(folder))
        RemoveAccessTree(sub);
}

// Null counts as length 0 and fails. "fff" and "A0B1C2" pass, while "#fff" fails because it has
// four characters.
bool IsValidColor(const char* text)
{
    const size_t length = text ? std::strlen(text) : 0;
    if (length != 3 && length != 6)
        return false;
    for (size_t i = 0; i < length; ++i)
        if (!std::isxdigit(static_cast<unsigned char>(text[i])))
            return false;
    return true;
}
