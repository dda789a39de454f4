// Value converters and the date-time comparator (see DBConvert.h).
#include "QVObject/db/catalogue/DBConvert.h"

#include <cmath>
#include <cstdlib>
#include <new>

#include "QVObject/db/calc/DBCalcResultTypes.h"
#include "QVObject/db/fields/HDBField.h"
#include "QVObject/db/fields/HDBFieldDefs.h"
#include "TXTools/values/HDateTime.h"
#include "TXTools/process/HException.h"
#include "TXTools/values/HTime.h"

namespace {

constexpr int kNotMade = 2;

bool IsSet(HDBField* field, const char* name)
{
    return field->GetProperty(name)->GetInt() != 0;
}

bool IsTextField(HDBField* field)
{
    const int32_t type = field->GetType();
    return type == HDBFieldDefs::kString || type == HDBFieldDefs::kText;
}

// Gives every converter class the same function signature, so that the choice of a converter can
// be handed round as a plain function pointer. Nothing is allocated until Create calls the
// pointer.
template <class Converter>
HDBValueConverter* Make(HDBField* source, HDBField* target)
{
    return new Converter(source, target);
}

using Maker = HDBValueConverter* (*)(HDBField*, HDBField*);

// The converter of a calculated time's kind into a text field.
Maker TimeKindToText(int32_t kind)
{
    switch (kind) {
    case kDateKind:
        return &Make<HDBDateToStringConverter>;
    case kTimeKind:
        return &Make<HDBTimeToStringConverter>;
    case kDateTimeKind:
        return &Make<HDBDateTimeToStringConverter>;
    case kTimeSpanKind:
        return &Make<HDBTimeSpanToStringConverter>;
    case kDateSpanKind:
        return &Make<HDBDateSpanToStringConverter>;
    default:
        return &Make<HDBNoChangeConverter>;
    }
}

Maker ToText(HDBField* source)
{
    switch (source->GetType()) {
    // A calculated number goes the way of a stored one, so the converter reads "Decimal" from
    // either kind of source field.
    case HDBFieldDefs::kNumber:
    case HDBFieldDefs::kCalc:
        return &Make<HDBNumberToStringConverter>;
    case HDBFieldDefs::kDate:
        return &Make<HDBDateToStringConverter>;
    case HDBFieldDefs::kTime:
        return &Make<HDBTimeToStringConverter>;
    case HDBFieldDefs::kDateTime:
        return &Make<HDBDateTimeToStringConverter>;
    case HDBFieldDefs::kTimeSpan:
        return &Make<HDBTimeSpanToStringConverter>;
    case HDBFieldDefs::kTimeCalc:
    case HDBFieldDefs::kCurTimeCalc:
        // The type of these fields does not tell what they yield; the result type does, so a
        // calculated date and a calculated span end in different converters.
        return TimeKindToText(GetTimeCalcResultTypeOf(source));
    default:
        return &Make<HDBNoChangeConverter>;
    }
}

// The order of the tests matters. A string source is settled first and is only ever changed for a
// number target. A checkbox list comes next, so it never reaches ToText; into a string field it
// goes unchanged, commas included, because only kText gets one item a line. Every other source is
// converted only for a string or text target: a kText source into a number field, for example, is
// passed on as it is.
Maker ChooseMaker(HDBField* source, HDBField* target)
{
    const int32_t from = source->GetType();
    const int32_t to = target->GetType();
    if (from == HDBFieldDefs::kString)
        return to == HDBFieldDefs::kNumber ? &Make<HDBStringToNumberConverter> : &Make<HDBNoChangeConverter>;
    if (from == HDBFieldDefs::kCheckBoxList) {
        if (to == HDBFieldDefs::kText)
            return &Make<HDBCheckBoxListToTextConverter>;
        if (to == HDBFieldDefs::kCheckBoxList)
            return &Make<HDBCheckBoxListToCheckBoxListConverter>;
        return &Make<HDBNoChangeConverter>;
    }
    return IsTextField(target) ? ToText(source) : &Make<HDBNoChangeConverter>;
}

} // namespace

// The reference returned is either the caller's own argument or m_result, so it must be used or
// copied before the argument goes or the converter is called again.
const HValue& HDBValueConverter::Convert(const HValue& value)
{
    if (value.IsEmpty())
        return value;
    // A converter may leave the result unset, as the string to number one does for "1e999".
    // Without the clearing, the value of the record before would come back in its place.
    m_result.Clear();
    ConvertValue(value, m_result);
    return m_result;
}

void HDBStringToNumberConverter::ConvertValue(const HValue& value, HValue& result)
{
    // No end pointer is asked for, so trailing text is ignored: "12abc" gives 12, and "abc" gives
    // 0, not an empty value.
    const double number = std::strtod(value.GetString(), nullptr);
    if (std::isfinite(number))
        result.SetReal(number);
}

HDBNumberToStringConverter::HDBNumberToStringConverter(HDBField* source, HDBField* target)
    : HDBValueConverter(source, target), m_decimals(source->GetProperty("Decimal")->GetInt())
{
}

void HDBNumberToStringConverter::ConvertValue(const HValue& value, HValue& result)
{
    HBasicString<> text;
    // The value is wrapped as a real first, so the formatter is handed the same kind of value
    // whether the source held an integer or a real.
    result.SetString(FormatNumberValue(HValue().SetReal(value.GetDouble()), m_decimals, text));
}

