// Strict readers of typed input (see DBValueParse.h). Digit runs are read
// with a ceiling instead of atol, so "67536" cannot wrap into a 16-bit year
// 2000 nor "300" into an 8-bit minute 44.
#include "QVObject/db/values/DBValueParse.h"

#include <charconv>
#include <cstdint>
#include <limits>
#include <string_view>

#include "TXTools/values/HDateTime.h"
#include "TXTools/process/HException.h"
#include "TXTools/values/HValue.h"
#include "TXTools/values/LocalTime.h"

namespace {

// Reads numbers, dates, times and spans from text without skipping over anything unexpected. The
// date, time and span readers cut the text at its separators, and each piece must pass ReadDigits,
// so a stray sign, blank or extra separator fails there. Parts are held in 64 bits and
// range-checked before they are narrowed. The ...Value functions wrap the string readers and store
// into an HValue only on success, except that ParseDateTimeValue clears it for empty input. The
// limit of 15 digits is what a double holds without changing a decimal digit.
constexpr int kMaxNumberDigits = 15;
// Above every part any reader here accepts, and far from int64 overflow.
constexpr int64_t kDigitCeiling = int64_t{1} << 40;

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// A non-empty run of ASCII digits; its value, held at kDigitCeiling.
bool ReadDigits(std::string_view text, int64_t& value)
{
    if (text.empty())
        return false;
    value = 0;
    for (char c : text) {
        if (!IsDigit(c))
            return false;
        // Growth stops once the ceiling is reached, so a run of digits of any length stays below
        // about 1.1e13 and cannot overflow. The loop still goes on, since a later character may
        // not be a digit.
        if (value < kDigitCeiling)
            value = value * 10 + (c - '0');
    }
    if (value > kDigitCeiling)
        value = kDigitCeiling;
    return true;
}

std::string_view ViewOf(const char* text)
{
    // A string_view must not be built from a null pointer; null becomes an empty view, which the
    // readers here reject.
    return text ? std::string_view(text) : std::string_view();
}

bool IsWhiteSpace(char c)
{
    return c == ' ' || (c >= 9 && c <= 13);
}

bool ParseDate(std::string_view text, HDate& out)
{
    out = HDate::None();
    const size_t first = text.find('/');
    if (first == std::string_view::npos || first == 0)
        return false;
    const size_t second = text.find('/', first + 1);
    if (second == std::string_view::npos || second == first + 1)
        return false;
    int64_t year = 0;
    int64_t month = 0;
    int64_t day = 0;
    // Only two slashes are searched for. A third one stays in the day text, as "2/3" in
    // "2024/1/2/3", and fails as a non-digit.
    if (!ReadDigits(text.substr(0, first), year) || !ReadDigits(text.substr(first + 1, second - first - 1), month) ||
        !ReadDigits(text.substr(second + 1), day))
        return false;
    // Must come before the casts: a year held at the ceiling of 2^40 would become 0 as a 32-bit
    // int. Only upper limits are tested here; a zero part goes on to Set, whose answer decides.
    if (year > std::numeric_limits<int16_t>::max() || month > 12 || day > 31)
        return false;
    HDate date = HDate::None();
    if (!date.Set(static_cast<int>(year), static_cast<int>(month), static_cast<int>(day)))
        return false;
    out = date;
    return true;
}

bool ParseTime(std::string_view text, HTime& out, int* hasSeconds)
{
    out = HTime::None();
    if (hasSeconds)
        *hasSeconds = 0;
    const size_t first = text.find(':');
    if (first == std::string_view::npos || first == 0)
        return false;
    const size_t second = text.find(':', first + 1);
    // Refuses an empty minute before a second colon, as in "10::30". With no second colon the
    // value is npos, which never equals first + 1.
    if (second == first + 1)
        return false;
    int64_t hour = 0;
    int64_t minute = 0;
    int64_t seconds = 0;
    const size_t minuteEnd = second == std::string_view::npos ? text.size() : second;
    if (!ReadDigits(text.substr(0, first), hour) || !ReadDigits(text.substr(first + 1, minuteEnd - first - 1), minute))
        return false;
    if (second != std::string_view::npos) {
        // Set as soon as a second colon is seen, so it may be 1 even when the text is then
        // refused.
        if (hasSeconds)
            *hasSeconds = 1;
        const std::string_view secondText = text.substr(second + 1);
        // Nothing after the second colon is accepted as zero seconds: "10:30:" reads as 10:30:00
        // with hasSeconds 1.
        if (!secondText.empty() && !ReadDigits(secondText, seconds))
            return false;
    }
    if (hour >= 24 || minute >= 60 || seconds >= 60)
        return false;
    out.Set(static_cast<int>(hour), static_cast<int>(minute), static_cast<int>(seconds), 0);
    return true;
}

// Cuts text at each separator into at most count pieces; false for more.
template <size_t Count>
bool SplitAt(std::string_view text, char separator, std::string_view (&pieces)[Count], size_t& found)
{
    found = 0;
    for (size_t start = 0;;) {
        // Reached only when another piece is still to come. A separator at the end yields an empty
        // last piece, so "5:" gives "5" and "".
        if (found == Count)
            return false;
        const size_t end = text.find(separator, start);
        pieces[found++] = text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        if (end == std::string_view::npos)
            return true;
        start = end + 1;
    }
}

bool FitsInt32(int64_t number)
{
    return number >= std::numeric_limits<int32_t>::min() && number <= std::numeric_limits<int32_t>::max();
}

// The integer that parse reads, stored in out only when it was read.
bool ParseIntegerValue(bool (*parse)(const char*, int32_t&), const char* text, HValue& out)
{
    int32_t number = 0;
    if (!parse(text, number))
        return false;
    out.SetInt(number);
    return true;
}

bool Fail(int code, bool throwOnError)
{
    if (throwOnError)
        HTHROW(HServerException, code);
    // Returns false so that a caller can end with one return statement in both modes.
    return false;
}

} // namespace

