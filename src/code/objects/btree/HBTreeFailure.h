// How the B-tree family reports a broken tree: HToolsException with a code
// and the fixed line number that callers and logs know the failure by (no
// source file). The map and the large record report the same failures under
// different line numbers, so each tree carries its own table of them.
#pragma once

#include <new>

#include "TXTools/process/HException.h"

struct HBTreeFailureLines {
    int missingChild;     // a separator's child node does not load
    int newRoot;          // no node for a first or a new root
    int splitNode;        // no node for the upper half of a split
    int emptyInnerChild;  // no child for an empty inner node
    int entryItem;        // no memory for an entry item (code 2)
    int separatorItem;    // no memory for a separator item (code 2)
    int getNext;          // the iterator's GetNext outside an iteration
};

// Throws HToolsException (code) whose line is the given number.
[[noreturn]] void ThrowTreeFailure(int code, int line);

// A new default item; running out of memory is failure code 2 at the line.
template <class T>
T* NewTreeItem(int line)
{
    try {
        return new T();
    } catch (const std::bad_alloc&) {
        ThrowTreeFailure(2, line);
    } catch (const HBadAllocException&) {
        ThrowTreeFailure(2, line);
    }
}
