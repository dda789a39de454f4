// Search conditions on numbers (see DBSearchConditionNumbers.h).
#include "QVObject/db/search/DBSearchConditionNumbers.h"

#include "QVObject/db/values/DBValueGetter.h"
#include "TXTools/values/HValue.h"

namespace {

// Compares a number read from the record with the number of the condition. The comparisons
// inherited from HDBOrderedSearchCondition call NumberOf, which each class here overrides to
// decide how the value is read and what an empty one means. The double conditions read through
// NormalizedValue, while the numbering condition takes an integer from its own getter.
constexpr uint32_t kNumberCodes = SearchCodeMask({0, 1, 6, 7, 10, 11, 12, 13});
constexpr uint32_t kNumberingCodes = SearchCodeMask({6, 7, 10, 11, 12, 13});

} // namespace

HValue HDBNumberSearchCondition::NormalizedValue(HObject* record)
{
    HValue value = ValueOf(record);
    if (m_normalize)
        value.NormalizeNumber();
    return value;
}

bool HDBNumberSearchCondition::GetEqualNumber(double& number)
{
    // Only an exact, unfolded "EQ" hands out its number; otherwise number is left untouched.
    if (GetCode() != kSearchEquals || m_normalize)
        return false;
    number = GetNumber();
    return true;
}

bool HDBNumberSearchCondition::NumberOf(HObject* record, double& number)
{
    const HValue value = NormalizedValue(record);
    // Emptiness is checked after the folding, so a value that folds to nothing also counts as no
    // number.
    if (value.IsEmpty())
        return false;
    number = value.GetDouble();
    return true;
}

bool HDBCountButtonSearchCondition::NumberOf(HObject* record, double& number)
{
    const HValue value = NormalizedValue(record);
    // An empty value takes part in the orderings as well: against "less than 5" it gives 0 < 5 and
    // matches, where a plain number condition would not.
    number = value.IsEmpty() ? 0 : value.GetDouble();
    return true;
}

bool HDBTimeSpanSearchCondition::NumberOf(HObject* record, double& number)
{
    const HValue value = NormalizedValue(record);
    // An empty value leaves before the rounding, so it cannot raise the exception for a field
    // without units.
    if (value.IsEmpty())
        return false;
    // With minutes as the smallest unit, 125 seconds become 120. The condition's own number is not
    // rounded here, so "EQ" with 120 matches and "EQ" with 125 does not.
    number = RoundTimeSpan(value.GetInt(), m_units, false);
    return true;
}

HDBNumberingSearchCondition::HDBNumberingSearchCondition(int32_t number, int32_t code,
                                                         HDBNumberingValueGetter* getter)
    : HDBOrderedSearchCondition(number, code, getter), m_numbering(getter)
{
}

bool HDBNumberingSearchCondition::NumberOf(HObject* record, int32_t& number)
{
    // Without a getter no record has a number, so only "NE" matches.
    if (!m_numbering)
        return false;
    const HValue& value = GetNumberingValue(*m_numbering, record);
    if (value.IsEmpty())
        return false;
    number = value.GetInt();
    return true;
}

HDBSearchCondition* CreateNumberSearchCondition(double number, int32_t code, HDBValueGetter* getter,
                                                bool normalize)
{
    return MakeSearchConditionIfAccepted<HDBNumberSearchCondition>(kNumberCodes, code, number, code, getter, normalize);
}

HDBSearchCondition* CreateCountButtonSearchCondition(double number, int32_t code, HDBValueGetter* getter,
                                                     bool normalize)
{
    return MakeSearchConditionIfAccepted<HDBCountButtonSearchCondition>(kNumberCodes, code, number, code, getter, normalize);
}

HDBSearchCondition* CreateTimeSpanSearchCondition(double seconds, int32_t code, HDBValueGetter* getter,
                                                  bool unitDay, bool unitHour, bool unitMinute, bool unitSecond,
                                                  bool normalize)
{
    return MakeSearchConditionIfAccepted<HDBTimeSpanSearchCondition>(
        kNumberCodes, code, seconds, code, getter, HTimeSpanUnits{unitDay, unitHour, unitMinute, unitSecond},
        normalize);
}

HDBSearchCondition* CreateNumberingSearchCondition(int32_t number, int32_t code, HDBNumberingValueGetter* getter)
{
    return MakeSearchConditionIfAccepted<HDBNumberingSearchCondition>(kNumberingCodes, code, number, code, getter);
}
