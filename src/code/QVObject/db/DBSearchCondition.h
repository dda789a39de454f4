// Search conditions: each tests one record and answers whether it matches.
// A value condition reads the record's value through a value getter it
// borrows (getters belong to their factory) and compares it with a value
// fixed when the condition was built, by an operator code whose two-letter
// name ("CO" ... "CA") saved queries and search drafts store. A fuzzy
// condition compares both sides in their search-key form (width, kana kind,
// blanks and dashes folded), numbers through their folded text.
#pragma once

#include <cstdint>

#include "TXTools/HBasicString.h"
#include "TXTools/HStringArray.h"

class HDBValueGetter;
class HObject;
class HValue;

enum HDBSearchOperator : int32_t {
    kSearchContains = 0,          // "CO"
    kSearchNotContains = 1,       // "NC"
    kSearchStartsWith = 2,        // "ST"
    kSearchNotStartsWith = 3,     // "NS"
    kSearchEndsWith = 4,          // "FI"
    kSearchNotEndsWith = 5,       // "NF"
    kSearchEquals = 6,            // "EQ"
    kSearchNotEquals = 7,         // "NE"
    kSearchOnOrAfter = 8,         // "AE"
    kSearchOnOrBefore = 9,        // "BE"
    kSearchGreater = 10,          // "GR"
    kSearchGreaterOrEqual = 11,   // "GE"
    kSearchLess = 12,             // "LT"
    kSearchLessOrEqual = 13,      // "LE"
    kSearchIsOn = 14,             // "ON"
    kSearchIsOff = 15,            // "NO"
    kSearchHoldsAny = 16,         // "IN"
    kSearchHoldsNone = 17,        // "NI"
    kSearchHoldsAll = 18,         // "CA"
};

// The code of a two-letter name, ASCII case ignored; 0 ("CO") for an
// unknown, empty or null name.
int32_t GetSearchOperatorCode(const char* name);

class HDBSearchCondition {
public:
    virtual ~HDBSearchCondition() = default;
    // Non-zero when the record matches.
    virtual int Match(HObject* record) = 0;
};

// Stands in for a condition item that yields no condition.
class HDBFalseSearchCondition : public HDBSearchCondition {
public:
    int Match(HObject*) override { return 0; }
};

// Match sends codes 0 to 15 to the test of that code; every other code, and
// every test a kind does not support, answers false.
class HDBValueSearchCondition : public HDBSearchCondition {
public:
    HDBValueSearchCondition(int32_t code, HDBValueGetter* getter) : m_code(code), m_getter(getter) {}
    int Match(HObject* record) override;

    virtual bool Contains(HObject*) { return false; }
    virtual bool NotContains(HObject*) { return false; }
    virtual bool StartsWith(HObject*) { return false; }
    virtual bool NotStartsWith(HObject*) { return false; }
    virtual bool EndsWith(HObject*) { return false; }
    virtual bool NotEndsWith(HObject*) { return false; }
    virtual bool Equals(HObject*) { return false; }
    virtual bool NotEquals(HObject*) { return false; }
    virtual bool OnOrAfter(HObject*) { return false; }
    virtual bool OnOrBefore(HObject*) { return false; }
    virtual bool Greater(HObject*) { return false; }
    virtual bool GreaterOrEqual(HObject*) { return false; }
    virtual bool Less(HObject*) { return false; }
    virtual bool LessOrEqual(HObject*) { return false; }
    virtual bool IsOn(HObject*) { return false; }
    virtual bool IsOff(HObject*) { return false; }

    int32_t GetCode() const { return m_code; }

protected:
    const HValue& ValueOf(HObject* record);

private:
    int32_t m_code;
    HDBValueGetter* m_getter;
};

// Texts compared without regard to ASCII case.
class HDBStringSearchCondition : public HDBValueSearchCondition {
public:
    HDBStringSearchCondition(const char* text, int32_t code, HDBValueGetter* getter, bool normalize);

    bool Contains(HObject* record) override;
    bool NotContains(HObject* record) override { return !Contains(record); }
    bool StartsWith(HObject* record) override;
    bool NotStartsWith(HObject* record) override { return !StartsWith(record); }
    bool EndsWith(HObject* record) override;
    bool NotEndsWith(HObject* record) override { return !EndsWith(record); }
    bool Equals(HObject* record) override;
    bool NotEquals(HObject* record) override { return !Equals(record); }

protected:
    // The record's value as text, folded when the condition is fuzzy.
    HBasicString<> ValueText(HObject* record);
    bool ContainsIn(const HBasicString<>& value) const;
    bool EqualsIn(const HBasicString<>& value) const;

    HBasicString<> m_text;
    bool m_normalize;
};

// A number compared as a double with no tolerance; an empty value matches
// none of the comparisons, so it matches "NE" and "NC".
class HDBNumberSearchCondition : public HDBValueSearchCondition {
public:
    HDBNumberSearchCondition(double number, int32_t code, HDBValueGetter* getter, bool normalize)
        : HDBValueSearchCondition(code, getter), m_number(number), m_normalize(normalize)
    {
    }

    bool Contains(HObject* record) override { return Equals(record); }
    bool NotContains(HObject* record) override { return !Equals(record); }
    bool Equals(HObject* record) override;
    bool NotEquals(HObject* record) override { return !Equals(record); }
    bool Greater(HObject* record) override;
    bool GreaterOrEqual(HObject* record) override;
    bool Less(HObject* record) override;
    bool LessOrEqual(HObject* record) override;

protected:
    // The record's value as a number; false for an empty value.
    virtual bool NumberOf(HObject* record, double& number);
    // The value after the fuzzy folding.
    HValue NormalizedValue(HObject* record);

private:
    template <class Compare>
    bool CompareWith(HObject* record, Compare compare);

    double m_number;
    bool m_normalize;
};

// A count button's empty value counts as 0.
class HDBCountButtonSearchCondition : public HDBNumberSearchCondition {
public:
    using HDBNumberSearchCondition::HDBNumberSearchCondition;

protected:
    bool NumberOf(HObject* record, double& number) override;
};

// The items of a check-box list value (its text cut at ","), compared byte
// for byte. "EQ" holds when both sides hold the same items, a repeated item
// counting once on either side.
class HDBCheckBoxListSearchCondition : public HDBValueSearchCondition {
public:
    HDBCheckBoxListSearchCondition(const char* text, int32_t code, HDBValueGetter* getter, bool normalize);

    int Match(HObject* record) override;
    bool Contains(HObject* record) override { return MatchAny(record); }
    bool NotContains(HObject* record) override { return !MatchAny(record); }
    bool Equals(HObject* record) override;
    bool NotEquals(HObject* record) override { return !Equals(record); }
    bool MatchAny(HObject* record);
    virtual bool MatchAll(HObject* record);

private:
    void ValueItems(HObject* record, HStringArray& items);

    HStringArray m_items;
    bool m_normalize;
};

// Each answers a new condition the caller owns, or null for a code the kind
// does not take; HToolsException 2 when it cannot be made.
HDBSearchCondition* CreateStringSearchCondition(const char* text, int32_t code, HDBValueGetter* getter,
                                                bool normalize);
HDBSearchCondition* CreateNumberSearchCondition(double number, int32_t code, HDBValueGetter* getter,
                                                bool normalize);
HDBSearchCondition* CreateCountButtonSearchCondition(double number, int32_t code, HDBValueGetter* getter,
                                                     bool normalize);
HDBSearchCondition* CreateCheckBoxListSearchCondition(const char* text, int32_t code, HDBValueGetter* getter,
                                                      bool normalize);
