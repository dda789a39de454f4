// Search conditions on numbers: Number and Calc values compared as
// doubles, count buttons (an empty count is 0), time spans rounded to the
// field's smallest unit, and the numbers behind Numbering texts.
#pragma once

#include <cstdint>

#include "QVObject/db/DBSearchCondition.h"
#include "QVObject/db/DBValueFormatSpans.h"

class HDBNumberingValueGetter;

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

// The seconds of a non-empty value rounded down to the smallest unit the
// field shows (HServerException 101 for a field that shows none).
class HDBTimeSpanSearchCondition : public HDBNumberSearchCondition {
public:
    HDBTimeSpanSearchCondition(double seconds, int32_t code, HDBValueGetter* getter, const HTimeSpanUnits& units,
                               bool normalize)
        : HDBNumberSearchCondition(seconds, code, getter, normalize), m_units(units)
    {
    }

protected:
    bool NumberOf(HObject* record, double& number) override;

private:
    HTimeSpanUnits m_units;
};

// The record's number kept behind the Numbering text, compared as 32-bit
// integers; an empty number matches none of the comparisons.
class HDBNumberingSearchCondition : public HDBValueSearchCondition {
public:
    HDBNumberingSearchCondition(int32_t number, int32_t code, HDBNumberingValueGetter* getter);

    bool Equals(HObject* record) override;
    bool NotEquals(HObject* record) override { return !Equals(record); }
    bool Greater(HObject* record) override;
    bool GreaterOrEqual(HObject* record) override;
    bool Less(HObject* record) override;
    bool LessOrEqual(HObject* record) override;

private:
    template <class Compare>
    bool CompareWith(HObject* record, Compare compare);

    int32_t m_number;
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
