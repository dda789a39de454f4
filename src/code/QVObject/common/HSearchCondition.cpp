// Judging one search condition. Texts go by ASCII case folding only, as the
// condition search does; dates and time stamps by the local calendar of the
// process's time zone.
#include "QVObject/common/HSearchCondition.h"

#include <cstring>
#include <optional>

#include "TXTools/values/LocalTime.h"
#include "TXTools/strings/NoCaseText.h"
#include "TXTools/strings/ZeroTerminatedText.h"

namespace {

bool ContainsText(const HValue& tested, const HValue& condition)
{
    const char* pattern = condition.GetString();
    if (*pattern == '\0')
        return *tested.GetString() == '\0';
    // The condition's text is taken before the tested one: a non-text
    // value's text form lives in one shared buffer.
    const HBasicString<> kept(pattern);
    return FindTextNoCase(tested.GetString(), kept.GetText(), -1, -1) >= 0;
}

bool SameText(const HValue& tested, const HValue& condition)
{
    const HBasicString<> pattern(condition.GetString());
    if (pattern.IsEmpty())
        return *tested.GetString() == '\0';
    return StrICmp(tested.GetString(), pattern.GetText()) == 0;
}

// Year, month, day, hour and minute of a time stamp as one ordered number.
std::optional<int64_t> LocalMinute(int32_t timeStamp)
{
    LocalFields f{};
    if (!TimeStampToLocal(timeStamp, f))
        return std::nullopt;
    return ((((int64_t{f.year} * 13 + f.month) * 32 + f.day) * 24 + f.hour) * 60) + f.minute;
}

// The order (-1, 0, 1) of the tested value against a date or time-stamp
// condition; none when the condition is neither or the tested value is of
// the wrong kind for it.
std::optional<int> CompareInTime(const HValue& tested, const HValue& condition)
{
    if (condition.GetTag() == HValue::kDate) {
        if (tested.GetTag() != HValue::kDate && tested.GetTag() != HValue::kTimeStamp)
            return std::nullopt;
        const HDate conditionDate = *condition.GetDate();
        return tested.GetDate()->Compare(conditionDate);
    }
    if (condition.GetTag() == HValue::kTimeStamp) {
        if (tested.GetTag() != HValue::kTimeStamp)
            return std::nullopt;
        const std::optional<int64_t> mine = LocalMinute(tested.GetTimeStamp());
        const std::optional<int64_t> theirs = LocalMinute(condition.GetTimeStamp());
        if (!mine || !theirs)
            return std::nullopt;
        return (*mine > *theirs) - (*mine < *theirs);
    }
    return std::nullopt;
}

bool IsInTime(const HValue& value)
{
    return value.GetTag() == HValue::kDate || value.GetTag() == HValue::kTimeStamp;
}

bool JudgeEquality(const HValue& tested, const HValue& condition, bool equal)
{
    if (!IsInTime(condition))
        return SameText(tested, condition) == equal;
    const std::optional<int> order = CompareInTime(tested, condition);
    return order && (*order == 0) == equal;
}

bool IsNumber(const HValue& value)
{
    return value.GetTag() == HValue::kInteger || value.GetTag() == HValue::kReal;
}

// -1, 0 or 1; none when the tested value is no number.
std::optional<int> CompareNumbers(const HValue& tested, const HValue& condition)
{
    HValue number;
    HSearchCondition::NormalizeValue(tested, number);
    if (!IsNumber(number))
        return std::nullopt;
    if (number.GetTag() == HValue::kInteger && condition.GetTag() == HValue::kInteger) {
        const int32_t a = number.GetInt(), b = condition.GetInt();
        return (a > b) - (a < b);
    }
    const double a = number.GetDouble(), b = condition.GetDouble();
    return (a > b) - (a < b);
}

}  // namespace

bool HSearchCondition::Judge(const HValue& tested) const
{
    switch (op) {
    case kContains:
        return ContainsText(tested, value);
    case kNotContains:
        return !ContainsText(tested, value);
    case kEquals:
        return JudgeEquality(tested, value, true);
    case kNotEquals:
        return JudgeEquality(tested, value, false);
    case kOnOrAfter:
    case kOnOrBefore: {
        const std::optional<int> order = CompareInTime(tested, value);
        return order && (op == kOnOrAfter ? *order >= 0 : *order <= 0);
    }
    case kGreater:
    case kGreaterOrEqual:
    case kLess:
    case kLessOrEqual: {
        const std::optional<int> order = CompareNumbers(tested, value);
        if (!order)
            return false;
        switch (op) {
        case kGreater:
            return *order > 0;
        case kGreaterOrEqual:
            return *order >= 0;
        case kLess:
            return *order < 0;
        default:
            return *order <= 0;
        }
    }
    case kSet:
        return tested.GetInt() != 0;
    case kNotSet:
        return tested.GetInt() == 0;
    default:
        return false;
    }
}

void HSearchCondition::NormalizeValue(const HValue& value, HValue& result)
{
    if (value.GetTag() != HValue::kString) {
        result = value;
        return;
    }
    // A copy, so that result may be the value itself.
    const HBasicString<> whole(value.GetText());
    const char* text = whole.GetText();
    // Leading zeros go, but a text of zeros alone is the number 0.
    if (text[0] == '0' && text[1] != '\0') {
        text += std::strspn(text, "0");
        if (*text == '\0')
            --text;
    }
    // Only an integer is taken from the general text forms: a "ts." or
    // "da." text is no number.
    result.Parse(text, static_cast<int>(std::strlen(text)));
    if (result.GetTag() == HValue::kInteger)
        return;
    result.SetString(text);
    result.ConvertToDouble();
}
