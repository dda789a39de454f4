// HValueList: a doubly linked list of tagged values. Items are copies; a text
// value's copy shares its buffer.
#pragma once

#include "TXTools/collections/HLinkedList.h"
#include "TXTools/values/HValue.h"

class HValueList : public HLinkedList<HValue> {
public:
    // The first node after `after` (from the head when null) whose value
    // equals item: the same tag and Compare 0.
    Node* Find(const HValue& item, Node* after = nullptr) const
    {
        return FindFrom(after, [&item](const HValue& candidate) { return candidate == item; });
    }
};
