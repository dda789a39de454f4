// HStringList's search and its stable insertion sort. The sort places each
// node by a binary search over the nodes already placed, walking the chain
// from the window's start, so it compares O(n log n) times.
#include "TXTools/strings/HStringList.h"

#include <cstring>

#include "TXTools/strings/ZeroTerminatedText.h"

HStringList::Node* HStringList::Find(const char* text, Node* after) const
{
    const char* wanted = text ? text : "";
    return FindFrom(after, [wanted](const HBasicString<>& item) { return std::strcmp(item.GetText(), wanted) == 0; });
}

void HStringList::Sort(bool ascending, bool noCase)
{
    Node* node = DetachAll();
    while (node) {
        Node* next = node->pNext;
        LinkBefore(node, FindInsertPosition(node->item, ascending, noCase));
        node = next;
    }
}

HStringList::Node* HStringList::FindInsertPosition(const HBasicString<>& string, bool ascending, bool noCase) const
{
    // Upper bound over the placed nodes: first is the start of the window of
    // `count` nodes that may still hold the answer.
    Node* first = GetHeadPosition();
    int32_t count = GetCount();
    while (count > 0) {
        int32_t half = count / 2;
        Node* middle = first;
        for (int32_t i = 0; i < half; ++i)
            middle = middle->pNext;
        // Unsigned byte order, or that order over ASCII-folded letters.
        int order = noCase ? StrICmp(middle->item.GetText(), string.GetText())
                           : std::strcmp(middle->item.GetText(), string.GetText());
        bool sortsAfter = ascending ? order > 0 : order < 0;
        if (sortsAfter) {
            count = half;
        } else {
            first = middle->pNext;
            count -= half + 1;
        }
    }
    return first;
}
