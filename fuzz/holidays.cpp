// The holiday file lies in the data folder, where an edit or a crash can
// leave any bytes: it loads with one line per year of its range or not at
// all (a stale or short file is deleted), and every date of the range is
// then a holiday or not, never a fault.
#include <cstdint>

#include "FuzzSupport.h"
#include "QV/system/calendar/HHolidays.h"
#include "TXTools/values/HDate.h"

namespace {

constexpr int kCurrentYear = 2026;

void CheckEveryDay(const HHolidays& holidays, int year)
{
    HDate day;
    FUZZ_CHECK(day.Set(year, 1, 1));
    do {
        holidays.IsHoliday(day);
    } while (day.NextDay() && day.year == year);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = ScratchFolder() + "/holidays.txt";
    WriteWholeFile(path, data, size);
    HHolidays holidays;
    if (!holidays.Load(path.c_str(), kCurrentYear))
        return 0;
    const int first = HHolidays::FirstYear(kCurrentYear);
    const int last = HHolidays::LastYear(kCurrentYear);
    FUZZ_CHECK(holidays.GetLine(first) && holidays.GetLine(last));
    FUZZ_CHECK(!holidays.GetLine(first - 1) && !holidays.GetLine(last + 1));
    CheckEveryDay(holidays, kCurrentYear);
    CheckEveryDay(holidays, last);
    return 0;
}
