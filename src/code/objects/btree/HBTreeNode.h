// HBTreeNode<T>: one stored node of a B-tree over item type T: its level (0
// for a leaf) and up to 100 items in key order; in a leaf an item is an
// entry, in an inner node a separator carrying its child's id and smallest
// key. Nodes never merge or borrow: a node that fills up splits at item 50,
// an emptied child is dropped. Each node keeps its part of the tree's one
// cursor (an item position and, in an inner node, the child below it).
// Searches bisect an array of the item positions for the last item not
// above the key and walk towards the head from there, through equal keys
// last-added first.
#pragma once

#include <cstdint>
#include <memory>

#include "TXTools/process/HException.h"
#include "TXTools/collections/HListIndex.h"
#include "TXTools/values/HValue.h"
#include "objects/btree/HBTreeBase.h"
#include "objects/btree/HBTreeNodeBase.h"
#include "objects/store/HDatabaseBuffer.h"
#include "objects/model/HItems.h"

template <class T>
class HBTreeNode : public HBTreeNodeBase {
public:
    using Items = HPersistItems<T>;
    using Position = typename Items::Position;

    static constexpr int32_t kCapacity = 100;
    static constexpr int32_t kSplitAt = 50;
    // Answers of Insert.
    static constexpr int kInserted = 0;
    static constexpr int kBelongsBefore = 1;
    static constexpr int kFull = 2;

    explicit HBTreeNode(HDatabase* store) : HBTreeNodeBase(store) {}

    // Deletes the subtree: children first, each leaf entry handed to the
    // tree's OnDeleteEntry, then this node. A node no tree has loaded is
    // held by nobody, so it goes alone.
    void Delete() override;
    // Deletes the nodes of the subtree that load, entries left alone (see
    // HBTreeBase::ReleaseNodes).
    void DeleteNodesOnly();
    // Stored, and no item holds a loaded object or child, so a subtree is
    // only ever released from the leaves up.
    int IsStored() override;
    // Item count, the items, level.
    void Read(HDatabaseBuffer& stream) override;
    void Write(HDatabaseBuffer& stream) override;

    // The current entry, in or against the iteration order; the cursor moves
    // one entry on. HInvalidArgumentException when no entry is current.
    virtual T* Next(HBTreeNode** node) { return Advance(m_tree->IsReverse(), node); }
    virtual T* Prev(HBTreeNode** node) { return Advance(!m_tree->IsReverse(), node); }
    virtual T* Advance(bool backward, HBTreeNode** node);
    // Removes the entry (key, id) below this node; its object (loaded) goes
    // to object. 1 when it went.
    virtual int Remove(const HValue& key, uint32_t id, HPersist** object);
    // Unlinks and frees the leaf item at the position; its object goes to object.
    virtual void RemoveAt(T* item, Position position, HPersist** object);
    // The object a removal hands back for the leaf item: loaded from the
    // store unless a node class whose tree never acts on it says otherwise.
    virtual HPersist* RemovedObject(T* item) { return item->GetID() ? item->GetObject(GetStore()) : nullptr; }
    // The separator takes this node's id and pointer and the key of its
    // first item (a node that holds items).
    virtual void FillSeparator(T* separator);
    // A separator of this node takes the item's key when that is smaller.
    virtual void LowerSeparator(T* separator, T* item);
    // Hands every entry below this node to the target tree, which inserts it
    // anew; the leaves end empty without freeing the items.
    virtual void MoveAllTo(HBTreeBase<T>* target);
    virtual int CompareKey(T* item, const HValue& key) { return m_tree->CompareKey(item, key); }

    // The item (key, id) or, with anyID, the last added item with the key.
    T* Find(const HValue& key, uint32_t id, HBTreeNode** node, bool anyID);
    int Seek(const HValue& key, uint32_t id);
    // Whether an entry is current, moving on to later children as they run out.
    int Step(bool backward);
    T* CurrentItem();
    // kInserted, kBelongsBefore (the item comes before this node's first
    // item and atHead is not set) or kFull.
    int Insert(T* item, bool atHead);
    // A new node of this class and level holding the items from position 50 on.
    HBTreeNode* Split();
    // Direct placement: the cursor on the first or last item, no child below.
    void PlaceCursor(bool atLast)
    {
        m_cursor = atLast ? m_items.GetTailPosition() : m_items.GetHeadPosition();
        m_cursorChild = nullptr;
    }

