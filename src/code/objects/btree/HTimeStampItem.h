// HTimeStampItem: the item of the time-stamp maps, keyed by a time stamp
// (signed 32-bit seconds since 1970) stored as an int. Keys are time-stamp
// values (tag 4), a value of another tag reads as the stamp 0; stamps order
// as signed numbers, so those before 1970 sort first.
#pragma once

#include <cstdint>

#include "objects/btree/HKeyItem.h"
#include "objects/btree/KeyOrder.h"

struct HTimeStampKeyForm {
    using Key = int32_t;
    static constexpr int32_t kTag = HValue::kTimeStamp;

    static Key Initial() { return 0; }
    static Key FromValue(const HValue& value) { return value.GetTimeStamp(); }
    static void ToValue(Key key, HValue& value) { value.SetTimeStamp(key); }
    static void Read(HDatabaseBuffer& stream, Key& key) { key = stream.ReadInt(); }
    static void Write(HDatabaseBuffer& stream, Key key) { stream.WriteInt(key); }
    static int Compare(Key a, Key b) { return CompareKeyNumbers(a, b); }
    static int CompareValue(Key key, const HValue& value) { return Compare(key, FromValue(value)); }
};

class HTimeStampItem : public HKeyItem<HTimeStampKeyForm> {};
