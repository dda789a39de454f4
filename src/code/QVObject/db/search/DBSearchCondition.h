// Search conditions: each tests one record and answers whether it matches.
// A value condition reads the record's value through a value getter it
// borrows (getters belong to their factory) and compares it with a value
// fixed when the condition was built, by an operator code whose two-letter
// name ("CO" ... "CA") saved queries and search drafts store. A fuzzy
// condition compares both sides in their search-key form (width, kana kind,
// blanks and dashes folded), numbers through their folded text.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <new>
#include <utility>

#include "QVObject/db/values/DBValueGetter.h"
#include "TXTools/strings/HBasicString.h"
#include "TXTools/strings/HStringArray.h"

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

// The bit mask of a creator's accepted codes.
constexpr uint32_t SearchCodeMask(std::initializer_list<int32_t> codes)
{
    uint32_t mask = 0;
    for (int32_t code : codes)
        mask |= 1u << code;
    return mask;
}

// The text, replaced by its search key when normalize is set (null: "").
HBasicString<> FoldedSearchText(const char* text, bool normalize);

class HDBSearchCondition {
public:
    virtual ~HDBSearchCondition() = default;
    // Non-zero when the record matches.
    virtual int Match(HObject* record) = 0;
    // The number of an "EQ" on the value's own number, read with no folding,
    // rounding or stand-in for an empty value: an integer or a real value
    // matches exactly when it equals that number, so an index can look the
    // number up. False for every other condition.
    virtual bool GetEqualNumber(double&) { return false; }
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

// AppAddress and AppFile values: the text of the card or file they point to.
class HDBApplicationSearchCondition : public HDBStringSearchCondition {
public:
    using HDBStringSearchCondition::HDBStringSearchCondition;
};

// A URL, and for a field with "Alias" also the link text shown in its place:
// a positive test passes when either passes, its negation when neither
// does. An empty comparison text matches nothing but "EQ" (an empty URL or
// alias) and "NE".
class HDBURLSearchCondition : public HDBStringSearchCondition {
public:
    HDBURLSearchCondition(const char* text, int32_t code, HDBURLValueGetter* getter, bool normalize)
        : HDBStringSearchCondition(text, code, getter, normalize), m_url(getter)
    {
    }

    bool Contains(HObject* record) override;
    bool NotContains(HObject* record) override;
    bool StartsWith(HObject* record) override;
    bool NotStartsWith(HObject* record) override;
    bool EndsWith(HObject* record) override;
    bool NotEndsWith(HObject* record) override;
    bool Equals(HObject* record) override;
    bool NotEquals(HObject* record) override;

private:
    // The link text, folded when fuzzy; false without "Alias" or when empty.
    bool AliasOf(HObject* record, HBasicString<>& alias);
    bool AliasStartsWith(const HBasicString<>& alias) const;
    bool AliasEndsWith(const HBasicString<>& alias) const;

    HDBURLValueGetter* m_url;
};

class HDBBooleanSearchCondition : public HDBValueSearchCondition {
public:
    using HDBValueSearchCondition::HDBValueSearchCondition;
    bool IsOn(HObject* record) override;
    bool IsOff(HObject* record) override { return !IsOn(record); }
};

class HDBEmptySearchCondition : public HDBValueSearchCondition {
public:
    using HDBValueSearchCondition::HDBValueSearchCondition;
    bool Equals(HObject* record) override;
    bool NotEquals(HObject* record) override { return !Equals(record); }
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
HDBSearchCondition* CreateApplicationSearchCondition(const char* text, int32_t code,
                                                     HDBApplicationValueGetter* getter, bool normalize);
HDBSearchCondition* CreateURLSearchCondition(const char* text, int32_t code, HDBURLValueGetter* getter,
                                             bool normalize);
HDBSearchCondition* CreateBooleanSearchCondition(int32_t code, HDBValueGetter* getter);
HDBSearchCondition* CreateEmptySearchCondition(int32_t code, HDBValueGetter* getter);
HDBSearchCondition* CreateCheckBoxListSearchCondition(const char* text, int32_t code, HDBValueGetter* getter,
                                                      bool normalize);

// HToolsException 2.
[[noreturn]] void ThrowSearchConditionNotMade();

// A new condition of the kind, or null when codes (a bit per code) do not
// hold code; HToolsException 2 when it cannot be made.
template <class Condition, class... Arguments>
HDBSearchCondition* MakeSearchConditionIfAccepted(uint32_t codes, int32_t code, Arguments&&... arguments)
{
    if (code < 0 || code >= 32 || (codes & (1u << code)) == 0)
        return nullptr;
    try {
        return new Condition(std::forward<Arguments>(arguments)...);
    } catch (const std::bad_alloc&) {
        ThrowSearchConditionNotMade();
    }
}