bool ParseNumberText(const char* text, int length, int decimals, double& out)
{
    if (!text || length <= 0)
        return false;
    const std::string_view number(text, static_cast<size_t>(length));
    size_t position = 0;
    if (number[0] == '-')
        ++position;
    const size_t integerStart = position;
    if (position < number.size() && number[position] == '0') {
        // A leading zero must stand alone: after the 0 in "007" the next character is not '.', so
        // the text fails below. ".5" is accepted, but "-.5" is not, because the position is then
        // already 1.
        ++position;
    } else if (position < number.size() && number[position] >= '1' && number[position] <= '9') {
        while (position < number.size() && IsDigit(number[position]))
            ++position;
    } else if (!(position == 0 && number[0] == '.')) {
        return false;
    }
    const size_t integerDigits = position - integerStart;
    size_t fractionDigits = 0;
    if (position < number.size()) {
        if (number[position] != '.' || decimals <= 0)
            return false;
        const size_t fractionStart = ++position;
        while (position < number.size() && IsDigit(number[position]))
            ++position;
        fractionDigits = position - fractionStart;
        // Requires at least one digit after the point, no more than decimals, and nothing behind
        // them: with decimals 2, "1.25" passes while "1." and "1.255" fail.
        if (position != number.size() || fractionDigits == 0 || fractionDigits > static_cast<size_t>(decimals))
            return false;
    } else if (integerDigits == 0 || (integerStart == 1 && number == "-0")) {
        return false;
    }
    // A zero before the point counts as a digit too, so "0." leaves room for 14 decimals.
    if (integerDigits + fractionDigits > kMaxNumberDigits)
        return false;
    double value = 0;
    // The result needs no check, as the scan has already let through only plain decimal digits;
    // exponents, "inf" and "nan", which from_chars would take, never get here. It also ignores the
    // locale.
    std::from_chars(number.data(), number.data() + number.size(), value);
    out = value;
    return true;
}

bool GetValueAsDouble(const HValue& value, int decimals, double& out)
{
    switch (value.GetTag()) {
    case HValue::kInteger:
    case HValue::kReal:
        // The limit on decimals applies to strings only; numeric values pass as they are.
        out = value.GetDouble();
        return true;
    case HValue::kString: {
        const char* text = value.GetText();
        return ParseNumberText(text, static_cast<int>(ViewOf(text).size()), decimals, out);
    }
    default:
        return false;
    }
}

bool ParseDateString(const char* text, HDate& out)
{
    return ParseDate(ViewOf(text), out);
}

bool ParseTimeString(const char* text, HTime& out, int* hasSeconds)
{
    return ParseTime(ViewOf(text), out, hasSeconds);
}

