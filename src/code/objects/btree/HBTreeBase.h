// HBTreeBase<T>: what every B-tree over item type T shares, whether the tree
// is a map or a large record: the stored entry count and root id, the flags
// that steer walks, the one cursor walk (seek, step, take) and the
// operations on the whole tree (root loading, insertion with growth at the
// top, finding, removing). Nodes reach their tree only through this part, so
// the key order and the failure lines are the tree's, never the node's.
#pragma once

#include <cstdint>
#include <memory>

#include "TXTools/collections/HPtrList.h"
#include "TXTools/values/HValue.h"
#include "TXTools/strings/ZeroTerminatedText.h"
#include "objects/btree/HBTreeFailure.h"
#include "objects/store/HDatabase.h"
#include "objects/model/HPersist.h"

template <class T>
class HBTreeNode;

// True when name is the script name, ASCII case ignored. Most names asked
// for differ from the one tested in their first letter, which tells them
// apart without the call.
inline bool IsPropertyName(const char* name, const char* property)
{
    const auto first = static_cast<unsigned char>(name ? *name : '\0');
    if (FoldAsciiCase(first) != FoldAsciiCase(static_cast<unsigned char>(property ? *property : '\0')))
        return false;
    return StrICmp(name, property) == 0;
}

// A view that holds entry items of a tree (a page of entries): told when an
// item it may hold is freed, when all are, and when the tree itself goes,
// so that it never reaches into freed memory.
template <class T>
class HBTreeView {
public:
    virtual void ForgetItem(T* item) = 0;
    virtual void ForgetAllItems() = 0;
    virtual void ForgetTree() = 0;

protected:
    ~HBTreeView() = default;
};

template <class T>
class HBTreeBase {
public:
    using Node = HBTreeNode<T>;

    // The stored object the tree belongs to (the map or the large record).
    virtual HPersist* GetTreeObject() = 0;
    // Nonzero when the value's tag is one the tree takes as a key.
    virtual int IsValidKey(const HValue&) { return 1; }
    // +1 when the item's key is greater than the key, 0 when equal, -1 when
    // smaller; the same for item a against item b.
    virtual int CompareKey(T* item, const HValue& key) = 0;
    virtual int CompareItems(T* a, T* b) = 0;
    // Brings a key to its canonical form in place.
    virtual void NormalizeKey(HValue&) {}
    virtual void SetItemKey(T* item, const HValue& key) = 0;
    // The item's key taken out as a value, normalised and set back.
    virtual void NormalizeItemKey(T* item)
    {
        HValue key;
        item->GetKeyValue(key);
        NormalizeKey(key);
        SetItemKey(item, key);
    }
    // A new, unattached node of the tree's node class; null when the store
    // cannot make one.
    virtual Node* CreateNode() = 0;
    // Called for every entry of a leaf that is being deleted.
    virtual void OnDeleteEntry(T*) {}
    // A new node of the registered class (null when the store cannot make
    // one or the class is no node of this tree).
    Node* CreateNamedNode(const char* className)
    {
        return dynamic_cast<Node*>(GetTreeStore()->CreateObject(className));
    }

    // 0 without a root (root id 0, or the root does not load); else the root
    // is loaded once and bound to this tree, 1.
    int LoadRoot();
    Node* GetRoot() const { return m_root; }
    // Puts a prepared item into the tree, making the first root or a new
    // root above a full one. An item is linked into a node as the last step,
    // so on a failure it is still the caller's.
    void InsertItem(T* item);
    // Places the cursor: forward on the first entry whose key is greater, or
    // equal with a matching id (any id for id 0); reverse on the first,
    // walking down, whose key is smaller or equal with a matching id. An
    // empty key starts at the first entry in iteration order. 0 when no
    // entry qualifies or there is no root.
    int Seek(const HValue& key, uint32_t id);
    // Whether an entry is current for a walk against the iteration order.
    int HasPrev();
    // The entry (key, id) or, for FindKey, the last added entry with the
    // key, with its leaf; null for an invalid key or without a root.
    T* FindEntry(const HValue& key, uint32_t id, Node** node);
    T* FindKey(const HValue& key, Node** node);

    // The iterator walk: whether an entry is current (while iterating, only
    // entries whose objects load count, and only with can-iterate set) and
    // the entry it takes.
    int HasNextEntry();
    T* NextEntry();
    // Starts an iteration at the first entry in iteration order.
    void StartIteration();

    // "Reverse", "CanIterate" and "CanDeactivate" set their flag (1 for a
    // nonzero integer form, else 0): 1. Any other name: 0.
    int SetFlagProperty(const char* name, const HValue& value);

