// The cabinet's folder tree (see HCabinetLogic.h): making, naming, moving and
// deleting folders, finding and repairing loops of parent links, and the
// group folders. Every rights check runs before the first change, so a
// refused request leaves the tree as it was.
#include <string>
#include <set>
#include <vector>

#include "QVObject/cabinet/CabinetClasses.h"
#include "QVObject/cabinet/HCabinetLogic.h"
#include "QVObject/common/FormPost.h"
#include "QVObject/common/LoginUserID.h"
#include "QVObject/myfolder/FolderTree.h"
#include "TXTools/process/HException.h"
#include "TXTools/strings/TextChecks.h"
#include "objects/access/HAccess.h"
#include "objects/model/HCollection.h"
#include "objects/shell/HGeneralSystem.h"
#include "objects/model/HIterator.h"
#include "objects/model/HMap.h"
#include "objects/model/HTarget.h"
#include "objects/model/HValues.h"
#include "objects/model/InputParsing.h"
#include "objects/model/ObjectLookup.h"

namespace {

// Keeps a tree that is stored as parent links and the rights that follow from a folder's place in
// it. Requests come in as folder IDs, are resolved to loaded folders, checked, and then written as
// properties, links and log entries. Changes of place go through Relink, so that resolved rights
// never outlast the old link. CheckHierarchy and CheckHierarchyToRoot only report loops;
// RepairHierarchy cuts them by hanging folders below a chosen target. An empty stored name marks
// the root and the group folders, which is why naming is guarded throughout.
constexpr int kServerError = 101;
constexpr const char* kRootFolderName = "（ルートフォルダ）";

// A new parent link changes the top-level folder, and so the rights, of the
// folder's whole subtree.
void Relink(HSharedFolder* folder, HSharedFolder* parent)
{
    // The link is set first and the resolved rights are dropped after it, so nothing worked out
    // from the old place survives the call.
    LinkToParent(folder, parent);
    HSharedFolder::ForgetResolvedAccess();
}

HSharedFolder* SharedParent(HSharedFolder* folder)
{
    return dynamic_cast<HSharedFolder*>(ParentFolder(folder));
}

// Answers a copy of the list, because RepairFolderLoops relinks children while it goes through
// them, and that changes the stored relation.
std::vector<HSharedFolder*> ChildFolders(HObject* folder)
{
    std::vector<HSharedFolder*> children;
    auto* target = InterfaceOf<HTarget>(folder);
    auto* list = target ? InterfaceOf<HCollection>(target->GetRelation("Folders", RELATION_LIST, nullptr)) : nullptr;
    for (HIterator* it = list ? list->GetIterator() : nullptr; it && it->HasNext();) {
        if (auto* child = dynamic_cast<HSharedFolder*>(it->GetNext()))
            children.push_back(child);
    }
    return children;
}

// Every folder of "Cabinet"/"Folders" outside the hidden area.
std::vector<HSharedFolder*> SharedFolders(HCollection* folders)
{
    // Also a copy: RepairHierarchy and RepairUnnamedFolders relink folders while they walk the
    // result.
    std::vector<HSharedFolder*> shared;
    for (HIterator* it = folders->GetIterator(); it->HasNext();) {
        auto* folder = dynamic_cast<HSharedFolder*>(it->GetNext());
        if (folder && !HCabinetLogic::IsHiddenFolder(folder))
            shared.push_back(folder);
    }
    return shared;
}

bool IsSystemUser(uint32_t id)
{
    auto* users = InterfaceOf<HCollection>(GetGeneralSystem()->GetObject("Users"));
    return users && id != 0 && users->GetByID(id) != nullptr;
}

// The parent's subscribers that are still users, as the new folder's own.
void InheritSubscribers(HSharedFolder* folder, HSharedFolder* parent)
{
    // Leaving early when the parent has no subscribers keeps the new folder from getting an empty
    // "Subscribes" object.
    auto* parentSubscribes = dynamic_cast<HValues*>(parent->GetObject("Subscribes"));
    if (!parentSubscribes || parentSubscribes->IsEmpty())
        return;
    auto* subscribes = dynamic_cast<HValues*>(GetChildObject(folder, "Subscribes", IFACE_VECTOR, HValues::kClassName));
    for (HVectorIterator* it = parentSubscribes->GetIterator(); it->HasNext();) {
        const HValue* id = it->GetNext();
        if (IsSystemUser(id->GetDWord()))
            subscribes->Add(*id);
    }
}

// Only the root, the hidden root and the group folders go without a name;
// a shared folder without one would be taken for them (DeleteAll keeps it
// while it deletes its parent).
void CheckName(const char* name)
{
    CheckNotBlank(name);
    CheckUTF8Input(name ? name : "");
}

// Null and empty text count as equal; otherwise the comparison is exact, so a change of case is a
// rename.
bool IsSameText(const HValue* stored, const char* text)
{
    const char* old = stored->GetString();
    return std::string(old ? old : "") == std::string(text ? text : "");
}

// Relates the folder to the target as its parent, unless that would make the
// target its own parent; true when the link changed.
bool MoveBelow(HSharedFolder* folder, HSharedFolder* target)
{
    // Only the direct link is looked at. The false for a folder already in place matters to
    // RepairFolderLoops, which starts its child list over after each true.
    if (folder == target || ParentFolder(folder) == target)
        return false;
    Relink(folder, target);
    return true;
}

// The walk of RepairHierarchy below one folder: children met on the path are
// not entered again, so a loop that the walk does not cut cannot hold it.
bool RepairFolderLoops(HSharedFolder* target, uint32_t parentID, HSharedFolder* folder, std::set<uint32_t>& path)
{
    // True when a link below or at this folder changed. Example: folder 1 has parent 2 and folder
    // 2 has parent 1. Started at 1, parentID is 2 and path is {1}; child 2 matches parentID and
    // moves below the target, folder 1 stays below 2, and the loop is open.
    bool changed = false;
    if (ParentFolder(folder) == folder)
        changed = MoveBelow(folder, target);
    // Children already handled in this call. A move restarts the loop with a fresh child list, and
    // this set keeps the restarts finite, since a child is handled once at most.
    std::set<uint32_t> passed;
    for (bool restart = true; restart;) {
        restart = false;
        for (HSharedFolder* child : ChildFolders(folder)) {
            if (passed.count(child->GetID()) || path.count(child->GetID()))
                continue;
            bool moved = false;
            // A child that is also the starting folder's parent closes a loop through the start,
            // so this is the link to cut.
            if (child->GetID() == parentID) {
                moved = MoveBelow(child, target);
            } else {
                // The path holds the folders from the start down to the current one. Taking the
                // child off again afterwards keeps it from blocking other branches.
                path.insert(child->GetID());
                moved = RepairFolderLoops(target, parentID, child, path);
                path.erase(child->GetID());
            }
            passed.insert(child->GetID());
            // The copied child list may be out of date once something below was relinked, so it is
            // read again.
            if (moved) {
                changed = restart = true;
                break;
            }
        }
    }
    return changed;
}

std::string TextOf(HObject* object, const char* name)
{
    const char* text = object->GetProperty(name)->GetString();
    return text ? text : "";
}

// The shared folders without a name that only the root, the hidden root
// and the group folders may have.
std::vector<HSharedFolder*> FoldersWithoutName(HCollection* folders, HObject* root, HObject* hiddenRoot)
{
    std::vector<HSharedFolder*> found;
    for (HSharedFolder* folder : SharedFolders(folders)) {
        // HTarget::GetProperty reads the stored value and passes by the computed ones of
        // HSharedFolder. A nonzero "GID" is a group folder, which rightly has no name of its own.
        if (folder != root && folder != hiddenRoot && folder->HTarget::GetProperty("GID")->GetDWord() == 0 &&
            IsBlank(TextOf(folder, "Name").c_str()))
            found.push_back(folder);
    }
    return found;
}

// From the folder's log: the last name it had, and who made it.
void ReadFolderHistory(HSharedFolder* folder, std::string& name, uint32_t& creatorID)
{
    // The last name that is not blank wins, but the first "Create" entry with a user ID fixes the
    // creator. Entries "Create", "Plan", 7 and then "Rename", "Plans", 9 give "Plans" and 7.
    // Without a logged name the caller's default stays.
    auto* logs = InterfaceOf<HCollection>(folder->GetObject("Logs"));
    for (HIterator* it = logs ? logs->GetIterator() : nullptr; it && it->HasNext();) {
        HObject* entry = it->GetNext();
        if (!entry)
            continue;
        const std::string logged = TextOf(entry, "FolderName");
        if (!IsBlank(logged.c_str()))
            name = logged;
        if (creatorID == 0 && TextOf(entry, "Command") == "Create")
            creatorID = entry->GetProperty("UID")->GetDWord();
    }
}

// Empties the folder's own rights and gives full access to one user. When that user is 0 or gone,
// the rights object stays but is empty, so nobody is entered in it.
void GiveOnlyTo(HSharedFolder* folder, uint32_t userID)
{
    auto* access = dynamic_cast<HAccess*>(GetChildObject(folder, "Access", IFACE_TARGET, HAccess::kClassName));
    if (!access)
        HTHROW(HServerException, kServerError);
    access->RemoveAllValues();
    access->RemoveAllProperties();
    if (IsSystemUser(userID))
        access->SetValue(userID, HValue().SetInt(HAccess::kFull));
}

}  // namespace

