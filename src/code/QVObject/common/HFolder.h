// HFolder: the stored folder that personal folders (and later mail folders)
// build on: a general stored object whose elements sit in its owned time-stamp
// relation "Elements". Its element view "RowSet" pages through that relation;
// the unread counter rules live here so that every kind of folder counts alike.
#pragma once

#include <cstdint>

#include "objects/HTarget.h"

class HFolder : public HTarget {
public:
    using HTarget::HTarget;

    // "RowSet": the page view of the "Elements" relation (null while the
    // folder has none); other names as HTarget.
    HObject* GetObject(const char* name) override;

    // "UnreadCount" + 1, but at least 1.
    void IncrementUnreadCount();
    // "UnreadCount" - 1 when it is at least 2, else 0: never negative.
    void DecrementUnreadCount();
};
