// The doubly linked list shared by HPtrList, HStringList and HValueList.
// A position is the address of a node: callers walk, insert and remove by it,
// and the list never moves a node, so a position stays valid until its own
// node is removed. Nodes come from the small-block pool. The list counts its
// changes, so that an index kept beside it can tell when it is stale.
#pragma once

#include <cstdint>
#include <new>

#include "TXTools/process/HException.h"
#include "TXTools/collections/NodeBlock.h"

template <class Item>
class HLinkedList {
public:
    struct Node {
        Node* pNext;
        Node* pPrev;
        Item item;
    };

    HLinkedList() = default;
    HLinkedList(const HLinkedList&) = delete;
    HLinkedList& operator=(const HLinkedList&) = delete;
    virtual ~HLinkedList() { RemoveAll(); }

    Node* AddHead(const Item& item) { return LinkBefore(NewNode(item), m_pHead); }
    Node* AddTail(const Item& item) { return LinkAfter(NewNode(item), m_pTail); }
    // A null position inserts nothing and answers null.
    Node* InsertBefore(Node* position, const Item& item)
    {
        return position ? LinkBefore(NewNode(item), position) : nullptr;
    }
    Node* InsertAfter(Node* position, const Item& item)
    {
        return position ? LinkAfter(NewNode(item), position) : nullptr;
    }

    // Unlinks and frees the node with its item; a null position throws
    // HInvalidArgumentException.
    void RemoveAt(Node* position);
    void RemoveAll();
    // Moves a node of another list, item and all, to this list's tail: the
    // position stays valid and nothing is freed or allocated. A null
    // position throws HInvalidArgumentException.
    Node* MoveToTail(HLinkedList& from, Node* position);

    // The node at a zero-based index from the head: null when n >= count,
    // the head when n is negative.
    Node* FindIndex(int32_t n) const;
    // True when the node belongs to this list; null is never valid.
    bool IsValidPosition(const Node* position) const;

    // The head or tail item; an empty list throws HMemoryException.
    Item& GetHead() { return EndNode(m_pHead)->item; }
    const Item& GetHead() const { return EndNode(m_pHead)->item; }
    Item& GetTail() { return EndNode(m_pTail)->item; }
    const Item& GetTail() const { return EndNode(m_pTail)->item; }
    Node* GetHeadPosition() const { return m_pHead; }
    Node* GetTailPosition() const { return m_pTail; }

    // The item at the position; the position moves to the next node (null
    // after the tail). A null position throws HInvalidArgumentException.
    Item& GetNext(Node*& position) const;

    int32_t GetCount() const { return m_nCount; }
    // Grows whenever a node is linked or unlinked.
    uint64_t GetChangeCount() const { return m_nChanges; }

protected:
    // The first node after `after` (after the head's predecessor when null)
    // whose item satisfies matches.
    template <class Matches>
    Node* FindFrom(Node* after, Matches matches) const
    {
        for (Node* node = after ? after->pNext : m_pHead; node; node = node->pNext)
            if (matches(node->item))
                return node;
        return nullptr;
    }
    template <class... Args>
    Node* NewNode(Args&&... itemArgs);
    Node* LinkBefore(Node* node, Node* next);
    Node* LinkAfter(Node* node, Node* prev);
    // Takes the node out of the chain without freeing it.
    void Unlink(Node* position);
    // Detaches the whole chain and answers its first node; the list is empty.
    Node* DetachAll();

private:
    static Node* EndNode(Node* node)
    {
        if (!node)
            throw HMemoryException();
        return node;
    }

    int32_t m_nCount = 0;
    uint64_t m_nChanges = 0;
    Node* m_pHead = nullptr;
    Node* m_pTail = nullptr;
};

template <class Item>
template <class... Args>
typename HLinkedList<Item>::Node* HLinkedList<Item>::NewNode(Args&&... itemArgs)
{
    void* block = AllocNodeBlock(sizeof(Node));
    try {
        return new (block) Node{nullptr, nullptr, Item(static_cast<Args&&>(itemArgs)...)};
    } catch (...) {
        FreeNodeBlock(block);
        throw;
    }
}

template <class Item>
typename HLinkedList<Item>::Node* HLinkedList<Item>::LinkBefore(Node* node, Node* next)
{
    node->pNext = next;
    node->pPrev = next ? next->pPrev : m_pTail;
    (node->pPrev ? node->pPrev->pNext : m_pHead) = node;
    (next ? next->pPrev : m_pTail) = node;
    ++m_nCount;
    ++m_nChanges;
    return node;
}

template <class Item>
typename HLinkedList<Item>::Node* HLinkedList<Item>::LinkAfter(Node* node, Node* prev)
{
    return LinkBefore(node, prev ? prev->pNext : m_pHead);
}

template <class Item>
void HLinkedList<Item>::Unlink(Node* position)
{
    if (!position)
        HTHROW(HInvalidArgumentException);
    (position->pPrev ? position->pPrev->pNext : m_pHead) = position->pNext;
    (position->pNext ? position->pNext->pPrev : m_pTail) = position->pPrev;
    --m_nCount;
    ++m_nChanges;
}

template <class Item>
void HLinkedList<Item>::RemoveAt(Node* position)
{
    Unlink(position);
    position->~Node();
    FreeNodeBlock(position);
}

template <class Item>
typename HLinkedList<Item>::Node* HLinkedList<Item>::MoveToTail(HLinkedList& from, Node* position)
{
    from.Unlink(position);
    return LinkBefore(position, nullptr);
}

template <class Item>
void HLinkedList<Item>::RemoveAll()
{
    Node* node = DetachAll();
    while (node) {
        Node* next = node->pNext;
        node->~Node();
        FreeNodeBlock(node);
        node = next;
    }
}

template <class Item>
typename HLinkedList<Item>::Node* HLinkedList<Item>::DetachAll()
{
    Node* first = m_pHead;
    m_pHead = m_pTail = nullptr;
    m_nCount = 0;
    ++m_nChanges;
    return first;
}

template <class Item>
typename HLinkedList<Item>::Node* HLinkedList<Item>::FindIndex(int32_t n) const
{
    if (n >= m_nCount)
        return nullptr;
    Node* node = m_pHead;
    for (int32_t i = 0; i < n; ++i)
        node = node->pNext;
    return node;
}

template <class Item>
bool HLinkedList<Item>::IsValidPosition(const Node* position) const
{
    if (!position)
        return false;
    for (const Node* node = m_pHead; node; node = node->pNext)
        if (node == position)
            return true;
    return false;
}

template <class Item>
Item& HLinkedList<Item>::GetNext(Node*& position) const
{
    if (!position)
        throw HInvalidArgumentException();
    Node* node = position;
    position = node->pNext;
    return node->item;
}