// The name is checked before either property is written, so a refused name leaves the memo alone
// too.
void HCabinetLogic::SetFolderNameMemo(HSharedFolder* folder, const char* name, const char* memo)
{
    CheckName(name);
    folder->SetProperty("Name", name ? name : "");
    folder->SetProperty("Memo", memo ? memo : "");
}

uint32_t HCabinetLogic::CreateFolder(const char* name, const char* memo, uint32_t parentID, bool skipCheck)
{
    HSharedFolder* parent = GetFolder(parentID);
    // GetOrCreateHiddenFolder skips this check, since nobody holds rights in the hidden area until
    // they are set there.
    if (!skipCheck)
        CheckFolderFullAccess(parent);
    // SetFolderNameMemo checks the name again, but by then the folder is already in the set; a
    // refusal at that point would leave a nameless folder behind.
    CheckName(name);
    auto* folder = dynamic_cast<HSharedFolder*>(CreateObjectByClassName(HSharedFolder::kClassName, GetRoot()));
    if (!folder || !GetFoldersSet()->Add(folder))
        HTHROW(HServerException, kServerError);
    SetFolderNameMemo(folder, name, memo);
    Relink(folder, parent);
    if (parentID != 0 && parent != GetRootFolder())
        InheritSubscribers(folder, parent);
    AddFolderLog(folder, "Create", nullptr);
    return folder->GetID();
}