    void SetTree(HBTreeBase<T>* tree) { m_tree = tree; }
    HBTreeBase<T>* GetTree() const { return m_tree; }
    int32_t GetLevel() const { return m_level; }
    void SetLevel(int32_t level) { m_level = level; }
    bool IsLeaf() const { return m_level == 0; }
    Items& GetItems() { return m_items; }
    T* GetFirstItem() const { return Items::ItemAt(m_items.GetHeadPosition()); }

protected:
    // The separator leads to this node from now on.
    void HoldBy(T* separator)
    {
        separator->Set(GetID(), this);
        HeldBySeparator();
    }
    // Refreshes or drops the child under the separator after a removal below
    // it; node classes with walks of their own (the calendar nodes) share it.
    void AfterChildRemoval(Position position, HBTreeNode* child);

private:
    static T* ItemAt(Position position) { return Items::ItemAt(position); }
    // The last position whose item `above` does not hold for; the items it
    // holds for are a tail of the list in a tree kept in order.
    template <class Above>
    Position LastNotAbove(Above above)
    {
        return m_index.LastNotAbove(m_items, [&](void* item) { return above(static_cast<T*>(item)); });
    }
    // The key lies below the item.
    auto AboveKey(const HValue& key)
    {
        return [this, &key](T* item) { return CompareKey(item, key) > 0; };
    }
    // The position a walk in the tree's iteration order takes after position.
    Position Following(Position position) const { return m_tree->IsReverse() ? position->pPrev : position->pNext; }
    int SeekBackward(const HValue& key, uint32_t id, bool empty);
    int SeekForward(const HValue& key, uint32_t id, bool empty);
    int InsertInLeaf(T* item, bool atHead);
    int InsertInner(T* item, bool atHead);
    // The full child under the separator at position splits; the item goes
    // into whichever half it belongs to.
    void SplitChild(Position position, HBTreeNode* child, T* item);
    // A new node of this node's class, bound and attached; null means failure at line.
    HBTreeNode* CreateSibling(int32_t level, int line);
    // Unloads the used-up child under the separator when nothing of it is
    // loaded or changed, telling the tree's views that its items go.
    void Deactivate(T* separator);

    HBTreeBase<T>* m_tree = nullptr;
    int32_t m_level = 0;
    Items m_items;
    HListIndex<Items> m_index;
    Position m_cursor = nullptr;
    HBTreeNode* m_cursorChild = nullptr;
};

template <class T>
void HBTreeNode<T>::Delete()
{
    if (!m_tree) {
        HPersist::Delete();
        return;
    }
    for (Position position = m_items.GetHeadPosition(); position; position = position->pNext) {
        if (IsLeaf())
            m_tree->OnDeleteEntry(ItemAt(position));
        else
            m_tree->LoadChild(ItemAt(position), this)->Delete();
    }
    HPersist::Delete();
}

template <class T>
void HBTreeNode<T>::DeleteNodesOnly()
{
    for (Position position = m_items.GetHeadPosition(); position && !IsLeaf(); position = position->pNext) {
        if (HBTreeNode* child = m_tree->TryLoadChild(ItemAt(position), this))
            child->DeleteNodesOnly();
    }
    HPersist::Delete();
}

template <class T>
int HBTreeNode<T>::IsStored()
{
    if (!HPersist::IsStored())
        return 0;
    for (Position position = m_items.GetHeadPosition(); position; position = position->pNext)
        if (ItemAt(position)->GetLoadedObject())
            return 0;
    return 1;
}

template <class T>
void HBTreeNode<T>::Read(HDatabaseBuffer& stream)
{
    m_items.Read(stream);
    m_level = stream.ReadInt();
}

template <class T>
void HBTreeNode<T>::Write(HDatabaseBuffer& stream)
{
    m_items.Write(stream);
    stream.WriteInt(m_level);
}

