// Time-span and date-span texts and rounding (see DBValueFormatSpans.h).
#include "QVObject/db/values/DBValueFormatSpans.h"

#include <cinttypes>
#include <cstdlib>
#include <limits>

#include "TXTools/process/HException.h"
#include "TXTools/values/HValue.h"
#include "TXTools/strings/ZeroTerminatedText.h"
#include "objects/model/HObject.h"

namespace {

bool IsSet(HObject& field, const char* name)
{
    return field.GetProperty(name)->GetInt() != 0;
}

// Seconds are not tested here because RoundToUnit returns before asking when they are shown. Units
// with nothing switched on end in HServerException 101, which also reaches the callers that format
// a span.
int64_t SmallestShownUnit(const HTimeSpanUnits& units)
{
    if (units.minute)
        return 60;
    if (units.hour)
        return 3600;
    if (units.day)
        return 86400;
    HTHROW(HServerException, 101);
}

// Up means toward the larger signed value, not away from zero. In whole minutes 90 gives 120 up
// and 60 down, while -90 gives -60 up and -120 down. The 64-bit type lets the smallest 32-bit span
// be negated.
int64_t RoundToUnit(int64_t seconds, const HTimeSpanUnits& units, bool up)
{
    if (units.second)
        return seconds;
    const int64_t unit = SmallestShownUnit(units);
    const int64_t magnitude = seconds < 0 ? -seconds : seconds;
    int64_t rounded = magnitude / unit * unit;
    if (magnitude % unit != 0 && ((seconds > 0 && up) || (seconds < 0 && !up)))
        rounded += unit;
    return seconds < 0 ? -rounded : rounded;
}

// WriteDateSpan uses these values as indexes into its mark tables, so the order here and there
// must stay the same.
enum class SpanLanguage { neutral, japanese, english };

SpanLanguage LanguageOf(const char* language)
{
    if (StrICmp(language, "jp") == 0)
        return SpanLanguage::japanese;
    if (StrICmp(language, "en") == 0)
        return SpanLanguage::english;
    return SpanLanguage::neutral;
}

void AppendNumber(HBasicString<>& out, const char* format, int64_t number, const char* unit = "")
{
    HBasicString<> part;
    // The unit is passed even when the format has no "%s"; printf formatting ignores surplus
    // arguments.
    part.Format(format, number, unit);
    out += part;
}

// The time span's shown parts in order, each handed to write with its
// count and the index of its unit (day 0 to second 3), after the sign.
template <class Write>
void WriteTimeSpanParts(int32_t seconds, HBasicString<>& out, const HTimeSpanUnits& units, Write write)
{
    // Rounding comes before the split so that a carry reaches the larger units. It goes down, so
    // -90 in hours and minutes is written as -120, "-00:02".
    int64_t rest = RoundToUnit(seconds, units, false);
    out.Empty();
    if (rest < 0) {
        out += "-";
        rest = -rest;
    }
    const bool shown[] = {units.day, units.hour, units.minute, units.second};
    const int64_t sizes[] = {86400, 3600, 60, 1};
    int remaining = shown[0] + shown[1] + shown[2] + shown[3];
    for (int unit = 0; unit < 4; ++unit) {
        // A hidden unit takes nothing from the rest, so its amount falls to the next shown one:
        // 90000 seconds in hours and minutes start with 25 hours.
        if (!shown[unit])
            continue;
        write(rest / sizes[unit], unit, --remaining == 0);
        rest %= sizes[unit];
    }
}

struct DateSpanParts {
    bool negative;
    int64_t years;
    int64_t months;
};

// The digits of the span hold years, then two for months, then a remainder below 100: 21105 is 2
// years, 11 months and 5. Up enlarges the magnitude whatever the sign, unlike RoundToUnit.
DateSpanParts SplitDateSpan(int32_t span, bool up, bool showMonths)
{
    const int64_t value = span;
    const int64_t magnitude = value < 0 ? -value : value;
    DateSpanParts parts{value < 0, magnitude / 10000, magnitude % 10000 / 100};
    if (up) {
        // Any remainder counts as a full month, and a twelfth month carries: 21105 becomes 3 years
        // and 0 months. Resetting the months keeps the test below from adding a second year.
        if (magnitude % 100 > 0 && ++parts.months == 12) {
            parts.months = 0;
            ++parts.years;
        }
        // With months hidden, those left over fill up a year, so 20300 gives 3 years; without up
        // they are dropped.
        if (!showMonths && parts.months > 0)
            ++parts.years;
    }
    return parts;
}

HBasicString<>& WriteDateSpan(int32_t span, HBasicString<>& out, SpanLanguage language, bool up, bool years,
                              bool months)
{
    const DateSpanParts parts = SplitDateSpan(span, up, months);
    out.Empty();
    if (parts.negative)
        out += "-";
    if (years) {
        AppendNumber(out, "%" PRId64, parts.years);
        static const char* const yearMarks[] = {",", "年", "y"};
        // The neutral comma only separates, so it is left out when no months follow. 20300 reads
        // "2,3" in neutral form, "2" with years alone, and "2y3m" in English.
        if (months || language != SpanLanguage::neutral)
            out += yearMarks[static_cast<int>(language)];
    }
    if (months) {
        AppendNumber(out, "%" PRId64, parts.months);
        static const char* const monthMarks[] = {"", "ヶ月", "m"};
        out += monthMarks[static_cast<int>(language)];
    }
    return out;
}

} // namespace

