// HPtrList: a doubly linked list of untyped pointers. It never owns what they
// point to; the typed item lists of the object model derive from it and free
// their items themselves before emptying the list.
#pragma once

#include "TXTools/collections/HLinkedList.h"

class HPtrList : public HLinkedList<void*> {
public:
    // The first node after `after` (from the head when null) holding the same pointer.
    Node* Find(const void* item, Node* after = nullptr) const
    {
        return FindFrom(after, [item](void* candidate) { return candidate == item; });
    }
};
