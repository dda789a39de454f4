// Calendar arithmetic of calculated fields (see DBCalcDates.h). Moments are
// counted as seconds from 1970-01-01 0:00:00 in 64 bits, so that any two
// dates of the 16-bit years subtract without overflow, and every result is
// checked against the range its value can hold before it is formed.
#include "QVObject/db/calc/DBCalcDates.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <limits>

#include "QVObject/db/values/DBValueFormatSpans.h"
#include "objects/model/HObject.h"

namespace {

constexpr int64_t kSecondsPerDay = 86400;
constexpr int kLastYear = 32767;
constexpr int kFirstYear = -32767;
// Date spans stop at these years rather than leaving the 16-bit dates.
constexpr int kLastSpanYear = 32766;
constexpr int kFirstSpanYear = 0;
// Larger counts of years, months or days leave every date behind; holding
// them here keeps the sums below far from 64-bit overflow.
constexpr int64_t kCountLimit = int64_t{1} << 40;

// Rounds toward minus infinity, where plain division cuts toward zero: FloorDiv(-1, 86400) is -1,
// not 0, so the second before 1970 belongs to the day before it. b must not be 0.
int64_t FloorDiv(int64_t a, int64_t b)
{
    const int64_t quotient = a / b;
    return quotient - ((a % b != 0) && ((a < 0) != (b < 0)));
}

// Lies in 0 to b - 1 for a positive b, also when a is negative: FloorMod(-1, 86400) is 86399, the
// last second of a day.
int64_t FloorMod(int64_t a, int64_t b)
{
    return a - FloorDiv(a, b) * b;
}

// 24:00:00 gives 86400, one more than TimeOfDay takes, so sums have to go through FloorMod before
// they become a time again. Hundredths are dropped here.
int64_t SecondsOfDay(const HTime& time)
{
    return int64_t{time.hour} * 3600 + time.minute * 60 + time.second;
}

// Expects 0 to 86399, which FloorMod by kSecondsPerDay guarantees; other values would give hours
// past 23 or be cut by the casts.
HTime TimeOfDay(int64_t seconds)
{
    return HTime{static_cast<uint8_t>(seconds / 3600), static_cast<uint8_t>(seconds / 60 % 60),
                 static_cast<uint8_t>(seconds % 60), 0};
}

// The inverse of HDate::GetDayNumber; false outside the 16-bit years.
bool DateOfDayNumber(int64_t days, HDate& out)
{
    // Moves day 0 from 1970-01-01 to 0000-03-01. With years starting in March the leap day comes
    // last, and the calendar repeats every 400 years, or 146097 days.
    days += 719468;
    const int64_t era = FloorDiv(days, 146097);
    const int64_t dayOfEra = days - era * 146097;
    // Takes the leap days out before dividing by 365. The last term serves the closing leap day of
    // the era: day 146096 gives (146096 - 100 + 4 - 1) / 365 = 399, where 400 would result without
    // it.
    const int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    // Five months from March on always hold 153 days, so the month and its first day follow
    // without a table. Day number 0 has dayOfYear 306, hence shiftedMonth 10 and day 306 - 306 + 1
    // = 1, which is 1 January.
    const int64_t shiftedMonth = (5 * dayOfYear + 2) / 153;
    const int64_t day = dayOfYear - (153 * shiftedMonth + 2) / 5 + 1;
    const int64_t month = shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9;
    // January and February belong to the year that began the March before, so they need one year
    // more.
    const int64_t year = yearOfEra + era * 400 + (month <= 2);
    // Must come before the cast to 16 bits, which would wrap a year out of range into a wrong but
    // plausible one.
    if (year < kFirstYear || year > kLastYear)
        return false;
    out = HDate{static_cast<int16_t>(year), static_cast<uint8_t>(month), static_cast<uint8_t>(day)};
    return true;
}

// 24:00:00 yields the same moment as 0:00:00 of the next day, which is what WithoutEndOfDay builds
// on.
int64_t MomentOf(const HDateTime& dateTime)
{
    return dateTime.date.GetDayNumber() * kSecondsPerDay + SecondsOfDay(dateTime.time);
}

int64_t MomentOf(const HDate& date)
{
    return date.GetDayNumber() * kSecondsPerDay;
}

// The floor makes any started day before 1970 count in full, so moment -1 is on 1969-12-31.
bool DateOfMoment(int64_t moment, HDate& out)
{
    return DateOfDayNumber(FloorDiv(moment, kSecondsPerDay), out);
}

bool DateTimeOfMoment(int64_t moment, HDateTime& out)
{
    HDate date{};
    if (!DateOfMoment(moment, date))
        return false;
    out = HDateTime{date, TimeOfDay(FloorMod(moment, kSecondsPerDay))};
    return true;
}

// The 32-bit range spans about 68 years either way, so a difference of dates further apart has no
// result. out is written only on success.
bool FitsSeconds(int64_t seconds, int32_t& out)
{
    if (seconds < std::numeric_limits<int32_t>::min() || seconds > std::numeric_limits<int32_t>::max())
        return false;
    out = static_cast<int32_t>(seconds);
    return true;
}

HDateTime AtMidnight(const HDate& date)
{
    return HDateTime{date, HTime{0, 0, 0, 0}};
}

int64_t HeldCount(int64_t count)
{
    return std::clamp(count, -kCountLimit, kCountLimit);
}

// The date of a span step: year, month (0-based, counted from year 0) and
// day, cut to the month's length once the months are done.
struct SpanDate {
    int64_t monthIndex;
    int day;