int HCabinetLogic::ModifyFolder(uint32_t folderID, const char* name, const char* memo, uint32_t newParentID)
{
    HSharedFolder* folder = GetFolder(folderID);
    if (IsUnnamedFolder(folder))
        return 0;
    HSharedFolder* parent = SharedParent(folder);
    HSharedFolder* target = newParentID != 0 ? GetFolder(newParentID) : nullptr;
    // Without a new parent, or with the present one, this is only a change of name and memo:
    // folder 5 below 3 with newParentID 3 does not move.
    const bool moves = target && parent && target != parent;
    // Hanging a folder below one of its own descendants would close a loop, so this is answered
    // before anything is written.
    if (moves && IsInSubtree(newParentID, folder))
        return 0;
    CheckFolderFullAccess(folder);
    if (moves)
        CheckFolderFullAccess(target);
    CheckName(name);
    // Must be worked out before SetFolderNameMemo overwrites the old name; afterwards both texts
    // would be the same and no rename would be logged.
    const bool renamed = !IsSameText(folder->GetProperty("Name"), name);
    SetFolderNameMemo(folder, name, memo);
    if (renamed)
        AddFolderLog(folder, "Rename", nullptr);
    if (!target)
        return 1;
    if (!parent)
        return 0;
    if (moves)
        Relink(folder, target);
    return 1;
}

