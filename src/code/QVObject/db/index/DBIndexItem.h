// HDBIndexItem: one entry of a field index: the record's object id (in an
// inner node the child node's), the record once loaded, and the key, a
// value of any kind stored in the value form (tag, then payload) after the
// id. The order an item answers by itself is the index default, byte order
// for texts; an index map compares by its own comparison kind.
#pragma once

#include "QVObject/db/index/DBIndexKeys.h"
#include "TXTools/values/HValue.h"
#include "objects/btree/HKeyItem.h"

struct HDBIndexKeyForm {
    using Key = HValue;
    // Unused: every value is a key (see HDBIndexItem::IsValidKeyValue).
    static constexpr int32_t kTag = HValue::kEmpty;
    static constexpr int kDefaultComparison = 2;

    static Key Initial() { return HValue(); }
    static Key FromValue(const HValue& value) { return value; }
    static void ToValue(const Key& key, HValue& value) { value = key; }
    static void Read(HDatabaseBuffer& stream, Key& key) { key.Read(stream); }
    static void Write(HDatabaseBuffer& stream, const Key& key) { key.Write(stream); }
    static int Compare(const Key& a, const Key& b) { return CompareIndexKeys(a, b, kDefaultComparison); }
    static int CompareValue(const Key& key, const HValue& value)
    {
        return CompareIndexKeys(key, value, kDefaultComparison);
    }
};

class HDBIndexItem : public HKeyItem<HDBIndexKeyForm> {
public:
    static int IsValidKeyValue(const HValue&) { return 1; }
};