bool ParseDateTimeString(const char* text, HDateTime& out, bool timeRequired, int* hasSeconds)
{
    out = HDateTime::None();
    if (hasSeconds)
        *hasSeconds = 0;
    std::string_view rest = ViewOf(text);
    for (;;) {
        const size_t blank = rest.find(' ');
        // With no blank, or only one as the last character, there is no time part and the text is
        // left to the date-only path, where a trailing blank fails as a non-digit.
        if (blank == std::string_view::npos || blank + 1 == rest.size())
            break;
        if (blank == 0) {
            // Removes at least the blank just found, so the loop advances. Only leading white
            // space is forgiven: a second blank between date and time reaches ParseTime and fails.
            while (!rest.empty() && IsWhiteSpace(rest.front()))
                rest.remove_prefix(1);
            continue;
        }
        HDateTime parsed = HDateTime::None();
        // Parsed into a local so that a good date followed by a bad time leaves out at None.
        if (!ParseDate(rest.substr(0, blank), parsed.date) || !ParseTime(rest.substr(blank + 1), parsed.time, hasSeconds))
            return false;
        out = parsed;
        return true;
    }
    if (timeRequired)
        return false;
    return ParseDate(rest, out.date);
}

bool ParseTimeSpanString(const char* text, int32_t& seconds)
{
    std::string_view groups[4];
    size_t count = 0;
    if (!SplitAt(ViewOf(text), ':', groups, count))
        return false;
    static constexpr int64_t kUnits[] = {1, 60, 3600, 86400};
    int64_t total = 0;
    for (size_t i = 0; i < count; ++i) {
        int64_t group = 0;
        // Groups are taken from the right, so the last is always seconds: "1:30" is 30 + 60 = 90,
        // and "1:02:03:04" is 4 + 180 + 7200 + 86400 = 93784. A group may exceed its usual range:
        // "90:00" is 5400. Empty text is one empty group and fails.
        if (!ReadDigits(groups[count - 1 - i], group))
            return false;
        total += group * kUnits[i];
    }
    // The sum cannot overflow 64 bits even with all groups at the ceiling, so testing the total is
    // enough.
    if (!FitsInt32(total))
        return false;
    seconds = static_cast<int32_t>(total);
    return true;
}

bool ParseTimeSpanValue(const char* text, HValue& out)
{
    return ParseIntegerValue(ParseTimeSpanString, text, out);
}

bool ParseDateSpanString(const char* text, int32_t& span)
{
    std::string_view parts[2];
    size_t count = 0;
    if (!SplitAt(ViewOf(text), ',', parts, count))
        return false;
    int64_t years = 0;
    int64_t months = 0;
    if (!ReadDigits(parts[0], years) || (count == 2 && !ReadDigits(parts[1], months)))
        return false;
    // "2,3" becomes 20300 and "2" becomes 20000. Months are not carried into years: "0,14" stays
    // 1400.
    const int64_t total = years * 10000 + months * 100;
    if (!FitsInt32(total))
        return false;
    span = static_cast<int32_t>(total);
    return true;
}

bool ParseDateSpanValue(const char* text, HValue& out)
{
    return ParseIntegerValue(ParseDateSpanString, text, out);
}

bool ParseDateTimeValue(const char* text, int fieldType, HValue& out, bool throwOnError)
{
    // Empty input is a valid way to clear a field, so it succeeds before fieldType is looked at,
    // even for a type refused below.
    if (!text || !*text) {
        out.Clear();
        return true;
    }
    switch (fieldType) {
    case 8: {
        HDate date = HDate::None();
        if (!ParseDateString(text, date))
            return Fail(10401, throwOnError);
        out.SetDate(date);
        return true;
    }
    case 9: {
        HTime time = HTime::None();
        if (!ParseTimeString(text, time))
            return Fail(10404, throwOnError);
        out.SetTime(time);
        return true;
    }
    case 10: {
        HDateTime dateTime = HDateTime::None();
        // The time is required here, so a date alone fails for this type. On failure out keeps its
        // earlier value.
        if (!ParseDateTimeString(text, dateTime, true))
            return Fail(10415, throwOnError);
        out.SetDateTime(dateTime);
        return true;
    }
    default:
        return Fail(101, throwOnError);
    }
}

bool DateTimeToTimeT(const HDateTime& dateTime, int32_t& out)
{
    const HDate& date = dateTime.date;
    if (!date.IsValid())
        return false;
    const HTime& time = dateTime.time;
    const bool timeValid = time.IsValid();
    int32_t stamp = 0;
    // A missing or invalid time counts as midnight, while an invalid date has already failed.
    // MakeTimeT fills a local, so out changes only on success.
    if (!MakeTimeT(stamp, date.year, date.month, date.day, timeValid ? time.hour : 0, timeValid ? time.minute : 0,
                   timeValid ? time.second : 0))
        return false;
    out = stamp;
    return true;
}
