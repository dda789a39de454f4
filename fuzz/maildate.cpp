// Date headers of received mail. Any text parses or is refused without
// fault; an accepted date lies in the 32-bit time range. A date written in
// RFC 5322 form from arbitrary field values (weekday optional, numeric zone)
// gives the same instant as the C library's timegm.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

#include "FuzzSupport.h"
#include "QVObject/mailformat/MailDate.h"

namespace {

void ParseAnyText(const std::string& text)
{
    HBasicString<> value(text.c_str());
    time_t stamp = 0;
    if (ParseMailDate(&stamp, value))
        FUZZ_CHECK(stamp >= INT32_MIN && stamp <= INT32_MAX);
}

uint32_t TakeNumber(FuzzInput& input, uint32_t bound)
{
    const uint32_t n = static_cast<uint32_t>(input.TakeByte()) << 8 | input.TakeByte();
    return n % bound;
}

void CheckWrittenDate(FuzzInput& input)
{
    static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    struct tm fields = {};
    fields.tm_year = 71 + static_cast<int>(TakeNumber(input, 66));
    fields.tm_mon = static_cast<int>(TakeNumber(input, 12));
    fields.tm_mday = 1 + static_cast<int>(TakeNumber(input, 28));
    fields.tm_hour = static_cast<int>(TakeNumber(input, 24));
    fields.tm_min = static_cast<int>(TakeNumber(input, 60));
    fields.tm_sec = static_cast<int>(TakeNumber(input, 60));
    const int zoneMinutes = static_cast<int>(TakeNumber(input, 12 * 60 + 1)) * (input.TakeByte() & 1 ? -1 : 1);
    const bool weekday = input.TakeByte() & 1;
    const time_t utc = timegm(&fields);
    char text[80];
    std::snprintf(text, sizeof text, "%s%s%d %s %d %02d:%02d:%02d %c%02d%02d", weekday ? kDays[fields.tm_wday] : "",
                  weekday ? ", " : "", fields.tm_mday, kMonths[fields.tm_mon], fields.tm_year + 1900, fields.tm_hour,
                  fields.tm_min, fields.tm_sec, zoneMinutes < 0 ? '-' : '+', std::abs(zoneMinutes) / 60,
                  std::abs(zoneMinutes) % 60);
    HBasicString<> value(text);
    time_t stamp = 0;
    FUZZ_CHECK(ParseMailDate(&stamp, value));
    FUZZ_CHECK(stamp == utc - zoneMinutes * 60);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ParseAnyText(std::string(reinterpret_cast<const char*>(data), size).c_str());
    FuzzInput input(data, size);
    CheckWrittenDate(input);
    return 0;
}
