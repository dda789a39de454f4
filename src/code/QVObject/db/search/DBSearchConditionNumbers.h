// Search conditions on numbers: Number and Calc values compared as
// doubles, count buttons (an empty count is 0), time spans rounded to the
// field's smallest unit, and the numbers behind Numbering texts.
#pragma once

#include <cstdint>
#include <functional>

#include "QVObject/db/search/DBSearchCondition.h"
#include "QVObject/db/values/DBValueFormatSpans.h"

class HDBNumberingValueGetter;

// "EQ" and the four orderings of a value read as a Number, against the
// condition's number; a record whose value reads as none matches none of
// them, so it matches "NE".
template <class Number>
class HDBOrderedSearchCondition : public HDBValueSearchCondition {
public:
    HDBOrderedSearchCondition(Number number, int32_t code, HDBValueGetter* getter)
        : HDBValueSearchCondition(code, getter), m_number(number)
    {
    }

    bool Equals(HObject* record) override { return CompareWith(record, std::equal_to<Number>()); }
    bool NotEquals(HObject* record) override { return !Equals(record); }
    bool Greater(HObject* record) override { return CompareWith(record, std::greater<Number>()); }
    bool GreaterOrEqual(HObject* record) override { return CompareWith(record, std::greater_equal<Number>()); }
    bool Less(HObject* record) override { return CompareWith(record, std::less<Number>()); }
    bool LessOrEqual(HObject* record) override { return CompareWith(record, std::less_equal<Number>()); }

protected:
    // The record's value as a number; false for none.
    virtual bool NumberOf(HObject* record, Number& number) = 0;
    Number GetNumber() const { return m_number; }

private:
    template <class Compare>
    bool CompareWith(HObject* record, Compare compare)
    {
        Number number{};
        return NumberOf(record, number) && compare(number, m_number);
    }

    Number m_number;
};

// A number compared as a double with no tolerance; "CO" is "EQ", so an
// empty value matches "NC" and "NE".
class HDBNumberSearchCondition : public HDBOrderedSearchCondition<double> {
public:
    HDBNumberSearchCondition(double number, int32_t code, HDBValueGetter* getter, bool normalize)
        : HDBOrderedSearchCondition(number, code, getter), m_normalize(normalize)
    {
    }

    bool Contains(HObject* record) override { return Equals(record); }
    bool NotContains(HObject* record) override { return !Equals(record); }
    // Only without the folding, which reads a real through its text.
    bool GetEqualNumber(double& number) override;

protected:
    bool NumberOf(HObject* record, double& number) override;
    // The value after the fuzzy folding.
    HValue NormalizedValue(HObject* record);

private:
    bool m_normalize;
};

// A count button's empty value counts as 0.
class HDBCountButtonSearchCondition : public HDBNumberSearchCondition {
public:
    using HDBNumberSearchCondition::HDBNumberSearchCondition;
    // An empty value matches 0, so no key lookup finds every match.
    bool GetEqualNumber(double&) override { return false; }

protected:
    bool NumberOf(HObject* record, double& number) override;
};

// The seconds of a non-empty value rounded down to the smallest unit the
// field shows (HServerException 101 for a field that shows none).
class HDBTimeSpanSearchCondition : public HDBNumberSearchCondition {
public:
    HDBTimeSpanSearchCondition(double seconds, int32_t code, HDBValueGetter* getter, const HTimeSpanUnits& units,
                               bool normalize)
        : HDBNumberSearchCondition(seconds, code, getter, normalize), m_units(units)
    {
    }
    // The rounding lets other seconds than the number's match.
    bool GetEqualNumber(double&) override { return false; }

protected:
    bool NumberOf(HObject* record, double& number) override;

private:
    HTimeSpanUnits m_units;
};

// The record's number kept behind the Numbering text, compared as 32-bit
// integers; an empty number matches none of the comparisons.
class HDBNumberingSearchCondition : public HDBOrderedSearchCondition<int32_t> {
public:
    HDBNumberingSearchCondition(int32_t number, int32_t code, HDBNumberingValueGetter* getter);

protected:
    bool NumberOf(HObject* record, int32_t& number) override;

private:
    HDBNumberingValueGetter* m_numbering;
};

HDBSearchCondition* CreateNumberSearchCondition(double number, int32_t code, HDBValueGetter* getter,
                                                bool normalize);
HDBSearchCondition* CreateCountButtonSearchCondition(double number, int32_t code, HDBValueGetter* getter,
                                                     bool normalize);
HDBSearchCondition* CreateTimeSpanSearchCondition(double seconds, int32_t code, HDBValueGetter* getter,
                                                  bool unitDay, bool unitHour, bool unitMinute, bool unitSecond,
                                                  bool normalize);
HDBSearchCondition* CreateNumberingSearchCondition(int32_t number, int32_t code, HDBNumberingValueGetter* getter);
