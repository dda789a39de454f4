// HSearchCondition: one condition of the address book's and the reports'
// own search lists (property or record item, operator, value), judged with
// the twelve operators of the condition search. Not stored: the callers
// build the list from the request or a saved query.
#pragma once

#include <cstdint>

#include "TXTools/strings/HBasicString.h"
#include "TXTools/values/HValue.h"

class HSearchCondition {
public:
    // Operators 1 contains, 2 does not contain, 3 equals, 4 does not equal,
    // 5 on or after, 6 on or before, 7 greater, 8 greater or equal, 9 less,
    // 10 less or equal, 11 set (as integer not 0), 12 not set.
    static constexpr int32_t kContains = 1;
    static constexpr int32_t kNotContains = 2;
    static constexpr int32_t kEquals = 3;
    static constexpr int32_t kNotEquals = 4;
    static constexpr int32_t kOnOrAfter = 5;
    static constexpr int32_t kOnOrBefore = 6;
    static constexpr int32_t kGreater = 7;
    static constexpr int32_t kGreaterOrEqual = 8;
    static constexpr int32_t kLess = 9;
    static constexpr int32_t kLessOrEqual = 10;
    static constexpr int32_t kSet = 11;
    static constexpr int32_t kNotSet = 12;

    // The property the caller fetches the value of, or the record item
    // (0 when the condition names a property).
    HBasicString<> name;
    uint32_t itemID = 0;
    int32_t op = 0;
    // As the caller converted it: a text, a number (operators 7-10), a date
    // or a time stamp.
    HValue value;

    // Whether the tested value satisfies the condition. Dates compare by
    // day (the tested value a date or a time stamp), time stamps by local
    // minute (the tested value a time stamp only); texts without regard to
    // ASCII case, where an empty condition text stands for the empty value.
    // A value of the wrong kind, and any operator outside 1-12, is false.
    bool Judge(const HValue& tested) const;

    // The number form of a value: a non-text value is copied; a text of
    // more than one character loses its leading "0"s (zeros alone read as
    // "0"), then an integer text
    // of at most 9 digits becomes an integer and a decimal number text a
    // double; any other text (the empty one too) stays a text, which the
    // numeric operators treat as no number.
    static void NormalizeValue(const HValue& value, HValue& result);
};