void HDBDateToStringConverter::ConvertValue(const HValue& value, HValue& result)
{
    HBasicString<> text;
    const HDate* date = value.GetDate();
    // A value that holds no date is passed on unchanged instead of becoming an empty text; the
    // time and date-time converters do the same.
    if (date)
        result.SetString(FormatDateValue(*date, text));
    else
        result = value;
}

HDBTimeToStringConverter::HDBTimeToStringConverter(HDBField* source, HDBField* target)
    : HDBValueConverter(source, target), m_seconds(IsSet(source, "Second"))
{
}

void HDBTimeToStringConverter::ConvertValue(const HValue& value, HValue& result)
{
    HBasicString<> text;
    const HTime* time = value.GetTime();
    if (time)
        result.SetString(FormatTimeValue(*time, text, m_seconds));
    else
        result = value;
}

// The flag is read once, here. A later change of the source field's "Second" does not reach a
// converter already made.
HDBDateTimeToStringConverter::HDBDateTimeToStringConverter(HDBField* source, HDBField* target)
    : HDBValueConverter(source, target), m_seconds(IsSet(source, "Second"))
{
}

void HDBDateTimeToStringConverter::ConvertValue(const HValue& value, HValue& result)
{
    HBasicString<> text;
    const HDateTime* dateTime = value.GetDateTime();
    if (dateTime)
        result.SetString(FormatDateTimeValue(*dateTime, text, m_seconds));
    else
        result = value;
}

HDBTimeSpanToStringConverter::HDBTimeSpanToStringConverter(HDBField* source, HDBField* target)
    : HDBValueConverter(source, target), m_units(GetTimeSpanUnits(*source))
{
}

void HDBTimeSpanToStringConverter::ConvertValue(const HValue& value, HValue& result)
{
    HBasicString<> text;
    result.SetString(FormatTimeSpanValue(value.GetInt(), text, m_units));
}

HDBDateSpanToStringConverter::HDBDateSpanToStringConverter(HDBField* source, HDBField* target)
    : HDBValueConverter(source, target), m_years(IsSet(source, "UnitYear")), m_months(IsSet(source, "UnitMonth")),
      m_up(IsSet(source, "RoundUp"))
{
}

void HDBDateSpanToStringConverter::ConvertValue(const HValue& value, HValue& result)
{
    HBasicString<> text;
    result.SetString(FormatDateSpanValue(value.GetInt(), text, m_up, m_years, m_months));
}

void HDBCheckBoxListToTextConverter::ConvertValue(const HValue& value, HValue& result)
{
    HBasicString<> text;
    // The line break replaces the comma, so it stands between items and not after the last: "a,b"
    // becomes two lines, and "a,,b" has an empty line in the middle.
    for (const char* at = value.GetString(); *at; ++at) {
        if (*at == ',')
            text += "\r\n";
        else
            text += *at;
    }
    result.SetString(text);
}

// The option texts are taken from the target field here, once, so that each value converted later
// is ordered without going back to the field.
HDBCheckBoxListToCheckBoxListConverter::HDBCheckBoxListToCheckBoxListConverter(HDBField* source, HDBField* target)
    : HDBValueConverter(source, target), m_options(GetOptionTexts(*target))
{
}

void HDBCheckBoxListToCheckBoxListConverter::ConvertValue(const HValue& value, HValue& result)
{
    HBasicString<> text;
    result.SetString(OrderSelectItems(value.GetString(), m_options, text, false));
}

HDBValueConverter* HDBValueConverterFactory::Create(HDBField* source, HDBField* target)
{
    try {
        // Room is made before the converter is allocated, so that emplace_back need not grow the
        // vector afterwards. If it grew and failed then, the new converter would have no owner yet
        // and would leak.
        m_made.reserve(m_made.size() + 1);
        m_made.emplace_back(ChooseMaker(source, target)(source, target));
    } catch (const std::bad_alloc&) {
        HTHROW(HToolsException, kNotMade);
    }
    // The vector may move its pointers as it grows, but the converters stay where they are, so
    // those handed out earlier remain valid. Each call makes a new one, even for a pair of fields
    // seen before.
    return m_made.back().get();
}

HDBValueConverterFactory& GetDBValueConverterFactory()
{
    static HDBValueConverterFactory factory;
    return factory;
}

int HDBDateTimeComparator::CompareTime(const HTime& a, const HTime& b, bool seconds) const
{
    if (a.hour != b.hour)
        return a.hour - b.hour;
    if (a.minute != b.minute)
        return a.minute - b.minute;
    // For 10:15:30 against 10:15:45 the result is -15 with seconds and 0 without.
    return seconds ? a.second - b.second : 0;
}

int HDBDateTimeComparator::CompareDateTime(const HDateTime& a, const HDateTime& b, bool seconds) const
{
    const int byDate = a.date.Compare(b.date);
    if (byDate != 0)
        return byDate;
    // On the same date, a value without a valid time equals every other one. It thus equals both
    // 09:00 and 10:00, which differ from each other, so the result serves for matching values and
    // not as a sort order.
    if (!b.time.IsValid() || !a.time.IsValid())
        return 0;
    return CompareTime(a.time, b.time, seconds);
}

HDBDateTimeComparator& GetDBDateTimeComparator()
{
    static HDBDateTimeComparator comparator;
    return comparator;
}
