// HRecordValueItem: the item of the large record's tree: a numbered value
// (number and value) in a leaf, a separator (the child node's id and the
// smallest number below it) in an inner node. Stored as the object id
// (0 for a value), the number (int) and the value. Numbers are integer
// values and order as signed numbers.
#pragma once

#include <cstdint>

#include "TXTools/values/HValue.h"
#include "objects/btree/HKeyItem.h"
#include "objects/btree/KeyOrder.h"

struct HRecordNumberForm {
    using Key = int32_t;
    static constexpr int32_t kTag = HValue::kInteger;

    static Key Initial() { return 0; }
    static Key FromValue(const HValue& value) { return value.GetInt(); }
    static void ToValue(Key key, HValue& value) { value.SetInt(key); }
    static void Read(HDatabaseBuffer& stream, Key& key) { key = stream.ReadInt(); }
    static void Write(HDatabaseBuffer& stream, Key key) { stream.WriteInt(key); }
    static int Compare(Key a, Key b) { return CompareKeyNumbers(a, b); }
    static int CompareValue(Key key, const HValue& value) { return Compare(key, FromValue(value)); }
};

class HRecordValueItem : public HKeyItem<HRecordNumberForm> {
public:
    // Object id, number, value.
    void Read(HDatabaseBuffer& stream) override
    {
        HKeyItem::Read(stream);
        m_value.Read(stream);
    }
    // An object value goes as the empty value: its bare tag would make the
    // whole node unreadable under strict reading, not just read back empty.
    void Write(HDatabaseBuffer& stream) override
    {
        HKeyItem::Write(stream);
        if (m_value.GetTag() == HValue::kObject)
            HValue::GetNullValue().Write(stream);
        else
            m_value.Write(stream);
    }

    HValue& GetValue() { return m_value; }

private:
    HValue m_value;
};