    // Floored, so that month index -1 is month 12 of year -1 and the range checks of the callers
    // see a negative year.
    int64_t Year() const { return FloorDiv(monthIndex, 12); }
    int Month() const { return static_cast<int>(FloorMod(monthIndex, 12)) + 1; }
    HDate CutDate() const
    {
        // The year is cast to 16 bits unchecked, so callers compare Year() with the span limits
        // before they call this.
        const int year = static_cast<int>(Year());
        return HDate{static_cast<int16_t>(year), static_cast<uint8_t>(Month()),
                     static_cast<uint8_t>(std::min(day, GetDaysInMonth(year, Month())))};
    }
};

constexpr HDate kLastSpanDate{kLastYear, 12, 31};
constexpr HDate kFirstSpanDate{kFirstSpanYear, 1, 1};

// Years and months are added as one month index, then the day is cut, then the days are added.
// 2024-01-31 with 0,1,1 becomes 2024-02-29 and then 2024-03-01; another order would give other
// dates.
HDate AddSpan(const HDate& date, const int64_t (&span)[3])
{
    // Unlike months and days, a negative year count does move the date. A year outside 0 to 32766
    // becomes 32767, and since months only add, the check on moved then answers the last span
    // date.
    int64_t year = date.year + HeldCount(span[0]);
    if (year < kFirstSpanYear || year > kLastSpanYear)
        year = kLastYear;
    const SpanDate moved{year * 12 + (date.month - 1) + std::max<int64_t>(HeldCount(span[1]), 0), date.day};
    if (moved.Year() > kLastSpanYear)
        return kLastSpanDate;
    HDate result{};
    const int64_t days = moved.CutDate().GetDayNumber() + std::max<int64_t>(HeldCount(span[2]), 0);
    // Days can still carry past the last span year: 32766-12-31 plus one day is a real date in
    // 32767, yet it too is answered as 32767-12-31.
    if (!DateOfDayNumber(days, result) || result.year > kLastSpanYear)
        return kLastSpanDate;
    return result;
}

HDate SubtractSpan(const HDate& date, const int64_t (&span)[3])
{
    const int64_t years = HeldCount(span[0]);
    // Compared before subtracting, so a span longer than the year reached stops at the first span
    // date, as does a date in a negative year with a count of 0.
    if (date.year < years)
        return kFirstSpanDate;
    const int64_t year = date.year - years;
    // Reached by a negative year count, which moves forward here.
    if (year > kLastSpanYear)
        return kLastSpanDate;
    // The month index borrows from the year by itself. 2024-03-31 less one month is 2024 * 12 + 2
    // - 1 = 24289, month 2 of 2024, and CutDate then makes it the 29th.
    const SpanDate moved{year * 12 + (date.month - 1) - std::max<int64_t>(HeldCount(span[1]), 0), date.day};
    if (moved.Year() < kFirstSpanYear)
        return kFirstSpanDate;
    HDate result{};
    const int64_t days = moved.CutDate().GetDayNumber() - std::max<int64_t>(HeldCount(span[2]), 0);
    if (!DateOfDayNumber(days, result) || result.year < kFirstSpanYear)
        return kFirstSpanDate;
    return result;
}

bool IsMidnight(const HTime& time)
{
    return time.hour == 0 && time.minute == 0 && time.second == 0 && time.hundredths == 0;
}

bool IsLastDayOfMonth(const HDate& date)
{
    return date.day == date.GetDaysInMonth();
}

// 24:00:00 as the next day's 0:00:00, so that both forms of one moment
// count the same days; kept as it is where the next day has no date.
HDateTime WithoutEndOfDay(const HDateTime& dateTime)
{
    // 2024-05-01 24:00:00 becomes 2024-05-02 0:00:00. The way through seconds also clears the
    // hundredths, so a start within the first second of a day passes IsMidnight later. Only the
    // very last day has no next date.
    HDateTime normal{};
    return DateTimeOfMoment(MomentOf(dateTime), normal) ? normal : dateTime;
}

bool IsFlagSet(HObject& field, const char* name)
{
    return field.GetProperty(name)->GetInt() != 0;
}

// Reads from text up to end and leaves text behind the last digit. "12abc" gives 12, while "abc"
// or an empty part gives 0.
int64_t ReadInteger(const char*& text, const char* end)
{
    // The cast matters: isspace is undefined for negative char values, which bytes above 127 can
    // be.
    while (text < end && std::isspace(static_cast<unsigned char>(*text)))
        ++text;
    const bool negative = text < end && *text == '-';
    if (text < end && (*text == '-' || *text == '+'))
        ++text;
    uint64_t magnitude = 0;
    // One more than the largest positive value, so that the magnitude of the smallest int64_t can
    // be held too.
    constexpr uint64_t kMaxMagnitude = uint64_t{std::numeric_limits<int64_t>::max()} + 1;
    for (; text < end && *text >= '0' && *text <= '9'; ++text) {
        const auto digit = static_cast<uint64_t>(*text - '0');
        // Tests whether another digit would pass the limit before multiplying. Once the limit is
        // passed, every further digit leaves the magnitude there.
        magnitude = magnitude > (kMaxMagnitude - digit) / 10 ? kMaxMagnitude : magnitude * 10 + digit;
    }
    // The limit itself is answered directly, since it does not fit int64_t and could not be cast
    // and negated.
    if (negative)
        return magnitude == kMaxMagnitude ? std::numeric_limits<int64_t>::min() : -static_cast<int64_t>(magnitude);
    return static_cast<int64_t>(std::min<uint64_t>(magnitude, kMaxMagnitude - 1));
}

} // namespace

