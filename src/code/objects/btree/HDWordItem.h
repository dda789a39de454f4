// HDWordItem: the item of the 32-bit key maps, keyed by an unsigned 32-bit
// number (object ids, record and category numbers) stored as a dword. Keys
// are integer values and order as unsigned numbers, so 0xFFFFFFFF sorts last.
#pragma once

#include <cstdint>

#include "objects/btree/HKeyItem.h"
#include "objects/btree/KeyOrder.h"

struct HDWordKeyForm {
    using Key = uint32_t;
    static constexpr int32_t kTag = HValue::kInteger;

    static Key Initial() { return 0; }
    static Key FromValue(const HValue& value) { return value.GetDWord(); }
    static void ToValue(Key key, HValue& value) { value.SetInt(static_cast<int32_t>(key)); }
    static void Read(HDatabaseBuffer& stream, Key& key) { key = stream.ReadDWord(); }
    static void Write(HDatabaseBuffer& stream, Key key) { stream.WriteDWord(key); }
    static int Compare(Key a, Key b) { return CompareKeyNumbers(a, b); }
    static int CompareValue(Key key, const HValue& value) { return Compare(key, FromValue(value)); }
};

class HDWordItem : public HKeyItem<HDWordKeyForm> {};
