// Mail Date parsing: field by field over the text, each field taken and cut
// off in turn; a day the month does not have is refused rather than rolled
// into the next month, and the instant is computed with 64-bit arithmetic
// and refused when it does not fit the 32-bit time stamps the mail objects
// store, so no date wraps round into another.
#include "QVObject/mailformat/MailDate.h"

#include <strings.h>

#include <cstdlib>
#include <cstring>

namespace {

// Offsets are minutes east of UTC. FindOffset compares whole names and takes the first match, so a
// second entry with the same name would have no effect. A name may have at most 15 characters, as
// the array also holds its terminating zero.
constexpr MailTimeZone kZones[] = {
    {540, "JST"},   {-720, "IDL"},  {-720, "IDLW"}, {-660, "NT"},   {-600, "HST"},  {-600, "BDT"},
    {-600, "CAT"},  {-600, "AHST"}, {-540, "YST"},  {-540, "HDT"},  {-540, "AKST"}, {-480, "PST"},
    {-480, "YDT"},  {-420, "MST"},  {-420, "PDT"},  {-360, "CST"},  {-360, "MDT"},  {-300, "EST"},
    {-300, "CDT"},  {-240, "AST"},  {-240, "EDT"},  {-180, "ADT"},  {-120, "AT"},   {-60, "WAT"},
    {0, "GMT"},     {0, "WET"},     {0, "UT"},      {60, "CET"},    {60, "MET"},    {60, "MEWT"},
    {60, "SWT"},    {60, "FWT"},    {120, "EET"},   {120, "MEST"},  {120, "FST"},   {180, "MSK"},
    {210, "IT"},    {240, "ZP4"},   {300, "ZP5"},   {330, "IST"},   {360, "ZP6"},   {420, "SST"},
    {420, "WAST"},  {450, "JT"},    {480, "CCT"},   {480, "WST"},   {480, "WADT"},  {540, "KST"},
    {570, "ACST"},  {570, "CAST"},  {570, "SAST"},  {600, "JDT"},   {600, "EAST"},  {600, "AEST"},
    {630, "ACDT"},  {630, "CADT"},  {630, "SADT"},  {660, "AEDT"},  {660, "EADT"},  {720, "NZT"},
    {720, "NZST"},  {720, "IDLE"},  {780, "NZDT"},
};

// False for the terminating zero, which is what stops the blank-skipping loop in TakeTextBefore at
// the end of the text.
bool IsAsciiSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

void TrimAsciiSpace(HBasicString<>& text)
{
    int start = 0;
    int end = text.GetLength();
    const char* p = text.GetText();
    while (start < end && IsAsciiSpace(p[start])) {
        ++start;
    }
    while (end > start && IsAsciiSpace(p[end - 1])) {
        --end;
    }
    text = HBasicString<>(p + start, end - start);
}

// An empty text counts as digits.
bool IsAsciiDigits(const char* text)
{
    for (; *text != '\0'; ++text) {
        if (*text < '0' || *text > '9') {
            return false;
        }
    }
    return true;
}

// Minutes east of UTC of a numeric zone "+hhmm" / "-hhmm".
int NumericZoneOffset(const char* zone)
{
    // The zeroed third byte ends each two-character copy. "+0930" gives 9 * 60 + 30 = 570, "-0500"
    // gives -300, and text behind the four digits, such as "(JST)", is not looked at.
    char hours[3] = {};
    char minutes[3] = {};
    strncpy(hours, zone + 1, 2);
    // zone + 3 lies inside the string only when both hour characters are there; "+9" stops here
    // and gives 540.
    if (strlen(hours) == 2) {
        strncpy(minutes, zone + 3, 2);
    }
    int offset = static_cast<int>(atol(hours) * 60 + atol(minutes));
    return zone[0] == '-' ? -offset : offset;
}

// month must be 1 to 12, since it indexes the table; ParseMailDate refuses an unknown month name
// before it calls this.
int DaysInMonth(long year, int month)
{
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : kDays[month - 1];
}

// Counts years from March, so that the leap day is the last day of its year and needs no special
// case.
int64_t DaysFromCivil(int64_t year, int64_t month, int64_t day)
{
    // Days since 1970-01-01 of a proleptic Gregorian date.
    year -= month <= 2 ? 1 : 0;
    int64_t era = (year >= 0 ? year : year - 399) / 400;
    int64_t yearOfEra = year - era * 400;
    // Days from 1 March to the first of the month: 0 for March, 31 for April, 306 for January.
    int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5;
    int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    // 400 years have 146097 days, and 719468 days lie between 0000-03-01 and 1970-01-01. For
    // 1970-01-01 the era is 4 and dayOfEra 135080: 584388 + 135080 - 719468 = 0.
    return era * 146097 + dayOfEra - 719468 + (day - 1);
}

}  // namespace

int MailTimeZoneList::FindOffset(const char* name)
{
    if (name == nullptr || *name == '\0') {
        return 0;
    }
    for (const MailTimeZone& zone : kZones) {
        if (strcasecmp(zone.name, name) == 0) {
            return zone.offset;
        }
    }
    return 0;
}