// Whole days come from the floor, so a negative count of -3600 gives the day before. The sum is
// formed in 64 bits.
bool AddSecondsToDate(const HDate& date, int32_t seconds, HDate& out)
{
    return date.IsValid() && DateOfMoment(MomentOf(date) + seconds, out);
}

bool SubtractSecondsFromDate(const HDate& date, int32_t seconds, HDate& out)
{
    // Subtracts in 64 bits instead of adding -seconds, because the smallest int32_t has no
    // negative in its own type.
    return date.IsValid() && DateOfMoment(MomentOf(date) - seconds, out);
}

bool AddSecondsToDateTime(const HDateTime& dateTime, int32_t seconds, HDateTime& out)
{
    return dateTime.IsValid() && DateTimeOfMoment(MomentOf(dateTime) + seconds, out);
}

bool SubtractSecondsFromDateTime(const HDateTime& dateTime, int32_t seconds, HDateTime& out)
{
    return dateTime.IsValid() && DateTimeOfMoment(MomentOf(dateTime) - seconds, out);
}

bool AddSecondsToTime(const HTime& time, int32_t seconds, HTime& out)
{
    if (!time.IsValid())
        return false;
    // 23:00:00 plus 7200 is 90000, which wraps to 3600 and so to 1:00:00.
    out = TimeOfDay(FloorMod(SecondsOfDay(time) + seconds, kSecondsPerDay));
    return true;
}