int HCabinetLogic::ModifyFolderName(uint32_t folderID, const char* name)
{
    HSharedFolder* folder = GetFolder(folderID);
    // The empty stored name is what marks these folders, so giving them one would turn them into
    // ordinary folders for IsUnnamedFolder.
    if (IsUnnamedFolder(folder))
        return 0;
    CheckFolderFullAccess(folder);
    SetFolderNameMemo(folder, name, "");
    AddFolderLog(folder, "Rename", nullptr);
    return 1;
}

// Works for unnamed folders as well, because the memo plays no part in telling them apart.
int HCabinetLogic::ModifyFolderMemo(uint32_t folderID, const char* memo)
{
    HSharedFolder* folder = GetFolder(folderID);
    CheckFolderFullAccess(folder);
    folder->SetProperty("Memo", memo ? memo : "");
    return 1;
}

int HCabinetLogic::DeleteFolder(uint32_t folderID)
{
    HSharedFolder* folder = GetFolder(folderID);
    CheckFolderFullAccess(folder);
    RequireFormPost();
    // The root and a folder with content are answered with 0 rather than an exception, and nothing
    // is removed.
    if (folder == GetRootFolder() || !IsFolderEmpty(folder))
        return 0;
    return GetFoldersSet()->RemoveByID(folder->GetID());
}

// Reads the stored name: GetProperty("Name") of a group folder would give the group's name and
// hide that its own is empty. Null counts as unnamed.
bool HCabinetLogic::IsUnnamedFolder(HSharedFolder* folder)
{
    return !folder || folder->HTarget::GetProperty("Name")->IsEmpty();
}

bool HCabinetLogic::IsUnnamedFolderID(uint32_t folderID)
{
    return folderID == 0 || IsUnnamedFolder(GetFolder(folderID));
}

bool HCabinetLogic::IsInSubtree(uint32_t folderID, HSharedFolder* folder)
{
    return folder && IsFolderInSubtree(folder, folderID);
}

// 1 means a loop was found. With 1 above 2 and 2 above 1, child 2 of folder 1 has 1 in its
// subtree. The search starts from every shared folder, not from the root, because folders in a
// loop have their parents inside it and cannot be reached from above.
int HCabinetLogic::CheckHierarchy()
{
    RequireLoginUser();
    for (HSharedFolder* folder : SharedFolders(GetFoldersSet())) {
        if (ParentFolder(folder) == folder)
            return 1;
        for (HSharedFolder* child : ChildFolders(folder)) {
            if (IsInSubtree(folder->GetID(), child))
                return 1;
        }
    }
    return 0;
}

// Climbs the parent links; true means a loop, false that the climb ended. For 3 below 2, 2 below 1
// and 1 below 2, walked is {3, 2, 1} when parent 2 turns up again. The set also makes the climb
// end.
bool HCabinetLogic::CheckHierarchyToRoot(HSharedFolder* folder)
{
    std::set<uint32_t> walked;
    for (HSharedFolder* current = folder; current;) {
        walked.insert(current->GetID());
        HFolder* parent = ParentFolder(current);
        if (!parent)
            return false;
        if (parent == current || walked.count(parent->GetID()))
            return true;
        current = dynamic_cast<HSharedFolder*>(parent);
    }
    return false;
}

