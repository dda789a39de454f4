// Random values, before 1970 and after 2037 among them, checked against the
// texts and numbers Python's decimal, datetime and zoneinfo give for them
// (fixtures/value_format_reference.py writes the cases and the expected
// results; it runs under this process's TZ).
#include <gtest/gtest.h>

#include <charconv>
#include <cstdint>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "DBValueTestSupport.h"
#include "ReferenceCases.h"
#include "QVObject/db/values/DBValueFormat.h"
#include "QVObject/db/values/DBValueFormatSpans.h"
#include "QVObject/db/values/DBValueParse.h"
#include "TXTools/values/HDateTime.h"
#include "TXTools/process/HException.h"
#include "TXTools/values/HValue.h"

namespace {

// How many cases are asked for per kind. The kinds are the names in the table of the test at the
// end.
constexpr int kCasesPerKind = 500;

// Reads the number with from_chars, which ignores the locale, so a decimal point means the same
// under any setting. Text that is no number leaves 0.
double Real(const std::string& text)
{
    double number = 0;
    std::from_chars(text.data(), text.data() + text.size(), number);
    return number;
}

// Throws when the text is no number or does not fit an int, so a malformed case does not pass
// quietly as 0.
int Int(const std::string& text)
{
    return std::stoi(text);
}

// Empty text means agreement, as in the checks below. Results can therefore be joined with +=, and
// the sum stays empty only when every part agrees.
std::string Differs(const std::string& what, const std::string& got, const std::string& expected)
{
    return got == expected ? "" : what + ": got \"" + got + "\", expected \"" + expected + "\"";
}

std::string CheckRound(const Fields& f)
{
    // The result must equal the reference exactly, with no tolerance, as both are doubles read or
    // rounded to the nearest value.
    const double got = RoundToDecimals(Real(f[1]), Int(f[2]), f[3] == "1");
    std::ostringstream text;
    // 17 digits tell any two different doubles apart, so a miss in the last bit is visible in the
    // message.
    text.precision(17);
    text << got;
    return got == Real(f[4]) ? "" : "rounded to " + text.str();
}

std::string CheckDisplay(const Fields& f)
{
    HValue value;
    // The marker "i" picks an integer value, and anything else a real one, so both kinds of number
    // go through the same formatter.
    if (f[1] == "i")
        value.SetInt(Int(f[2]));
    else
        value.SetReal(Real(f[2]));
    HValue style;
    // "-" leaves the style empty, which is how a case without a style is passed on.
    if (f[5] != "-")
        style.SetString(f[5].c_str());
    HBasicString<> out;
    return Differs("display", Text(FormatNumberDisplay(value, Int(f[3]), f[4] == "1", style, out)), f[6]);
}

std::string CheckDate(const Fields& f)
{
    HDate date = HDate::None();
    const bool valid = f[2] == "1";
    if (ParseDateString(f[1].c_str(), date) != valid)
        return valid ? "refused" : "accepted";
    // A refused text must leave the date as it was before the call, at None, and not half filled.
    if (!valid)
        return date == HDate::None() ? "" : "kept a refused date";
    HBasicString<> out;
    return Differs("date", Text(FormatDateValue(date, out)), f[3] + "/" + f[4] + "/" + f[5]);
}

std::string CheckTime(const Fields& f)
{
    HTime time = HTime::None();
    // Neither 0 nor 1, so a parser that never writes the flag does not match by chance.
    int hasSeconds = -1;
    const bool valid = f[2] == "1";
    if (ParseTimeString(f[1].c_str(), time, &hasSeconds) != valid)
        return valid ? "refused" : "accepted";
    // Compared before the validity is looked at, so the flag has to be right for refused texts as
    // well.
    if (hasSeconds != Int(f[6]))
        return "seconds flag " + std::to_string(hasSeconds);
    if (!valid)
        return time == HTime::None() ? "" : "kept a refused time";
    char expected[32];
    // The hour is not padded, but minutes and seconds are: 9, 5 and 7 become "9:05:07". Without
    // seconds the shorter format has no place for the last argument, and printf ignores it.
    std::snprintf(expected, sizeof expected, hasSeconds ? "%d:%02d:%02d" : "%d:%02d", Int(f[3]), Int(f[4]), Int(f[5]));
    HBasicString<> out;
    return Differs("time", Text(FormatTimeValue(time, out, hasSeconds != 0)), expected);
}

std::string CheckStamp(const Fields& f)
{
    HDateTime moment = HDateTime::None();
    // The casts are needed because braces do not allow an int to be narrowed to the smaller
    // members.
    moment.date = HDate{static_cast<int16_t>(Int(f[1])), static_cast<uint8_t>(Int(f[2])), static_cast<uint8_t>(Int(f[3]))};
    moment.time = HTime{static_cast<uint8_t>(Int(f[4])), static_cast<uint8_t>(Int(f[5])), static_cast<uint8_t>(Int(f[6])), 0};
    int32_t stamp = 0;
    const bool made = DateTimeToTimeT(moment, stamp);
    // A moment that cannot be turned into a stamp is compared as "-", so a wrong refusal and a
    // wrong number are reported alike.
    return Differs("stamp", made ? std::to_string(stamp) : "-", f[7]);
}

// A round trip: the text is parsed, its parts are compared with the reference, and formatting them
// must give back the very same text.
std::string CheckDateTime(const Fields& f)
{
    HDateTime moment = HDateTime::None();
    int hasSeconds = 0;
    if (!ParseDateTimeString(f[1].c_str(), moment, true, &hasSeconds))
        return "refused";
    const HDateTime expected{{static_cast<int16_t>(Int(f[2])), static_cast<uint8_t>(Int(f[3])), static_cast<uint8_t>(Int(f[4]))},
                             {static_cast<uint8_t>(Int(f[5])), static_cast<uint8_t>(Int(f[6])), static_cast<uint8_t>(Int(f[7])), 0}};
    if (!(moment == expected) || hasSeconds != 1)
        return "read other fields";
    HBasicString<> out;
    return Differs("date-time", Text(FormatDateTimeValue(moment, out, true)), f[1]);
}

std::string CheckTimeSpan(const Fields& f)
{
    const int32_t seconds = Int(f[1]);
    // One character per unit, in the order of the members: "0110" switches on the second and the
    // third.
    const HTimeSpanUnits units{f[2][0] == '1', f[2][1] == '1', f[2][2] == '1', f[2][3] == '1'};
    const bool up = f[3] == "1";
    HBasicString<> out;
    if (f[4] == "101") {
        // ServerCode returns 0 when nothing is thrown, so both calls have to throw for the case to
        // pass.
        const bool refused = ServerCode([&] { RoundTimeSpan(seconds, units, up); }) == 101 &&
                             ServerCode([&] { FormatTimeSpanValue(seconds, out, units); }) == 101;
        return refused ? "" : "no 101 without a unit";
    }
    // The checks are joined, not stopped at the first miss, so one message shows which of the
    // forms differ. Text copies each result before the next call fills the same buffer again.
    std::string problems = Differs("rounded", std::to_string(RoundTimeSpan(seconds, units, up)), f[4]);
    problems += Differs(" colon", Text(FormatTimeSpanValue(seconds, out, units)), f[5]);
    problems += Differs(" jp", Text(FormatTimeSpanDisplay(seconds, out, "jp", units)), f[6]);
    problems += Differs(" en", Text(FormatTimeSpanDisplay(seconds, out, "en", units)), f[7]);
    return problems;
}

std::string CheckTimeSpanText(const Fields& f)
{
    int32_t seconds = 0;
    // A refused text counts as "-", so whether it is accepted and what it yields are settled in
    // one comparison.
    return Differs("span", ParseTimeSpanString(f[1].c_str(), seconds) ? std::to_string(seconds) : "-", f[2]);
}

std::string CheckDateSpan(const Fields& f)
{
    const int32_t span = Int(f[1]);
    const bool up = f[2] == "1";
    const bool years = f[3] == "1";
    const bool months = f[4] == "1";
    HBasicString<> out;
    // The same span and the same unit flags go through the neutral form and both languages.
    std::string problems = Differs("neutral", Text(FormatDateSpanValue(span, out, up, years, months)), f[5]);
    problems += Differs(" jp", Text(FormatDateSpanDisplay(span, out, "jp", up, years, months)), f[6]);
    problems += Differs(" en", Text(FormatDateSpanDisplay(span, out, "en", up, years, months)), f[7]);
    return problems;
}

std::string CheckDateSpanText(const Fields& f)
{
    int32_t span = 0;
    return Differs("span", ParseDateSpanString(f[1].c_str(), span) ? std::to_string(span) : "-", f[2]);
}

std::string CheckNumberText(const Fields& f)
{
    double number = 0;
    // The length goes in separately from the text. A refusal is right only where the reference has
    // "-", and the check after it covers the opposite case.
    if (!ParseNumberText(f[1].c_str(), static_cast<int>(f[1].size()), Int(f[2]), number))
        return f[3] == "-" ? "" : "refused";
    if (f[3] == "-")
        return "accepted";
    return number == Real(f[3]) ? "" : "read another number";
}

} // namespace

TEST(DBValueDateTimeReference, RandomValuesAgreeWithPython)
{
    // Each kind is paired with its check and the number of fields in a case, which is one more
    // than the highest index the check reads: CheckRound goes up to f[4], so 5. A check that
    // starts to read another field needs a higher number here.
    CheckReferenceCases("value_format_reference.py", kCasesPerKind,
                        {
                            {"round", {CheckRound, 5}},         {"display", {CheckDisplay, 7}},
                            {"date", {CheckDate, 6}},           {"time", {CheckTime, 7}},
                            {"stamp", {CheckStamp, 8}},         {"datetime", {CheckDateTime, 8}},
                            {"tspan", {CheckTimeSpan, 8}},      {"tsparse", {CheckTimeSpanText, 3}},
                            {"dspan", {CheckDateSpan, 8}},      {"dsparse", {CheckDateSpanText, 3}},
                            {"number", {CheckNumberText, 4}},
                        });
}