bool SubtractSecondsFromTime(const HTime& time, int32_t seconds, HTime& out)
{
    if (!time.IsValid())
        return false;
    // 0:30:00 less 3600 is -1800, which wraps to 84600 and so to 23:30:00.
    out = TimeOfDay(FloorMod(SecondsOfDay(time) - seconds, kSecondsPerDay));
    return true;
}

// The other differences with a date end here, so the validity check and the 32-bit limit apply to
// them as well. The checks run before any day number is formed.
bool DiffDateTimes(const HDateTime& a, const HDateTime& b, int32_t& seconds)
{
    return a.IsValid() && b.IsValid() && FitsSeconds(MomentOf(a) - MomentOf(b), seconds);
}

bool DiffDates(const HDate& a, const HDate& b, int32_t& seconds)
{
    return DiffDateTimes(AtMidnight(a), AtMidnight(b), seconds);
}

bool DiffDateAndDateTime(const HDate& a, const HDateTime& b, int32_t& seconds)
{
    return DiffDateTimes(AtMidnight(a), b, seconds);
}

bool DiffDateTimeAndDate(const HDateTime& a, const HDate& b, int32_t& seconds)
{
    return DiffDateTimes(a, AtMidnight(b), seconds);
}

bool DiffTimes(const HTime& a, const HTime& b, int32_t& seconds)
{
    return a.IsValid() && b.IsValid() && FitsSeconds(SecondsOfDay(a) - SecondsOfDay(b), seconds);
}

bool AddSpans(int32_t a, int32_t b, int32_t& seconds)
{
    return FitsSeconds(int64_t{a} + b, seconds);
}

bool SubtractSpans(int32_t a, int32_t b, int32_t& seconds)
{
    return FitsSeconds(int64_t{a} - b, seconds);
}

bool AddDateSpanToDate(const HDate& date, const int64_t (&span)[3], HDate& out)
{
    if (!date.IsValid())
        return false;
    out = AddSpan(date, span);
    return true;
}

bool SubtractDateSpanFromDate(const HDate& date, const int64_t (&span)[3], HDate& out)
{
    if (!date.IsValid())
        return false;
    out = SubtractSpan(date, span);
    return true;
}

bool AddDateSpanToDate(const HDate& date, const char* span, HDate& out)
{
    int64_t numbers[3];
    // numbers holds nothing until the parse succeeds, so the parse has to stay first in the
    // condition.
    return ParseNumberTriple(span, numbers) && AddDateSpanToDate(date, numbers, out);
}

bool SubtractDateSpanFromDate(const HDate& date, const char* span, HDate& out)
{
    int64_t numbers[3];
    return ParseNumberTriple(span, numbers) && SubtractDateSpanFromDate(date, numbers, out);
}

bool AddDateSpanToDateTime(const HDateTime& dateTime, const char* span, HDateTime& out)
{
    // A separate date keeps out untouched on failure. The time is checked here because the date
    // functions see only the date.
    HDate date{};
    if (!dateTime.time.IsValid() || !AddDateSpanToDate(dateTime.date, span, date))
        return false;
    out = HDateTime{date, dateTime.time};
    return true;
}

bool SubtractDateSpanFromDateTime(const HDateTime& dateTime, const char* span, HDateTime& out)
{
    HDate date{};
    if (!dateTime.time.IsValid() || !SubtractDateSpanFromDate(dateTime.date, span, date))
        return false;
    out = HDateTime{date, dateTime.time};
    return true;
}

