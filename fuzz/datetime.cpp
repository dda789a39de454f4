// Dates and times typed into forms: whatever a parser accepts is a valid
// date or time, and writing it out plainly parses back to the same value.
#include <cstdint>
#include <cstdio>
#include <string>

#include "FuzzSupport.h"
#include "TXTools/values/HDateTime.h"
#include "objects/model/InputParsing.h"

namespace {

std::string DateText(const HDate& date)
{
    char text[32];
    std::snprintf(text, sizeof text, "%d/%d/%d", date.year, date.month, date.day);
    return text;
}

std::string TimeText(const HTime& time)
{
    char text[32];
    std::snprintf(text, sizeof text, "%d:%d:%d", time.hour, time.minute, time.second);
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput input(data, size);
    const std::string text = input.TakePart();

    HDate date;
    if (ParseDate(text.c_str(), date)) {
        FUZZ_CHECK(date.IsValid());
        HDate back;
        FUZZ_CHECK(ParseDate(DateText(date).c_str(), back) && back == date);
    }
    HTime time;
    if (ParseTime(text.c_str(), time)) {
        HTime back;
        FUZZ_CHECK(ParseTime(TimeText(time).c_str(), back) && back == time);
    }
    HDateTime dateTime;
    if (ParseDateTime(text.c_str(), dateTime)) {
        FUZZ_CHECK(dateTime.IsDateValid());
        HDateTime back;
        const std::string plain = DateText(dateTime.date) + " " + TimeText(dateTime.time);
        FUZZ_CHECK(ParseDateTime(plain.c_str(), back) && back.date == dateTime.date && back.time == dateTime.time);
    }
    return 0;
}