template <class T>
T* HBTreeNode<T>::Advance(bool backward, HBTreeNode** node)
{
    if (!IsLeaf()) {
        if (!m_cursor || !m_cursorChild)
            HTHROW(HInvalidArgumentException);
        return m_cursorChild->Advance(backward, node);
    }
    if (!m_cursor)
        HTHROW(HInvalidArgumentException);
    T* item = ItemAt(m_cursor);
    if (node)
        *node = this;
    m_cursor = backward ? m_cursor->pPrev : m_cursor->pNext;
    return item;
}

template <class T>
T* HBTreeNode<T>::CurrentItem()
{
    HBTreeNode* node = this;
    while (!node->IsLeaf()) {
        if (!node->m_cursor || !node->m_cursorChild)
            HTHROW(HInvalidArgumentException);
        node = node->m_cursorChild;
    }
    if (!node->m_cursor)
        HTHROW(HInvalidArgumentException);
    return ItemAt(node->m_cursor);
}

template <class T>
T* HBTreeNode<T>::Find(const HValue& key, uint32_t id, HBTreeNode** node, bool anyID)
{
    for (Position position = LastNotAbove(AboveKey(key)); position; position = position->pPrev) {
        T* item = ItemAt(position);
        const int order = CompareKey(item, key);
        if (order > 0)
            continue;
        if (IsLeaf()) {
            if (order < 0)
                return nullptr;
            if (anyID || item->GetID() == id) {
                if (node)
                    *node = this;
                return item;
            }
            continue;
        }
        if (T* found = m_tree->LoadChild(item, this)->Find(key, id, node, anyID))
            return found;
        // Equal keys may continue in an earlier child; a smaller separator
        // means the key is nowhere further back.
        if (order != 0)
            return nullptr;
    }
    return nullptr;
}

template <class T>
int HBTreeNode<T>::Seek(const HValue& key, uint32_t id)
{
    const bool empty = m_tree->EmptyKeyStarts() && key.IsEmpty();
    m_cursor = nullptr;
    m_cursorChild = nullptr;
    return m_tree->IsReverse() ? SeekBackward(key, id, empty) : SeekForward(key, id, empty);
}

template <class T>
int HBTreeNode<T>::SeekBackward(const HValue& key, uint32_t id, bool empty)
{
    // An inner node looks into its first child even when that lies above.
    Position start = empty ? m_items.GetTailPosition() : LastNotAbove(AboveKey(key));
    if (!start && !IsLeaf())
        start = m_items.GetHeadPosition();
    for (Position position = start; position; position = position->pPrev) {
        T* item = ItemAt(position);
        if (IsLeaf()) {
            const int order = empty ? -1 : CompareKey(item, key);
            if (order < 0 || (order == 0 && (id == 0 || id == item->GetID()))) {
                m_cursor = position;
                return 1;
            }
            continue;
        }
        if (!empty && position->pPrev && CompareKey(item, key) > 0)
            continue;
        HBTreeNode* child = m_tree->LoadChild(item, this);
        if (child->Seek(key, id)) {
            m_cursor = position;
            m_cursorChild = child;
            return 1;
        }
    }
    return 0;
}

template <class T>
int HBTreeNode<T>::SeekForward(const HValue& key, uint32_t id, bool empty)
{
    Position previous = nullptr;
    for (Position position = m_items.GetHeadPosition(); position; position = position->pNext) {
        T* item = ItemAt(position);
        if (IsLeaf()) {
            const int order = empty ? 1 : CompareKey(item, key);
            if (order > 0 || (order == 0 && (id == 0 || id == item->GetID()))) {
                m_cursor = position;
                return 1;
            }
            continue;
        }
        // The previous child can hold the start only when this separator
        // does not already lie below the key.
        if (previous && (empty || CompareKey(item, key) >= 0)) {
            HBTreeNode* child = m_tree->LoadChild(ItemAt(previous), this);
            if (child->Seek(key, id)) {
                m_cursor = previous;
                m_cursorChild = child;
                return 1;
            }
        }
        if (!position->pNext) {
            HBTreeNode* child = m_tree->LoadChild(item, this);
            if (child->Seek(key, id)) {
                m_cursor = position;
                m_cursorChild = child;
                return 1;
            }
        }
        previous = position;
    }
    return 0;
}