int32_t DiffYearsMonths(const HDateTime& later, const HDateTime& earlier, bool roundUp, bool months)
{
    HDate from = earlier.date;
    // Stepping back a day makes the start day count: 2024-01-01 0:00:00 becomes 2023-12-31, and up
    // to 2024-01-31 that is exactly one month.
    if (IsMidnight(earlier.time))
        from.PrevDay();
    const HDate& to = later.date;
    int64_t count = (int64_t{to.year} - from.year) * 12 + to.month - from.month;
    int64_t rest = 0;
    if (to.day > from.day) {
        // A shorter end month still completes the month: from the 31st to 28 February 2023, the
        // last day, nothing is taken off.
        rest = to.day - from.day;
    } else if (to.day < from.day && !IsLastDayOfMonth(to)) {
        // The last month is not full, so it is returned as days. 20 January to 5 March counts 2
        // months, then 1 with a rest of 5 - 20 + 31 = 16 days. Only whether rest is above 0
        // matters later.
        --count;
        rest = to.day - from.day + GetDaysInMonth(from.year, from.month);
    }
    if (roundUp && rest > 0)
        ++count;
    // 14 months give 1 * 10000 + 2 * 100 = 10200.
    if (months)
        return static_cast<int32_t>(count / 12 * 10000 + count % 12 * 100);
    // 14 months give 10000, or 20000 when rounding up. Any two 16-bit years stay well within 32
    // bits.
    return static_cast<int32_t>((count / 12 + (roundUp && count % 12 > 0)) * 10000);
}

bool DiffWithUnits(HObject& field, const HDateTime& a, const HDateTime& b, int32_t& out)
{
    if (!a.IsValid() || !b.IsValid())
        return false;
    if (HasYearMonthUnit(field)) {
        const bool roundUp = IsFlagSet(field, "RoundUp");
        const bool months = IsFlagSet(field, "UnitMonth");
        // Both ends are normalised before they are compared, so that 24:00:00 and the next 0:00:00
        // are equal and the smaller one is passed as earlier.
        const HDateTime first = WithoutEndOfDay(a);
        const HDateTime second = WithoutEndOfDay(b);
        // Negating turns the rounding direction round, so the flag is inverted. From 20 February
        // back to 10 January, both at noon, RoundUp gives -100 and no RoundUp gives -200.
        out = first.Compare(second) < 0 ? -DiffYearsMonths(second, first, !roundUp, months)
                                        : DiffYearsMonths(first, second, roundUp, months);
        return true;
    }
    int32_t seconds = 0;
    if (!DiffDateTimes(a, b, seconds))
        return false;
    out = RoundFieldTimeSpan(seconds, field);
    return true;
}

bool HasYearMonthUnit(HObject& field)
{
    return IsFlagSet(field, "UnitYear") || IsFlagSet(field, "UnitMonth");
}

HBasicString<>& FormatNumberTriple(int64_t a, int64_t b, int64_t c, HBasicString<>& out)
{
    out.Format("%ld,%ld,%ld", static_cast<long>(a), static_cast<long>(b), static_cast<long>(c));
    return out;
}

bool ParseNumberTriple(const char* text, int64_t numbers[3])
{
    if (!text || !*text)
        return false;
    // Only the first two commas divide the text. In "1,2,3,4" the third part is "3,4", which reads
    // as 3, and ",," reads as three zeros.
    const char* first = std::strchr(text, ',');
    const char* second = first ? std::strchr(first + 1, ',') : nullptr;
    if (!second)
        return false;
    const char* parts[3][2] = {{text, first}, {first + 1, second}, {second + 1, second + 1 + std::strlen(second + 1)}};
    for (int index = 0; index < 3; ++index) {
        const char* part = parts[index][0];
        // The end of each part bounds the reading, so a part of blanks cannot run on into the
        // number after the comma.
        numbers[index] = ReadInteger(part, parts[index][1]);
    }
    return true;
}
