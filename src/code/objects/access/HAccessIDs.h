// HAccessIDs: the script view of an access object's entries ("IDs"), a
// value vector that can only be walked: each step answers the next entry's
// number. Its walk keeps an index rather than a list node, so entries
// removed during the walk never leave it on a freed node.
#pragma once

#include <cstdint>

#include "TXTools/values/HValue.h"
#include "objects/model/HObject.h"
#include "objects/model/HVector.h"

class HRecord;

class HAccessIDs : public HObject, public HVector, public HVectorIterator {
public:
    explicit HAccessIDs(HRecord* owner) : m_owner(owner) {}

    void* GetInterface(int kind) override;

    // From the owner's first entry.
    HVectorIterator* GetIterator() override;
    int HasNext() override;
    // The entry's number as an integer in one value object that the next
    // call overwrites; HInvalidArgumentException past the last entry.
    const HValue* GetNext() override;

private:
    HRecord* m_owner;
    int32_t m_index = 0;
    HValue m_current;
};