int HCabinetLogic::RepairHierarchy(uint32_t targetID)
{
    HSharedFolder* target = GetFolder(targetID);
    CheckFolderFullAccess(target);
    HCollection* folders = InterfaceOf<HCollection>(GetRoot()->GetObject("Folders"));
    if (!folders)
        return 0;
    for (HSharedFolder* folder : SharedFolders(folders)) {
        // Read anew for each folder, since an earlier round may have moved it. A folder without
        // parent passes its own ID, which is already on the path, so no child is taken for its
        // parent.
        HFolder* parent = ParentFolder(folder);
        const uint32_t parentID = parent ? parent->GetID() : folder->GetID();
        std::set<uint32_t> path{folder->GetID()};
        RepairFolderLoops(target, parentID, folder, path);
    }
    return 1;
}

int HCabinetLogic::RepairUnnamedFolders()
{
    HTarget* cabinet = GetRoot();
    // The two roots are taken from their relations as they are; when one is null, the comparison
    // simply leaves out no folder.
    HObject* hiddenRoot = cabinet->GetRelation("HiddenRoot", RELATION_PEER, nullptr);
    const std::vector<HSharedFolder*> folders =
        FoldersWithoutName(GetFoldersSet(), cabinet->GetRelation("Root", RELATION_PEER, nullptr), hiddenRoot);
    if (folders.empty())
        return 0;
    HSharedFolder* root = GetRootFolder();
    for (HSharedFolder* folder : folders) {
        std::string name = kUntitledFolderName;
        uint32_t creatorID = 0;
        ReadFolderHistory(folder, name, creatorID);
        folder->SetProperty("Name", name.c_str());
        // Rights are written before Relink, so its call to ForgetResolvedAccess covers both the
        // new rights and the new place.
        GiveOnlyTo(folder, creatorID);
        Relink(folder, root);
    }
    return static_cast<int>(folders.size());
}

int HCabinetLogic::GetFileFolderName(uint32_t fileID, HBasicString<>& text)
{
    // Cleared first, so each answer of 0 leaves an empty text and not the caller's old one.
    text = "";
    RequireLoginUser();
    HTarget* file = FindFile(fileID);
    HSharedFolder* folder = file ? GetFileFolder(file) : nullptr;
    if (!folder || !IsFileReadable(file))
        return 0;
    const uint32_t groupID = folder->HTarget::GetProperty("GID")->GetDWord();
    if (groupID != 0) {
        auto* groups = InterfaceOf<HCollection>(GetGeneralSystem()->GetObject("Groups"));
        HObject* group = groups ? groups->GetByID(groupID) : nullptr;
        if (!group)
            return 0;
        text = group->GetProperty("Name")->GetString();
        return 1;
    }
    // The root has no stored name, so a fixed label is shown for it.
    text = folder == GetRootFolder() ? kRootFolderName : folder->GetProperty("Name")->GetString();
    return 1;
}

// An existing group always has its folder available. A deleted one has it only while it is listed
// in "DeleteGroups" and its folder still holds something; an ID in neither list is refused.
bool HCabinetLogic::IsAvailableGroupFolder(uint32_t groupID)
{
    if (groupID == 0)
        return false;
    HGeneralSystem* system = GetGeneralSystem();
    auto* groups = InterfaceOf<HCollection>(system->GetObject("Groups"));
    if (groups && groups->GetByID(groupID))
        return true;
    // Only read: a question must not leave an empty list in the settings.
    HObject* config = system->GetObject("Config");
    auto* deleted = config ? InterfaceOf<HCollection>(config->GetObject("DeleteGroups")) : nullptr;
    if (!deleted || !deleted->GetByID(groupID))
        return false;
    HObject* relation = GetRoot()->GetRelation("Groups", RELATION_MAP, nullptr);
    HMap* folders = InterfaceOf<HMap>(relation);
    HValue key;
    key.SetInt(static_cast<int32_t>(groupID));
    auto* folder = dynamic_cast<HSharedFolder*>(folders ? folders->Lookup(key) : nullptr);
    return folder && !IsFolderEmpty(folder);
}