template <class T>
int HBTreeNode<T>::Step(bool backward)
{
    if (IsLeaf())
        return m_cursor != nullptr;
    while (m_cursor) {
        T* separator = ItemAt(m_cursor);
        if (!m_cursorChild) {
            HBTreeNode* child = m_tree->LoadChild(separator, this);
            child->PlaceCursor(backward);
            m_cursorChild = child;
        }
        if (m_cursorChild->Step(backward))
            return 1;
        if (m_tree->CanDeactivate())
            Deactivate(separator);
        m_cursor = backward ? m_cursor->pPrev : m_cursor->pNext;
        m_cursorChild = nullptr;
    }
    return 0;
}

template <class T>
void HBTreeNode<T>::Deactivate(T* separator)
{
    HBTreeNode* child = static_cast<HBTreeNode*>(separator->GetLoadedObject());
    if (!child || !child->IsStored())
        return;
    if (child->IsLeaf())
        for (Position position = child->m_items.GetHeadPosition(); position; position = position->pNext)
            m_tree->ForgetItem(ItemAt(position));
    if (child->Unload())
        separator->SetObject(nullptr);
}

template <class T>
int HBTreeNode<T>::Insert(T* item, bool atHead)
{
    return IsLeaf() ? InsertInLeaf(item, atHead) : InsertInner(item, atHead);
}

template <class T>
int HBTreeNode<T>::InsertInLeaf(T* item, bool atHead)
{
    // From the end, so that ascending arrivals find their place at once and
    // a new item follows every item with an equal key.
    Position after = LastNotAbove([&](T* existing) { return m_tree->CompareItems(item, existing) < 0; });
    while (after && m_tree->CompareItems(item, ItemAt(after)) < 0)
        after = after->pPrev;
    if (!after && !atHead)
        return kBelongsBefore;
    if (m_items.GetCount() >= kCapacity)
        return kFull;
    m_index.NoteInserted(m_items, after ? m_items.InsertAfter(after, item) : m_items.AddHead(item));
    SetModified();
    return kInserted;
}

template <class T>
int HBTreeNode<T>::InsertInner(T* item, bool atHead)
{
    // The first separator is always tried, even when it lies above.
    Position start = LastNotAbove([&](T* separator) { return m_tree->CompareItems(separator, item) > 0; });
    for (Position position = start ? start : m_items.GetHeadPosition(); position; position = position->pPrev) {
        T* separator = ItemAt(position);
        const bool first = position->pPrev == nullptr;
        if (m_tree->CompareItems(separator, item) > 0) {
            if (!first)
                continue;
            if (!atHead)
                return kBelongsBefore;
        }
        HBTreeNode* child = m_tree->LoadChild(separator, this);
        const int answer = child->Insert(item, first && atHead);
        if (answer == kInserted) {
            LowerSeparator(separator, item);
            return kInserted;
        }
        if (answer == kFull) {
            if (m_items.GetCount() >= kCapacity)
                return kFull;
            SplitChild(position, child, item);
            return kInserted;
        }
        // The separator lay below its child's first key: bring it up to
        // date and let an earlier child take the item.
        if (child->m_items.GetCount() > 0 && m_tree->CompareItems(separator, child->GetFirstItem()) < 0) {
            child->FillSeparator(separator);
            SetModified();
        }
    }
    if (!atHead || m_items.GetCount() > 0)
        return kBelongsBefore;
    // An inner root emptied by removals grows a new path at the first insertion.
    HBTreeNode* child = CreateSibling(m_level - 1, m_tree->GetFailureLines().emptyInnerChild);
    std::unique_ptr<T> separator(NewTreeItem<T>(m_tree->GetFailureLines().separatorItem));
    child->Insert(item, true);
    child->FillSeparator(separator.get());
    m_items.AddTail(separator.get());
    separator.release();
    SetModified();
    return kInserted;
}

template <class T>
void HBTreeNode<T>::SplitChild(Position position, HBTreeNode* child, T* item)
{
    HBTreeNode* upperHalf = child->Split();
    std::unique_ptr<T> made(NewTreeItem<T>(m_tree->GetFailureLines().separatorItem));
    T* separator = ItemAt(position);
    T* newSeparator = made.get();
    child->FillSeparator(separator);
    upperHalf->FillSeparator(newSeparator);
    m_items.InsertAfter(position, newSeparator);
    made.release();
    if (upperHalf->Insert(item, false) == kBelongsBefore) {
        child->Insert(item, true);
        LowerSeparator(separator, item);
    } else {
        LowerSeparator(newSeparator, item);
    }
    SetModified();
}

