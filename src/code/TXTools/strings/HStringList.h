// HStringList: a doubly linked list of strings. Items are copies that share
// the caller's buffer where the string rules allow; Sort is a stable insertion
// sort that relinks the existing nodes, so positions survive it.
#pragma once

#include "TXTools/strings/HBasicString.h"
#include "TXTools/collections/HLinkedList.h"

class HStringList : public HLinkedList<HBasicString<>> {
public:
    using HLinkedList::AddHead;
    using HLinkedList::AddTail;
    using HLinkedList::InsertAfter;
    using HLinkedList::InsertBefore;

    // The text overloads copy length bytes of text (-1: up to its zero byte).
    Node* AddHead(const char* text, int32_t length = -1) { return LinkAfter(NewNode(text, length), nullptr); }
    Node* AddTail(const char* text, int32_t length = -1) { return LinkAfter(NewNode(text, length), GetTailPosition()); }
    // A null position inserts nothing and answers null.
    Node* InsertBefore(Node* position, const char* text, int32_t length = -1)
    {
        return position ? LinkBefore(NewNode(text, length), position) : nullptr;
    }
    // Unlike the other inserts, a null position appends the text at the tail.
    Node* InsertAfter(Node* position, const char* text, int32_t length = -1)
    {
        return LinkAfter(NewNode(text, length), position ? position : GetTailPosition());
    }

    // The first node after `after` (from the head when null) whose string
    // equals the argument byte for byte.
    Node* Find(const char* text, Node* after = nullptr) const;
    Node* Find(const HBasicString<>& string, Node* after = nullptr) const { return Find(string.GetText(), after); }

    // Sorts ascending or descending, by unsigned byte order or with ASCII
    // letters folded; strings that compare equal keep their order.
    void Sort(bool ascending, bool noCase);

private:
    // The first node of the (sorted) list that sorts strictly after string.
    Node* FindInsertPosition(const HBasicString<>& string, bool ascending, bool noCase) const;
};