    int IsReverse() const { return m_reverse; }
    void SetReverse(int flag) { m_reverse = flag ? 1 : 0; }
    int CanDeactivate() const { return m_canDeactivate; }
    void SetCanDeactivate(int flag) { m_canDeactivate = flag ? 1 : 0; }
    int CanIterate() const { return m_canIterate; }
    void SetCanIterate(int flag) { m_canIterate = flag ? 1 : 0; }
    int IsIterating() const { return m_iterating; }
    int EmptyKeyStarts() const { return m_emptyKeyStarts; }
    void SetEmptyKeyStarts(int flag) { m_emptyKeyStarts = flag ? 1 : 0; }
    int32_t GetEntryCount() const { return m_count; }
    uint32_t GetRootID() const { return m_rootID; }

    // Moves whenever the entries change, so that what a view computed from
    // them can tell that it is out of date.
    uint32_t GetChangeStamp() const { return m_changeStamp; }
    // Views holding entry items are told before such an item is freed.
    void AddView(HBTreeView<T>* view) { m_views.AddTail(view); }
    void RemoveView(HBTreeView<T>* view)
    {
        if (HPtrList::Node* position = m_views.Find(view))
            m_views.RemoveAt(position);
    }
    void ForgetItem(T* item)
    {
        for (HPtrList::Node* view = m_views.GetHeadPosition(); view; view = view->pNext)
            static_cast<HBTreeView<T>*>(view->item)->ForgetItem(item);
    }

    HDatabase* GetTreeStore() { return GetTreeObject()->GetStore(); }
    const HBTreeFailureLines& GetFailureLines() const { return m_lines; }
    // The node a separator of parent leads to, loaded through the store and
    // bound to this tree. A broken tree is reported: a child that does not
    // load, is no node one level below parent, or is held elsewhere (a node
    // named twice, by this tree or another).
    Node* LoadChild(T* separator, const Node* parent);
    // The same, null for a broken tree instead of the report: how a check
    // or a repair walks a tree that may be damaged.
    Node* TryLoadChild(T* separator, const Node* parent);
    // Empties the tree, dropping every node that loads, without handing any
    // entry to OnDeleteEntry: the entries' objects stay as they are, for a
    // rebuild from the entries worth keeping.
    void ReleaseNodes();
    // Visits every entry the tree still reaches, in key order (visit(T*)
    // answers whether the entry is sound). True when the tree is: each
    // separator's child loads, holds items and starts with the separator's
    // key, and every visit said so. Without a root that loads there is
    // nothing to visit: true.
    template <class Visit>
    bool VisitEntries(Visit visit);

protected:
    explicit HBTreeBase(const HBTreeFailureLines& lines) : m_lines(lines) {}
    // A new entry item set up by make, put into the tree and counted; freed
    // again when the tree cannot take it.
    template <class Make>
    void InsertNewEntry(Make make);
    ~HBTreeBase()
    {
        for (HPtrList::Node* view = m_views.GetHeadPosition(); view; view = view->pNext)
            static_cast<HBTreeView<T>*>(view->item)->ForgetTree();
    }

    // The entry (key, id) out of the tree: the normalised key, the removed
    // entry's object into object; 1 when an entry went (count and stamps
    // follow), 0 without a root or entry.
    int RemoveEntry(const HValue& key, uint32_t id, HPersist** object);
    // Deletes every node (each entry through OnDeleteEntry) and forgets the
    // root; the entry count becomes 0.
    void DeleteTree();
    // Bookkeeping of the entry operations: count, stamps, the owner marked.
    void NoteEntryAdded();
    void NoteEntryRemoved();
    void NoteEntriesReplaced();
    // Takes the root away (root id 0) and answers it, for a rebuild.
    Node* TakeRoot();
    void SetStoredState(int32_t count, uint32_t rootID)
    {
        m_count = count;
        m_rootID = rootID;
    }

private:
    template <class Visit>
    bool VisitEntriesBelow(Node* node, Visit& visit);
    // A new root node of the level, bound, attached, and recorded as the root.
    Node* MakeRoot(int32_t level);

    const HBTreeFailureLines& m_lines;
    int32_t m_count = 0;
    uint32_t m_rootID = 0;
    Node* m_root = nullptr;
    int32_t m_reverse = 1;
    int32_t m_canDeactivate = 0;
    int32_t m_canIterate = 0;
    int32_t m_iterating = 0;
    int32_t m_emptyKeyStarts = 1;
    uint32_t m_changeStamp = 0;
    HPtrList m_views;
};