long GetStandardOffsetSeconds()
{
    // timezone is set by tzset and counts seconds west of UTC, hence the change of sign: for Japan
    // it is -32400 and the result 32400.
    tzset();
    return -timezone;
}

int ParseMonthName(const HBasicString<>& text)
{
    static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    for (int i = 0; i < 12; ++i) {
        // The whole text must match, so "March" written out gives 0 and the date is refused.
        if (strcasecmp(text.GetText(), kMonths[i]) == 0) {
            return i + 1;
        }
    }
    return 0;
}

bool TakeTextBefore(HBasicString<>& text, char c, HBasicString<>& out)
{
    const char* p = text.GetText();
    const char* found = strchr(p, c);
    // On failure text and out stay untouched, which lets ParseMailDate try another separator on
    // the same text.
    if (found == nullptr) {
        return false;
    }
    out = HBasicString<>(p, static_cast<int>(found - p));
    const char* rest = found + 1;
    while (IsAsciiSpace(*rest)) {
        ++rest;
    }
    text = HBasicString<>(rest);
    return true;
}

bool TakeNumberBefore(HBasicString<>& text, char c, long* n)
{
    // atol gives 0 for a prefix without a number, so the range checks are left to the caller.
    HBasicString<> prefix;
    if (!TakeTextBefore(text, c, prefix)) {
        return false;
    }
    *n = atol(prefix.GetText());
    return true;
}

bool ParseMailDate(time_t* out, HBasicString<>& text)
{
    TrimAsciiSpace(text);
    // A weekday is cut off at the comma and not compared with the date.
    int comma = text.FindChar(',');
    if (comma >= 0) {
        text = text.Mid(comma + 1);
        TrimAsciiSpace(text);
    }
    long day = 0;
    // A rough bound only; the calendar check has to wait for month and year.
    if (!TakeNumberBefore(text, ' ', &day) || day < 0 || day > 59) {
        return false;
    }
    HBasicString<> monthName;
    if (!TakeTextBefore(text, ' ', monthName)) {
        return false;
    }
    int month = ParseMonthName(monthName);
    if (month == 0) {
        return false;
    }
    long year = 0;
    if (!TakeNumberBefore(text, ' ', &year)) {
        return false;
    }
    // 99 becomes 1999 and 24 becomes 2024; 39 to 69 stay as they are and fail the range check that
    // follows.
    if (year >= 70 && year <= 99) {
        year += 1900;
    } else if (year >= 0 && year <= 38) {
        year += 2000;
    }
    if (year < 1970 || year > 2038 || day < 1 || day > DaysInMonth(year, month)) {
        return false;
    }
    long hour = 0;
    if (!TakeNumberBefore(text, ':', &hour) || hour < 0 || hour > 23) {
        return false;
    }
    long minute = 0;
    long second = 0;
    HBasicString<> zone;
    // Four endings are told apart here: "30:15 +0900", "30:15", "30 JST" and "30". Where no blank
    // follows the time, zone stays empty.
    if (TakeNumberBefore(text, ':', &minute)) {
        if (TakeNumberBefore(text, ' ', &second)) {
            zone = text;
        } else {
            second = atol(text.GetText());
        }
    } else if (TakeNumberBefore(text, ' ', &minute)) {
        zone = text;
    } else {
        if (!IsAsciiDigits(text.GetText())) {
            return false;
        }
        minute = atol(text.GetText());
    }
    if (minute < 0 || minute > 59 || second < 0 || second > 59) {
        return false;
    }
    // "5 Mar 2024 09:30:00 +0900" is day 19787, so 1709596800 + 34200 = 1709631000; the zone then
    // takes off 32400, which leaves 1709598600.
    int64_t stamp = DaysFromCivil(year, month, day) * 86400 + hour * 3600 + minute * 60 + second;
    if (zone.IsEmpty()) {
        stamp -= GetStandardOffsetSeconds();
    } else if (zone.GetText()[0] == '+' || zone.GetText()[0] == '-') {
        stamp -= static_cast<int64_t>(NumericZoneOffset(zone.GetText())) * 60;
    } else {
        stamp -= static_cast<int64_t>(MailTimeZoneList::FindOffset(zone.GetText())) * 60;
    }
    // Year 2038 passes the check above, but the last instant that fits is 19 January 2038,
    // 03:14:07 UTC. Slightly negative stamps are accepted: midnight of 1 January 1970 at +0900 is
    // -32400.
    if (stamp < INT32_MIN || stamp > INT32_MAX) {
        return false;
    }
    *out = static_cast<time_t>(stamp);
    return true;
}

void AppendTimeZoneLine(HBasicString<0, char>& out)
{
    long offset = GetStandardOffsetSeconds();
    // The sign is written separately, so the division works on the magnitude: -12600 gives
    // "-03:30".
    unsigned long magnitude = static_cast<unsigned long>(offset < 0 ? -offset : offset);
    HBasicString<0, char> line;
    line.Format("TZ:%c%.2lu:%.2lu\r\n", offset < 0 ? '-' : '+', magnitude / 3600, magnitude % 3600 / 60);
    out.Append(line);
}
