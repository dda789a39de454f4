// Date and time input (see InputParsing.h). Parts are read as 64-bit numbers
// so that an overlong part is refused rather than cut to 16 or 8 bits.
#include "objects/model/InputParsing.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "TXTools/values/HDateTime.h"
#include "TXTools/process/HException.h"
#include "TXTools/strings/TextChecks.h"

#include <unicode/utf8.h>

namespace {

// Turns typed text into dates and times and tests text fields. The parsers set the result to none,
// split the text at the separator, read the parts as numbers and check their ranges before filling
// the result; ParseDateTime cuts at the first blank and hands the halves to the other two. Parsers
// report failure by returning 0, whereas the two checks throw.
constexpr int kBlankText = 10204;

// A part without digits reads as 0 and one beyond 64 bits as the nearest limit; the caller's range
// checks decide about both.
int64_t ReadPart(const std::string& part)
{
    return std::strtoll(part.c_str(), nullptr, 10);
}

// Splits text at its first two separators; the third part is the rest of
// the text, which the number reading ends at its first non-digit anyway.
int SplitParts(const char* text, char separator, std::string parts[3])
{
    int count = 1;
    parts[0].clear();
    for (const char* c = text; *c; ++c) {
        // Once count is 3, further separators stay in the third part: 7:30:15:9 leaves 15:9 there,
        // which reads as 15.
        if (*c == separator && count < 3)
            parts[count++].clear();
        else
            parts[count - 1] += *c;
    }
    return count;
}

} // namespace

int ParseDate(const char* text, HDate& date)
{
    date = HDate::None();
    std::string parts[3];
    int count = text ? SplitParts(text, '/', parts) : 0;
    if (count != 3 || parts[0].empty() || parts[1].empty())
        return 0;
    int64_t year = ReadPart(parts[0]);
    int64_t month = ReadPart(parts[1]);
    int64_t day = ReadPart(parts[2]);
    // These ranges let 2023/2/30 through; Set has the last word on the day.
    if (year <= HDate::kNoYear || year > INT16_MAX || month < 1 || month > 12 || day < 1 || day > 31)
        return 0;
    HDate parsed{};
    if (!parsed.Set(static_cast<int>(year), static_cast<int>(month), static_cast<int>(day)))
        return 0;
    date = parsed;
    return 1;
}

int ParseTime(const char* text, HTime& time)
{
    time = HTime::None();
    std::string parts[3];
    int count = text ? SplitParts(text, ':', parts) : 0;
    if (count < 2 || parts[0].empty() || (count == 3 && parts[1].empty()))
        return 0;
    int64_t hour = ReadPart(parts[0]);
    int64_t minute = ReadPart(parts[1]);
    int64_t second = count == 3 ? ReadPart(parts[2]) : 0;
    bool inDay = hour >= 0 && hour <= 23 && minute >= 0 && minute < 60 && second >= 0 && second < 60;
    bool endOfDay = hour == 24 && minute == 0 && second == 0;
    if (!inDay && !endOfDay)
        return 0;
    time.Set(static_cast<int>(hour), static_cast<int>(minute), static_cast<int>(second), 0);
    return 1;
}

int ParseDateTime(const char* text, HDateTime& dateTime)
{
    dateTime = HDateTime::None();
    const char* blank = text ? std::strchr(text, ' ') : nullptr;
    if (!blank || blank == text || blank[1] == '\0')
        return 0;
    // The date is written before the time is tried, so after a result of 0 the date half may
    // already be filled.
    if (!ParseDate(std::string(text, blank).c_str(), dateTime.date))
        return 0;
    return ParseTime(blank + 1, dateTime.time);
}

int CheckNotBlank(const char* text)
{
    if (IsBlank(text))
        HTHROW(HServerException, kBlankText);
    return 0;
}

int CheckUTF8Input(const char* text)
{
    const auto* bytes = reinterpret_cast<const uint8_t*>(text ? text : "");
    const int32_t length = static_cast<int32_t>(std::strlen(reinterpret_cast<const char*>(bytes)));
    for (int32_t i = 0; i < length;) {
        UChar32 c;
        // U8_NEXT moves i past the sequence it reads and makes c negative when that is ill-formed,
        // so the loop has no step of its own.
        U8_NEXT(bytes, i, length, c);
        if (c < 0)
            HTHROW(HServerException, kBlankText);
    }
    return 0;
}