// Keeps a tree's walk flags for one scope, in which they may be changed,
// and restores them.
template <class T>
class HBTreeFlagsScope {
public:
    explicit HBTreeFlagsScope(HBTreeBase<T>* tree)
        : m_tree(tree), m_reverse(tree->IsReverse()), m_emptyKeyStarts(tree->EmptyKeyStarts()),
          m_canDeactivate(tree->CanDeactivate())
    {
    }
    ~HBTreeFlagsScope()
    {
        m_tree->SetReverse(m_reverse);
        m_tree->SetEmptyKeyStarts(m_emptyKeyStarts);
        m_tree->SetCanDeactivate(m_canDeactivate);
    }
    HBTreeFlagsScope(const HBTreeFlagsScope&) = delete;
    HBTreeFlagsScope& operator=(const HBTreeFlagsScope&) = delete;

private:
    HBTreeBase<T>* m_tree;
    int m_reverse;
    int m_emptyKeyStarts;
    int m_canDeactivate;
};

template <class T>
int HBTreeBase<T>::SetFlagProperty(const char* name, const HValue& value)
{
    const int flag = value.GetInt() != 0;
    if (IsPropertyName(name, "Reverse"))
        m_reverse = flag;
    else if (IsPropertyName(name, "CanIterate"))
        m_canIterate = flag;
    else if (IsPropertyName(name, "CanDeactivate"))
        m_canDeactivate = flag;
    else
        return 0;
    return 1;
}

template <class T>
int HBTreeBase<T>::LoadRoot()
{
    if (m_root)
        return 1;
    if (m_rootID == 0)
        return 0;
    Node* root = dynamic_cast<Node*>(GetTreeStore()->LoadObject(m_rootID, nullptr, nullptr));
    if (!root || !root->TakeAsRoot(GetTreeObject()->GetID()))
        return 0;
    m_root = root;
    m_root->SetTree(this);
    return 1;
}

template <class T>
typename HBTreeBase<T>::Node* HBTreeBase<T>::LoadChild(T* separator, const Node* parent)
{
    Node* child = TryLoadChild(separator, parent);
    if (!child)
        ThrowTreeFailure(1, m_lines.missingChild);
    return child;
}

template <class T>
typename HBTreeBase<T>::Node* HBTreeBase<T>::TryLoadChild(T* separator, const Node* parent)
{
    Node* child = dynamic_cast<Node*>(separator->GetLoadedObject());
    if (!child) {
        child = dynamic_cast<Node*>(separator->LoadAnyObject(GetTreeStore()));
        if (!child || int64_t{child->GetLevel()} != int64_t{parent->GetLevel()} - 1 || !child->TakeAsChild()) {
            separator->ForgetObject();
            return nullptr;
        }
    }
    child->SetTree(this);
    return child;
}

template <class T>
void HBTreeBase<T>::ReleaseNodes()
{
    if (LoadRoot()) {
        for (HPtrList::Node* view = m_views.GetHeadPosition(); view; view = view->pNext)
            static_cast<HBTreeView<T>*>(view->item)->ForgetAllItems();
        TakeRoot()->DeleteNodesOnly();
    }
    m_count = 0;
    m_rootID = 0;
    NoteEntriesReplaced();
    GetTreeObject()->SetModified();
}

template <class T>
template <class Visit>
bool HBTreeBase<T>::VisitEntries(Visit visit)
{
    return !LoadRoot() || VisitEntriesBelow(m_root, visit);
}

template <class T>
template <class Visit>
bool HBTreeBase<T>::VisitEntriesBelow(Node* node, Visit& visit)
{
    bool sound = true;
    for (auto position = node->GetItems().GetHeadPosition(); position; position = position->pNext) {
        T* item = Node::Items::ItemAt(position);
        if (node->IsLeaf()) {
            sound = visit(item) && sound;
            continue;
        }
        Node* child = TryLoadChild(item, node);
        if (!child) {
            sound = false;
            continue;
        }
        T* first = child->GetFirstItem();
        if (!first || CompareItems(first, item) != 0)
            sound = false;
        sound = VisitEntriesBelow(child, visit) && sound;
    }
    return sound;
}

template <class T>
typename HBTreeBase<T>::Node* HBTreeBase<T>::MakeRoot(int32_t level)
{
    Node* node = CreateNode();
    if (!node)
        ThrowTreeFailure(1, m_lines.newRoot);
    node->SetLevel(level);
    node->SetTree(this);
    node->TakeAsRoot(GetTreeObject()->GetID());
    node->Attach();
    m_root = node;
    m_rootID = node->GetID();
    GetTreeObject()->SetModified();
    return node;
}

