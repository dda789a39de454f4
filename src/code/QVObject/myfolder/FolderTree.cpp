// Folder tree steps (see FolderTree.h).
#include "QVObject/myfolder/FolderTree.h"

#include <set>

#include "QVObject/common/HFolder.h"
#include "QVObject/myfolder/MyFolderClasses.h"
#include "TXTools/process/HException.h"
#include "objects/model/HContainerList.h"
#include "objects/model/HIterator.h"
#include "objects/model/HRelationList.h"
#include "objects/model/HValues.h"
#include "objects/model/ObjectLookup.h"

namespace {

// These steps read and change a folder tree held as a two-way relation, "Folders" downwards and
// "Parent" upwards. Reading treats a missing child list as no children, while creating and linking
// throw on failure. CreateChildFolder puts the new folder in the owner's flat list and then has
// LinkToParent place it in the tree.
constexpr int kServerError = 101;
constexpr int kNotFound = 501;

HContainerList* ChildFolders(HObject* folder)
{
    HTarget* target = InterfaceOf<HTarget>(folder);
    return target ? dynamic_cast<HContainerList*>(target->GetRelation("Folders", RELATION_LIST, nullptr)) : nullptr;
}

}  // namespace

HFolder* ParentFolder(HFolder* folder)
{
    return dynamic_cast<HFolder*>(folder->GetRelation("Parent", RELATION_LIST_LINK, nullptr));
}

std::vector<uint32_t> ChildFolderIDs(HObject* folder)
{
    std::vector<uint32_t> ids;
    HContainerList* children = ChildFolders(folder);
    for (HIterator* it = children ? children->GetIterator() : nullptr; it && it->HasNext();) {
        if (HObject* child = it->GetNext())
            ids.push_back(child->GetID());
    }
    return ids;
}

void LinkToParent(HFolder* folder, HFolder* parent)
{
    // Called for its effect: the parent's "Folders" list, with "Parent" as its counterpart, is set
    // up before the child's link refers to it.
    GetRelationObject(parent, "Folders", RELATION_LIST, "Parent", HRelationList::kClassName);
    if (!folder->AddRelation("Parent", parent, "Folders", RELATION_LIST_LINK))
        HTHROW(HServerException, kServerError);
}

bool IsFolderInSubtree(HFolder* folder, uint32_t id)
{
    std::vector<HObject*> pending{folder};
    std::set<uint32_t> seen;
    while (!pending.empty()) {
        HObject* current = pending.back();
        pending.pop_back();
        if (current->GetID() == id)
            return true;
        // A folder met before is not expanded again. If 5 holds 7 and 7 holds 5, a search for 9
        // expands 5 and 7, drops the second 5 and returns false.
        if (!seen.insert(current->GetID()).second)
            continue;
        HContainerList* children = ChildFolders(current);
        for (HIterator* it = children ? children->GetIterator() : nullptr; it && it->HasNext();) {
            if (HObject* child = it->GetNext())
                pending.push_back(child);
        }
    }
    return false;
}

HFolder* CreateChildFolder(HContainerList* folders, HFolder* parent)
{
    auto* folder = dynamic_cast<HFolder*>(CreateObjectByClassName(HMyFolder::kClassName, folders));
    if (!folder || !folders->AddTail(folder))
        HTHROW(HServerException, kServerError);
    LinkToParent(folder, parent);
    return folder;
}

HValues* GetSubscribeSetOf(HObject* owner)
{
    if (auto* set = dynamic_cast<HValues*>(owner->GetObject("Subscribe")))
        return set;
    auto* set = dynamic_cast<HValues*>(GetChildObject(owner, "Subscribe", IFACE_VECTOR, HValues::kClassName));
    if (!set)
        HTHROW(HServerException, kNotFound);
    // The defaults go only into a newly made set; an existing one returns above, even when empty,
    // so an entry removed from it does not come back.
    HValue key;
    set->Add(key.SetString("inbox"));
    set->Add(key.SetString("sent"));
    return set;
}
