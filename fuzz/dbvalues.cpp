// What users type into database fields: the first byte picks the reader
// (number, date, time, date-time, time span, date span, typed date-time
// value), the rest is the text. Whatever a reader accepts is in range, and
// the value's own text form reads back to the same value; a refused text
// leaves a date or time at its none form. The last choice orders selection
// items, which must keep every item.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "QVObject/db/values/DBValueFormat.h"
#include "QVObject/db/values/DBValueFormatSpans.h"
#include "QVObject/db/values/DBValueParse.h"
#include "TXTools/values/HDateTime.h"
#include "TXTools/process/HException.h"
#include "TXTools/values/HValue.h"

namespace {

// A refused text is not examined further. An accepted one must be strictly inside plus or minus
// 1e15, which also rules out NaN, since every comparison with it is false.
void CheckNumber(const std::string& text, int decimals)
{
    double number = 0;
    if (!ParseNumberText(text.data(), static_cast<int>(text.size()), decimals, number))
        return;
    FUZZ_CHECK(number > -1e15 && number < 1e15);
    FUZZ_CHECK(text.find_first_not_of("-.0123456789") == std::string::npos);
    const size_t point = text.find('.');
    // For "1.25" the point is at 1, so 4 - 1 - 1 = 2 digits follow it: fine with two decimals, a
    // failure with one.
    FUZZ_CHECK(point == std::string::npos || text.size() - point - 1 <= static_cast<size_t>(decimals));
    HValue value;
    value.SetString(text.c_str());
    double again = 0;
    // The second way of reading the same text must give exactly the same double, with no
    // tolerance.
    FUZZ_CHECK(GetValueAsDouble(value, decimals, again) && again == number);
}

void CheckDate(const std::string& text)
{
    // The date starts out filled, so the comparison with None shows that the reader itself reset
    // it on refusal.
    HDate date{1, 1, 1};
    if (!ParseDateString(text.c_str(), date)) {
        FUZZ_CHECK(date == HDate::None());
        return;
    }
    FUZZ_CHECK(date.IsValid());
    HBasicString<> plain;
    HDate back{1, 1, 1};
    FUZZ_CHECK(ParseDateString(FormatDateValue(date, plain), back) && back == date);
}

void CheckTime(const std::string& text)
{
    HTime time{1, 1, 1, 1};
    int hasSeconds = 0;
    if (!ParseTimeString(text.c_str(), time, &hasSeconds)) {
        FUZZ_CHECK(time == HTime::None());
        return;
    }
    // Hundredths must be zero, not merely in range.
    FUZZ_CHECK(time.hour < 24 && time.minute < 60 && time.second < 60 && time.hundredths == 0);
    HBasicString<> plain;
    HTime back{1, 1, 1, 1};
    // All parts are compared, so a time such as 12:34:56 only passes if its text form keeps the
    // seconds.
    FUZZ_CHECK(ParseTimeString(FormatTimeValue(time, plain, true), back) && back == time);
}

// With timeRequired false, a date alone is acceptable and leaves the time at None; with true, the
// time must be valid.
void CheckDateTime(const std::string& text, bool timeRequired)
{
    HDateTime moment{};
    if (!ParseDateTimeString(text.c_str(), moment, timeRequired)) {
        FUZZ_CHECK(moment == HDateTime::None());
        return;
    }
    FUZZ_CHECK(moment.date.IsValid());
    FUZZ_CHECK(moment.time.IsValid() || (!timeRequired && moment.time == HTime::None()));
    HBasicString<> plain;
    HDateTime back{};
    // The read back asks for a time, so it is tried only when there is one.
    if (moment.time.IsValid())
        FUZZ_CHECK(ParseDateTimeString(FormatDateTimeValue(moment, plain, true), back, true) && back == moment);
    // The result is not checked; the conversion is simply run on every accepted moment, including
    // one without a time.
    int32_t stamp = 0;
    DateTimeToTimeT(moment, stamp);
}

void CheckTimeSpan(const std::string& text)
{
    // Starting at -1 makes the range check fail if the reader accepts a text without storing a
    // result.
    int32_t seconds = -1;
    if (!ParseTimeSpanString(text.c_str(), seconds))
        return;
    FUZZ_CHECK(seconds >= 0);
    HBasicString<> plain;
    int32_t back = -1;
    FUZZ_CHECK(ParseTimeSpanString(FormatTimeSpanValue(seconds, plain, {true, true, true, true}), back) &&
               back == seconds);
    // Rounded with only the first unit switched on, a span must be whole days: 90000 seconds has
    // to become a multiple of 86400, such as 86400 or 172800.
    FUZZ_CHECK(RoundTimeSpan(seconds, {true, false, false, false}, true) % 86400 == 0);
}

void CheckDateSpan(const std::string& text)
{
    int32_t span = -1;
    if (!ParseDateSpanString(text.c_str(), span))
        return;
    // The last two decimal digits of a span must be zero: 10200 passes, 10203 does not.
    FUZZ_CHECK(span >= 0 && span % 100 == 0);
    HBasicString<> plain;
    int32_t back = -1;
    FUZZ_CHECK(ParseDateSpanString(FormatDateSpanValue(span, plain, false, true, true), back) && back == span);
}

// Parses the text twice, first reporting refusal by the return value, then by an exception, and
// requires both to agree.
void CheckTypedValue(const std::string& text, int type)
{
    HValue value;
    const bool parsed = ParseDateTimeValue(text.c_str(), type, value, false);
    int code = 0;
    try {
        // Returning normally counts as acceptance, so a false result here fails the check; a
        // refusal has to throw.
        FUZZ_CHECK(ParseDateTimeValue(text.c_str(), type, value, true) == parsed && parsed);
    } catch (const HServerException& error) {
        code = error.GetCode();
    }
    // An exception carrying code 0 would fail here when the text was refused.
    FUZZ_CHECK(parsed == (code == 0));
    FUZZ_CHECK(code == 0 || code == 101 || code == 10401 || code == 10404 || code == 10415);
}

// Splits at commas and drops empty items, so "a,b,,c" gives a, b and c. The closing zero acts as a
// last separator, which is how the final item gets stored.
std::vector<std::string> Items(const char* text)
{
    std::vector<std::string> items;
    std::string item;
    for (const char* c = text;; ++c) {
        if (*c == ',' || *c == 0) {
            if (!item.empty())
                items.push_back(item);
            item.clear();
            if (*c == 0)
                return items;
        } else {
            item += *c;
        }
    }
}

void CheckSelection(const std::string& value, FuzzInput& input)
{
    HOptionTexts options;
    while (input.Remaining() > 0)
        options.emplace_back(input.TakePart().c_str());
    HBasicString<> out;
    std::vector<std::string> before = Items(value.c_str());
    // Items copies the texts, so out can be reused by the second call below without changing this
    // list.
    std::vector<std::string> after = Items(OrderSelectItems(value.c_str(), options, out, false));
    // Sorted copies are compared because the order may change but the number of each item may not:
    // "b,a,b" must still hold one a and two b.
    std::sort(before.begin(), before.end());
    std::sort(after.begin(), after.end());
    FUZZ_CHECK(before == after);
    std::vector<std::string> unique = Items(OrderSelectItems(value.c_str(), options, out, true));
    std::sort(unique.begin(), unique.end());
    // On sorted ranges std::includes counts repeats, so the unique form may neither invent an item
    // nor hold one more often than the value did.
    FUZZ_CHECK(std::includes(before.begin(), before.end(), unique.begin(), unique.end()));
    // Each option takes one item, so only a repeated option repeats an item.
    std::sort(options.begin(), options.end(), [](const HBasicString<>& a, const HBasicString<>& b) {
        return std::strcmp(a, b) < 0;
    });
    // After sorting, equal options are neighbours, so finding no equal pair proves them all
    // distinct.
    const bool distinctOptions = std::adjacent_find(options.begin(), options.end(), [](const HBasicString<>& a,
                                                                                        const HBasicString<>& b) {
                                     return std::strcmp(a, b) == 0;
                                 }) == options.end();
    FUZZ_CHECK(!distinctOptions || std::adjacent_find(unique.begin(), unique.end()) == unique.end());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput input(data, size);
    const uint8_t choice = input.TakeByte();
    // The first part is always the text to read; what remains serves only the selection check, as
    // its options.
    const std::string text = input.TakePart();
    switch (choice % 11) {
    case 0:
        // The quotient sets the decimals, from 0 to 15: choice 22 has remainder 0 and quotient 2,
        // so two decimals.
        CheckNumber(text, choice / 11 % 16);
        break;
    case 1:
        CheckDate(text);
        break;
    case 2:
        CheckTime(text);
        break;
    case 3:
        CheckDateTime(text, true);
        break;
    case 4:
        CheckDateTime(text, false);
        break;
    case 5:
        CheckTimeSpan(text);
        break;
    case 6:
        CheckDateSpan(text);
        break;
    case 7:
    case 8:
    case 9:
        // Remainders 7 and 8 give types 8 and 9. Remainder 9 passes the quotient instead, so
        // choice 20 gives type 1 and choice 251 type 22, which lets unusual type numbers through.
        CheckTypedValue(text, choice % 11 == 9 ? choice / 11 : choice % 11 + 1);
        break;
    default:
        CheckSelection(text, input);
        break;
    }
    return 0;
}