template <class T>
void HBTreeBase<T>::InsertItem(T* item)
{
    if (!LoadRoot())
        MakeRoot(0);
    if (m_root->Insert(item, true) != Node::kFull)
        return;
    std::unique_ptr<T> oldSeparator(NewTreeItem<T>(m_lines.separatorItem));
    Node* oldRoot = m_root;
    Node* newRoot = MakeRoot(oldRoot->GetLevel() + 1);
    Node* upperHalf = oldRoot->Split();
    std::unique_ptr<T> newSeparator(NewTreeItem<T>(m_lines.separatorItem));
    oldRoot->FillSeparator(oldSeparator.get());
    upperHalf->FillSeparator(newSeparator.get());
    newRoot->GetItems().AddTail(oldSeparator.get());
    oldSeparator.release();
    newRoot->GetItems().AddTail(newSeparator.get());
    newSeparator.release();
    newRoot->Insert(item, true);
}

template <class T>
template <class Make>
void HBTreeBase<T>::InsertNewEntry(Make make)
{
    std::unique_ptr<T> item(NewTreeItem<T>(m_lines.entryItem));
    make(item.get());
    InsertItem(item.get());
    item.release();
    NoteEntryAdded();
}

template <class T>
int HBTreeBase<T>::Seek(const HValue& key, uint32_t id)
{
    if (!LoadRoot())
        return 0;
    HValue normalized(key);
    NormalizeKey(normalized);
    return m_root->Seek(normalized, id);
}

template <class T>
int HBTreeBase<T>::HasPrev()
{
    return LoadRoot() ? m_root->Step(!m_reverse) : 0;
}

template <class T>
T* HBTreeBase<T>::FindEntry(const HValue& key, uint32_t id, Node** node)
{
    if (!IsValidKey(key) || !LoadRoot())
        return nullptr;
    HValue normalized(key);
    NormalizeKey(normalized);
    return m_root->Find(normalized, id, node, false);
}

template <class T>
T* HBTreeBase<T>::FindKey(const HValue& key, Node** node)
{
    if (!IsValidKey(key) || !LoadRoot())
        return nullptr;
    HValue normalized(key);
    NormalizeKey(normalized);
    return m_root->Find(normalized, 0, node, true);
}

template <class T>
void HBTreeBase<T>::StartIteration()
{
    m_iterating = 1;
    Seek(HValue::GetNullValue(), 0);
}

template <class T>
int HBTreeBase<T>::HasNextEntry()
{
    if (!LoadRoot())
        return 0;
    if (!m_iterating)
        return m_root->Step(m_reverse);
    while (m_canIterate && m_root->Step(m_reverse)) {
        if (m_root->CurrentItem()->GetObject(GetTreeStore()))
            return 1;
        m_root->Next(nullptr);
    }
    m_iterating = 0;
    return 0;
}

template <class T>
T* HBTreeBase<T>::NextEntry()
{
    if (!m_iterating || !LoadRoot())
        ThrowTreeFailure(1, m_lines.getNext);
    return m_root->Next(nullptr);
}

template <class T>
int HBTreeBase<T>::RemoveEntry(const HValue& key, uint32_t id, HPersist** object)
{
    if (!LoadRoot())
        return 0;
    HValue normalized(key);
    NormalizeKey(normalized);
    if (!m_root->Remove(normalized, id, object))
        return 0;
    NoteEntryRemoved();
    return 1;
}

template <class T>
void HBTreeBase<T>::DeleteTree()
{
    if (!LoadRoot())
        return;
    for (HPtrList::Node* view = m_views.GetHeadPosition(); view; view = view->pNext)
        static_cast<HBTreeView<T>*>(view->item)->ForgetAllItems();
    Node* root = TakeRoot();
    root->Delete();
    m_count = 0;
    ++m_changeStamp;
}

template <class T>
typename HBTreeBase<T>::Node* HBTreeBase<T>::TakeRoot()
{
    Node* root = m_root;
    m_root = nullptr;
    m_rootID = 0;
    GetTreeObject()->SetModified();
    return root;
}

template <class T>
void HBTreeBase<T>::NoteEntryAdded()
{
    // A damaged stored count may stand at either end of the range: it
    // stays there rather than wrap.
    if (m_count < INT32_MAX)
        ++m_count;
    ++m_changeStamp;
    GetTreeObject()->SetModified();
}

template <class T>
void HBTreeBase<T>::NoteEntryRemoved()
{
    if (m_count > INT32_MIN)
        --m_count;
    NoteEntriesReplaced();
    GetTreeObject()->SetModified();
}

template <class T>
void HBTreeBase<T>::NoteEntriesReplaced()
{
    ++m_changeStamp;
}