HTimeSpanUnits GetTimeSpanUnits(HObject& field)
{
    return {IsSet(field, "UnitDay"), IsSet(field, "UnitHour"), IsSet(field, "UnitMinute"), IsSet(field, "UnitSecond")};
}

int32_t RoundTimeSpan(int32_t seconds, const HTimeSpanUnits& units, bool up)
{
    const int64_t rounded = RoundToUnit(seconds, units, up);
    // Only rounding away from zero can leave the 32-bit range, and one unit back is then the
    // nearest multiple that fits: 2147483647 rounded up to minutes would be 2147483700 and becomes
    // 2147483640.
    if (rounded > std::numeric_limits<int32_t>::max() || rounded < std::numeric_limits<int32_t>::min())
        return static_cast<int32_t>(rounded > 0 ? rounded - SmallestShownUnit(units)
                                                : rounded + SmallestShownUnit(units));
    return static_cast<int32_t>(rounded);
}

// The text functions always round down, so a field's "RoundUp" takes effect only if the span
// passes through here first. The result then is a multiple of the smallest shown unit, which they
// leave unchanged.
int32_t RoundFieldTimeSpan(int32_t seconds, HObject& field)
{
    return RoundTimeSpan(seconds, GetTimeSpanUnits(field), IsSet(field, "RoundUp"));
}

HBasicString<>& FormatTimeSpanValue(int32_t seconds, HBasicString<>& out, const HTimeSpanUnits& units)
{
    WriteTimeSpanParts(seconds, out, units, [&](int64_t count, int unit, bool last) {
        // Days are not padded and the other units take two digits, even in first place: 93784
        // seconds with all units give "1:02:03:04".
        AppendNumber(out, unit == 0 ? "%" PRId64 : "%02" PRId64, count);
        if (!last)
            out += ":";
    });
    return out;
}

HBasicString<>& FormatFieldTimeSpan(int32_t seconds, HBasicString<>& out, HObject& field)
{
    return FormatTimeSpanValue(seconds, out, GetTimeSpanUnits(field));
}

HBasicString<>& FormatTimeSpanDisplay(int32_t seconds, HBasicString<>& out, const char* language,
                                      const HTimeSpanUnits& units)
{
    const SpanLanguage chosen = LanguageOf(language);
    if (chosen == SpanLanguage::neutral)
        return FormatTimeSpanValue(seconds, out, units);
    static const char* const japaneseWords[] = {"日", "時間", "分", "秒"};
    static const char* const englishFormats[] = {"%" PRId64 "d", "%" PRId64 "h", "%" PRId64 "m", "%" PRId64 "s"};
    // Every count carries its unit, so no separator or zero fill is needed, and units with a count
    // of 0 are still written: 86400 seconds in days and hours give "1d0h".
    WriteTimeSpanParts(seconds, out, units, [&](int64_t count, int unit, bool) {
        if (chosen == SpanLanguage::japanese)
            AppendNumber(out, "%" PRId64 "%s", count, japaneseWords[unit]);
        else
            AppendNumber(out, englishFormats[unit], count);
    });
    return out;
}

HBasicString<>& FormatDateSpanValue(int32_t span, HBasicString<>& out, bool up, bool years, bool months)
{
    return WriteDateSpan(span, out, SpanLanguage::neutral, up, years, months);
}

HBasicString<>& FormatFieldDateSpan(int32_t span, HBasicString<>& out, HObject& field)
{
    return FormatDateSpanValue(span, out, IsSet(field, "RoundUp"), IsSet(field, "UnitYear"), IsSet(field, "UnitMonth"));
}

HBasicString<>& FormatDateSpanDisplay(int32_t span, HBasicString<>& out, const char* language, bool up, bool years,
                                      bool months)
{
    return WriteDateSpan(span, out, LanguageOf(language), up, years, months);
}
