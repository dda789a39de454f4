// HStringItem: the item of the text key maps, keyed by a UTF-8 text stored
// as a stored string. How keys compare is the map's choice (byte order or a
// collation); the item's own order is byte order, the maps' default. Keys
// are text values; a value of another tag gives its text form.
#pragma once

#include "TXTools/strings/HBasicString.h"
#include "objects/btree/HKeyItem.h"

struct HStringKeyForm {
    using Key = HBasicString<>;
    static constexpr int32_t kTag = HValue::kString;

    static Key Initial() { return Key(); }
    static Key FromValue(const HValue& value) { return Key(value.GetString()); }
    // A text value sharing the key's buffer.
    static void ToValue(const Key& key, HValue& value) { value.SetString(key); }
    static void Read(HDatabaseBuffer& stream, Key& key) { stream.ReadString(key); }
    static void Write(HDatabaseBuffer& stream, const Key& key) { stream.WriteString(key); }
    static int Compare(const Key& a, const Key& b) { return a.Compare(b); }
    static int CompareValue(const Key& key, const HValue& value) { return key.Compare(value.GetString(), -1); }
};

class HStringItem : public HKeyItem<HStringKeyForm> {};
