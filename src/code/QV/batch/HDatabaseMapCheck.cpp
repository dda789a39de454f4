// The map check of a loader walk: every B-tree map class the stores hold is
// walked node by node with one walker over its node class, which loads each
// child and each entry's object, fails on anything that does not load and on
// an object indexed twice, and unloads again what it loaded, so that a walk
// over a whole store does not keep the store in memory.
#include "QV/batch/HDatabaseLoader.h"

#include <algorithm>
#include <vector>

#include "QVObject/address/HAddressStringRelation.h"
#include "QVObject/db/index/DBCompositeIndex.h"
#include "QVObject/db/index/DBIndexMap.h"
#include "QVObject/schedule/HSharedCalendarMap.h"
#include "objects/btree/HDWordMap.h"
#include "objects/btree/HDateMap.h"
#include "objects/btree/HStringMap.h"
#include "objects/btree/HTimeStampMap.h"
#include "objects/calendar/HBannerMap.h"
#include "objects/calendar/HBannerNode.h"
#include "objects/calendar/HRegularMap.h"
#include "objects/calendar/HRegularNode.h"
#include "objects/calendar/HSpotMap.h"
#include "objects/calendar/HSpotNode.h"
#include "objects/store/HDatabase.h"

namespace {

// Unloads an object this check read from its record; the item that named
// it forgets it once it is gone.
void UnloadLoaded(HCollectionItem& item, HPersist* object)
{
    if (object->Unload())
        item.SetObject(nullptr);
}

template <class Node, class T>
bool CheckNodes(HBTreeBase<T>& tree, Node* node, std::vector<uint32_t>& ids)
{
    HDatabase* store = tree.GetTreeStore();
    for (auto position = node->GetItems().GetHeadPosition(); position; position = position->pNext) {
        T* item = Node::Items::ItemAt(position);
        if (!node->IsLeaf()) {
            const bool heldBefore = item->GetLoadedObject() != nullptr;
            Node* child = dynamic_cast<Node*>(tree.TryLoadChild(item, node));
            if (!child)
                return false;
            bool sound = true;
            try {
                if (child->GetItems().GetHeadPosition())
                    sound = CheckNodes(tree, child, ids);
            } catch (...) {
                if (!heldBefore)
                    UnloadLoaded(*item, child);
                throw;
            }
            if (!heldBefore)
                UnloadLoaded(*item, child);
            if (!sound)
                return false;
            continue;
        }
        const bool heldBefore = item->GetLoadedObject() != nullptr;
        bool readNow = false;
        HPersist* object = item->GetObject(store, readNow);
        if (!object)
            return false;
        if (readNow)
            UnloadLoaded(*item, object);
        else if (!heldBefore)
            item->ForgetObject();
        if (std::find(ids.begin(), ids.end(), item->GetID()) != ids.end())
            return false;
        ids.push_back(item->GetID());
    }
    return true;
}

// The tree from its root; a tree without a root passes. A root the tree did
// not hold yet is loaded here and unloaded again afterwards.
template <class Node, class T>
int CheckTree(HBTreeBase<T>& tree)
{
    if (tree.GetRootID() == 0)
        return 1;
    std::vector<uint32_t> ids;
    if (tree.GetRoot()) {
        Node* root = dynamic_cast<Node*>(tree.GetRoot());
        return root && CheckNodes(tree, root, ids) ? 1 : 0;
    }
    int loadedNow = 0;
    HPersist* object = tree.GetTreeStore()->LoadObject(tree.GetRootID(), &loadedNow, nullptr);
    Node* root = dynamic_cast<Node*>(object);
    if (!root || !root->TakeAsRoot(tree.GetTreeObject()->GetID())) {
        if (object && loadedNow)
            object->Unload();
        return 0;
    }
    root->SetTree(&tree);
    bool sound = false;
    try {
        sound = CheckNodes(tree, root, ids);
    } catch (...) {
        if (loadedNow)
            root->Unload();
        throw;
    }
    if (loadedNow)
        root->Unload();
    return sound ? 1 : 0;
}

} // namespace

int HDatabaseLoader::CheckMap(HPersist* object)
{
    if (auto* map = dynamic_cast<HTimeStampMap*>(object))
        return CheckTree<HTimeStampNode>(*map);
    if (auto* map = dynamic_cast<HDateMap*>(object))
        return CheckTree<HDateNode>(*map);
    if (auto* map = dynamic_cast<HDWordMap*>(object))
        return CheckTree<HDWordNode>(*map);
    if (auto* map = dynamic_cast<HStringMap*>(object))
        return CheckTree<HStringNode>(*map);
    if (auto* map = dynamic_cast<HSpotMap*>(object))
        return CheckTree<HSpotNode>(*map);
    if (auto* map = dynamic_cast<HRegularMap*>(object))
        return CheckTree<HRegularNode>(*map);
    if (auto* map = dynamic_cast<HBannerMap*>(object))
        return CheckTree<HBannerNode>(*map);
    if (auto* map = dynamic_cast<HDBIndexMap*>(object))
        return CheckTree<HDBIndexNode>(*map);
    if (auto* map = dynamic_cast<HDBCompositeIndexMap*>(object))
        return CheckTree<HDBCompositeIndexNode>(*map);
    if (auto* map = dynamic_cast<HAddressStringRelation*>(object))
        return CheckTree<HAddressNode>(*map);
    if (auto* map = dynamic_cast<HSharedCalendarMap*>(object))
        return CheckMap(&map->GetSpotMap()) && CheckMap(&map->GetRegularMap()) ? 1 : 0;
    return 1;
}

int HDatabaseLoader::CheckMapObject(HDatabase& store, uint32_t objectId)
{
    m_errorText.Empty();
    HPersist* object = nullptr;
    bool loadedNow = false;
    try {
        int now = 0;
        object = store.LoadObject(objectId, &now, nullptr);
        if (!object) {
            m_errorText.Format("Cannot load object, OID=%lu", static_cast<unsigned long>(objectId));
            return 0;
        }
        loadedNow = now != 0;
        const int sound = CheckMap(object);
        if (loadedNow && object->Unload())
            object = nullptr;
        if (!sound)
            m_errorText.Format("Damaged map, OID=%lu", static_cast<unsigned long>(objectId));
        return sound;
    } catch (...) {
        TextOfCurrentException(m_errorText);
        if (object && loadedNow)
            object->Unload();
        return 0;
    }
}
