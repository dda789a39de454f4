// The calendar arithmetic of calculated fields over any moment, count of
// seconds and date span text: the first 12 bytes give a date and time (a
// 16-bit year, month, day, hour, minute, second), then a 32-bit count of
// seconds and a choice of units; the rest is the date span text. Whatever
// an operation answers is a valid date or time; seconds added and taken
// away again lead back to the start, and the distance between them is the
// count; a distance in years and months is never negative for a later
// moment.
#include <cstdint>
#include <cstring>
#include <map>
#include <string>

#include "FuzzSupport.h"
#include "QVObject/db/calc/DBCalcDates.h"
#include "TXTools/values/HDateTime.h"
#include "TXTools/process/HException.h"
#include "TXTools/values/HValue.h"
#include "objects/model/HObject.h"

namespace {

// The unit settings of a CurTimeCalc field.
class UnitField : public HObject {
public:
    explicit UnitField(uint8_t flags)
    {
        const char* names[] = {"UnitYear", "UnitMonth", "RoundUp", "UnitDay", "UnitHour", "UnitMinute", "UnitSecond"};
        for (int bit = 0; bit < 7; ++bit)
            m_properties[names[bit]].SetInt((flags >> bit) & 1);
    }
    const HValue* GetProperty(const char* name) override
    {
        auto found = m_properties.find(name);
        return found == m_properties.end() ? &HValue::GetNullValue() : &found->second;
    }

private:
    std::map<std::string, HValue> m_properties;
};

bool IsPlainMoment(const HDateTime& moment)
{
    return moment.IsValid() && moment.time.hour < 24 && moment.time.hundredths == 0;
}

void CheckSeconds(const HDateTime& start, int32_t seconds)
{
    HDateTime moved{};
    if (!AddSecondsToDateTime(start, seconds, moved))
        return;
    FUZZ_CHECK(moved.IsValid() && moved.time.hundredths == 0 && moved.time.hour < 24);
    HDateTime back{};
    if (SubtractSecondsFromDateTime(moved, seconds, back) && IsPlainMoment(start))
        FUZZ_CHECK(back == start);
    int32_t distance = 0;
    if (DiffDateTimes(moved, start, distance))
        FUZZ_CHECK(distance == seconds);
    HDate date{};
    if (AddSecondsToDate(start.date, seconds, date))
        FUZZ_CHECK(date.IsValid());
    HTime time{};
    HTime timeBack{};
    if (AddSecondsToTime(start.time, seconds, time)) {
        FUZZ_CHECK(time.IsValid() && time.hour < 24);
        if (SubtractSecondsFromTime(time, seconds, timeBack) && IsPlainMoment(start))
            FUZZ_CHECK(timeBack == start.time);
    }
}

void CheckSpan(const HDateTime& start, const std::string& span)
{
    int64_t numbers[3];
    const char* first = std::strchr(span.c_str(), ',');
    const bool twoCommas = first && std::strchr(first + 1, ',');
    FUZZ_CHECK(ParseNumberTriple(span.c_str(), numbers) == twoCommas);
    HDate date{};
    if (AddDateSpanToDate(start.date, span.c_str(), date))
        FUZZ_CHECK(date.IsValid() && date.year >= 0);
    if (SubtractDateSpanFromDate(start.date, span.c_str(), date))
        FUZZ_CHECK(date.IsValid() && date.year >= 0);
    HDateTime moment{};
    if (AddDateSpanToDateTime(start, span.c_str(), moment))
        FUZZ_CHECK(moment.IsValid() && moment.time == start.time);
}

void CheckUnits(const HDateTime& a, const HDateTime& b, uint8_t flags)
{
    UnitField field(flags);
    int32_t distance = 0;
    try {
        if (!DiffWithUnits(field, a, b, distance))
            return;
    } catch (const HServerException& error) {
        FUZZ_CHECK(error.GetCode() == 101);
        return;
    }
    if (HasYearMonthUnit(field) && a.Compare(b) >= 0)
        FUZZ_CHECK(distance >= 0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 17)
        return 0;
    HDateTime start{};
    start.date.year = static_cast<int16_t>(data[0] | data[1] << 8);
    start.date.month = data[2];
    start.date.day = data[3];
    start.time = HTime{data[4], data[5], data[6], 0};
    int32_t seconds = 0;
    std::memcpy(&seconds, data + 7, sizeof seconds);
    const uint8_t flags = data[11];
    HDateTime other{};
    other.date = HDate{static_cast<int16_t>(data[12] | data[13] << 8), data[14], data[15]};
    other.time = HTime{data[16], 0, 0, 0};
    const std::string span(reinterpret_cast<const char*>(data + 17), size - 17);
    CheckSeconds(start, seconds);
    CheckSpan(start, span);
    CheckUnits(start, other, flags);
    return 0;
}
