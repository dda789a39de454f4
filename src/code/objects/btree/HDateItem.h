// HDateItem: the item of the date maps, keyed by a date stored as its four
// raw bytes. Keys are date values (tag 5) compared by HDate::Compare; dates
// are not validated, so the none date (which sorts first) and impossible
// dates are keys like any other. A value of another tag gives its date: the
// local date of a time stamp, the date of a date-time, else the none date.
#pragma once

#include "TXTools/values/HDate.h"
#include "objects/btree/HKeyItem.h"

struct HDateKeyForm {
    using Key = HDate;
    static constexpr int32_t kTag = HValue::kDate;

    static Key Initial() { return HDate::None(); }
    static Key FromValue(const HValue& value) { return *value.GetDate(); }
    static void ToValue(const Key& key, HValue& value) { value.SetDate(key); }
    static void Read(HDatabaseBuffer& stream, Key& key) { key.Read(stream); }
    static void Write(HDatabaseBuffer& stream, const Key& key) { key.Write(stream); }
    static int Compare(const Key& a, const Key& b) { return a.Compare(b); }
    static int CompareValue(const Key& key, const HValue& value) { return key.Compare(*value.GetDate()); }
};

class HDateItem : public HKeyItem<HDateKeyForm> {};
