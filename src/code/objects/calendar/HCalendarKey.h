// HCalendarKey: the key hooks of the B-tree family as the calendar entries
// answer them. A calendar entry has no key value: it is found by the days it
// spans, and only the calendar maps set its span, so a key matches every
// entry at map level, setting a key changes nothing, and only date values
// (tag 5) are keys at all.
#pragma once

#include "TXTools/values/HValue.h"

class HCalendarKey {
public:
    static int IsValidKeyValue(const HValue& key) { return key.GetTag() == HValue::kDate; }
    int CompareKeyValue(const HValue&) const { return -1; }
    void SetKey(const HValue&) {}
    void GetKeyValue(HValue& value) const { value.Clear(); }
};