template <class T>
HBTreeNode<T>* HBTreeNode<T>::CreateSibling(int32_t level, int line)
{
    HBTreeNode* node = dynamic_cast<HBTreeNode*>(GetStore()->CreateObject(ClassName()));
    if (!node)
        ThrowTreeFailure(1, line);
    node->m_level = level;
    node->m_tree = m_tree;
    node->Attach();
    return node;
}

template <class T>
HBTreeNode<T>* HBTreeNode<T>::Split()
{
    HBTreeNode* upperHalf = CreateSibling(m_level, m_tree->GetFailureLines().splitNode);
    Position position = m_items.FindIndex(kSplitAt);
    while (position) {
        Position next = position->pNext;
        // A cursor on a moved item would point at a freed list node.
        if (m_cursor == position) {
            m_cursor = nullptr;
            m_cursorChild = nullptr;
        }
        upperHalf->m_items.AddTail(ItemAt(position));
        m_items.RemoveAt(position);
        position = next;
    }
    SetModified();
    return upperHalf;
}

template <class T>
int HBTreeNode<T>::Remove(const HValue& key, uint32_t id, HPersist** object)
{
    for (Position position = LastNotAbove(AboveKey(key)); position;) {
        Position previous = position->pPrev;
        T* item = ItemAt(position);
        const int order = CompareKey(item, key);
        if (order > 0) {
            position = previous;
            continue;
        }
        if (IsLeaf()) {
            if (order < 0)
                return 0;
            if (item->GetID() == id) {
                RemoveAt(item, position, object);
                return 1;
            }
            position = previous;
            continue;
        }
        HBTreeNode* child = m_tree->LoadChild(item, this);
        const int removed = child->Remove(key, id, object);
        AfterChildRemoval(position, child);
        if (removed)
            return 1;
        if (order != 0)
            return 0;
        position = previous;
    }
    return 0;
}

template <class T>
void HBTreeNode<T>::AfterChildRemoval(Position position, HBTreeNode* child)
{
    T* separator = ItemAt(position);
    if (child->m_items.GetCount() > 0) {
        if (m_tree->CompareItems(separator, child->GetFirstItem()) < 0) {
            child->FillSeparator(separator);
            SetModified();
        }
        return;
    }
    // A walk standing on the dropped child goes on with the next one.
    if (m_cursor == position) {
        m_cursor = Following(position);
        m_cursorChild = nullptr;
    }
    child->Delete();
    m_items.DeleteAt(position);
    m_index.NoteRemoved(m_items, position);
    SetModified();
}

template <class T>
void HBTreeNode<T>::RemoveAt(T* item, Position position, HPersist** object)
{
    HPersist* removed = RemovedObject(item);
    if (object)
        *object = removed;
    // A walk standing on the removed entry goes on with the next one.
    if (m_cursor == position)
        m_cursor = Following(position);
    m_tree->ForgetItem(item);
    m_items.DeleteAt(position);
    m_index.NoteRemoved(m_items, position);
    SetModified();
}

template <class T>
void HBTreeNode<T>::FillSeparator(T* separator)
{
    HoldBy(separator);
    separator->CopyKey(*GetFirstItem());
}

template <class T>
void HBTreeNode<T>::LowerSeparator(T* separator, T* item)
{
    if (m_tree->CompareItems(item, separator) < 0) {
        separator->CopyKey(*item);
        SetModified();
    }
}

template <class T>
void HBTreeNode<T>::MoveAllTo(HBTreeBase<T>* target)
{
    for (Position position = m_items.GetHeadPosition(); position; position = position->pNext) {
        T* item = ItemAt(position);
        if (!IsLeaf()) {
            m_tree->LoadChild(item, this)->MoveAllTo(target);
            continue;
        }
        target->NormalizeItemKey(item);
        target->InsertItem(item);
    }
    if (IsLeaf()) {
        // The items belong to the new tree now.
        m_items.HPtrList::RemoveAll();
        m_cursor = nullptr;
    }
}
