// HBTreeNodeBase: what every B-tree node shares whatever its item type: it
// is recognisable as a node, so that an item naming one as an indexed or
// child object is refused, and it knows who holds it while it is loaded (a
// tree as its root, or one separator), so that a damaged record naming it a
// second time, from its own tree or another, is reported rather than making
// two holders of one node or a cycle.
#pragma once

#include <cstdint>

#include "objects/model/HPersist.h"

class HBTreeNodeBase : public HPersist {
public:
    explicit HBTreeNodeBase(HDatabase* store) : HPersist(store) {}

    bool IsTreeNode() const final { return true; }

    // Whether the tree whose object has the id may hold the node as its
    // root: a node nobody holds yet, or the root of that same tree (loaded
    // again after the tree object was; a tree without id yet says nothing).
    // Taking it makes the tree its holder.
    bool TakeAsRoot(uint32_t treeObjectID)
    {
        if (m_holder == Holder::Separator || (m_holder == Holder::Root && m_rootOf != 0 && m_rootOf != treeObjectID))
            return false;
        m_holder = Holder::Root;
        m_rootOf = treeObjectID;
        return true;
    }
    // Whether a separator that did not hold the node yet may take it: only
    // a node nobody holds.
    bool TakeAsChild()
    {
        if (m_holder != Holder::None)
            return false;
        m_holder = Holder::Separator;
        return true;
    }

protected:
    // The node now hangs below a separator (a split half, a grown root).
    void HeldBySeparator() { m_holder = Holder::Separator; }

private:
    enum class Holder : uint8_t { None, Root, Separator };
    Holder m_holder = Holder::None;
    uint32_t m_rootOf = 0;
};
