// Search conditions on numbers (see DBSearchConditionNumbers.h).
#include "QVObject/db/DBSearchConditionNumbers.h"

#include <functional>

#include "QVObject/db/DBValueGetter.h"
#include "TXTools/HValue.h"

namespace {

// Tests a record's number against the number of a search condition. The Create functions pass the
// search code and a mask of accepted codes to MakeSearchConditionIfAccepted, along with the
// constructor's arguments. Each comparison then goes through CompareWith, which gets the record's
// number from NumberOf and applies a standard functor. NumberOf is virtual, so count buttons and
// time spans change only how the number is read, while Numbering conditions have a CompareWith of
// their own on 32-bit integers.
constexpr uint32_t kNumberCodes = SearchCodeMask({0, 1, 6, 7, 10, 11, 12, 13});
// Codes 0 and 1 are left out here; the Numbering condition overrides neither Contains nor
// NotContains.
constexpr uint32_t kNumberingCodes = SearchCodeMask({6, 7, 10, 11, 12, 13});

} // namespace

HValue HDBNumberSearchCondition::NormalizedValue(HObject* record)
{
    // A local copy, since NormalizeNumber changes the value in place.
    HValue value = ValueOf(record);
    if (m_normalize)
        value.NormalizeNumber();
    return value;
}

bool HDBNumberSearchCondition::NumberOf(HObject* record, double& number)
{
    const HValue value = NormalizedValue(record);
    // Tested before GetDouble so that an empty value is not compared as a number; the caller's
    // number stays unchanged on this path.
    if (value.IsEmpty())
        return false;
    number = value.GetDouble();
    return true;
}

// The record's number is the left operand: with 5 in the record and 3 in the condition, Greater is
// true and Less is false. A false from NumberOf skips the comparison.
template <class Compare>
bool HDBNumberSearchCondition::CompareWith(HObject* record, Compare compare)
{
    double number = 0;
    return NumberOf(record, number) && compare(number, m_number);
}

bool HDBNumberSearchCondition::Equals(HObject* record)
{
    return CompareWith(record, std::equal_to<double>());
}

bool HDBNumberSearchCondition::Greater(HObject* record)
{
    return CompareWith(record, std::greater<double>());
}

bool HDBNumberSearchCondition::GreaterOrEqual(HObject* record)
{
    // Negating Less instead would make an empty value match.
    return CompareWith(record, std::greater_equal<double>());
}

bool HDBNumberSearchCondition::Less(HObject* record)
{
    return CompareWith(record, std::less<double>());
}

bool HDBNumberSearchCondition::LessOrEqual(HObject* record)
{
    return CompareWith(record, std::less_equal<double>());
}

bool HDBCountButtonSearchCondition::NumberOf(HObject* record, double& number)
{
    const HValue value = NormalizedValue(record);
    // Returning true with 0 lets an empty count match Equals for 0 and Less for 1.
    number = value.IsEmpty() ? 0 : value.GetDouble();
    return true;
}

bool HDBTimeSpanSearchCondition::NumberOf(HObject* record, double& number)
{
    const HValue value = NormalizedValue(record);
    if (value.IsEmpty())
        return false;
    // Only the record's side is rounded; m_number is compared as given. With minutes as the
    // smallest unit, 3599 seconds become 3540.
    number = RoundTimeSpan(value.GetInt(), m_units, false);
    return true;
}

HDBNumberingSearchCondition::HDBNumberingSearchCondition(int32_t number, int32_t code,
                                                         HDBNumberingValueGetter* getter)
    : HDBValueSearchCondition(code, getter), m_number(number), m_numbering(getter)
{
}

template <class Compare>
bool HDBNumberingSearchCondition::CompareWith(HObject* record, Compare compare)
{
    // Without a getter no comparison matches, so NotEquals, the negation of Equals, is true.
    if (!m_numbering)
        return false;
    const HValue& value = GetNumberingValue(*m_numbering, record);
    return !value.IsEmpty() && compare(value.GetInt(), m_number);
}

bool HDBNumberingSearchCondition::Equals(HObject* record)
{
    return CompareWith(record, std::equal_to<int32_t>());
}

bool HDBNumberingSearchCondition::Greater(HObject* record)
{
    return CompareWith(record, std::greater<int32_t>());
}

bool HDBNumberingSearchCondition::GreaterOrEqual(HObject* record)
{
    return CompareWith(record, std::greater_equal<int32_t>());
}

bool HDBNumberingSearchCondition::Less(HObject* record)
{
    return CompareWith(record, std::less<int32_t>());
}

bool HDBNumberingSearchCondition::LessOrEqual(HObject* record)
{
    return CompareWith(record, std::less_equal<int32_t>());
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
    // The four flags are all bool, so a swap in their order would still compile and change the
    // rounding.
    return MakeSearchConditionIfAccepted<HDBTimeSpanSearchCondition>(
        kNumberCodes, code, seconds, code, getter, HTimeSpanUnits{unitDay, unitHour, unitMinute, unitSecond},
        normalize);
}

HDBSearchCondition* CreateNumberingSearchCondition(int32_t number, int32_t code, HDBNumberingValueGetter* getter)
{
    return MakeSearchConditionIfAccepted<HDBNumberingSearchCondition>(kNumberingCodes, code, number, code, getter);
}
