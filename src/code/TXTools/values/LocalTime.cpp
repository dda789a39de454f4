// Local time under TZ from localtime_r and timegm only: the wall clock is
// first read as if it were UTC, then the offsets in force a day before and a
// day after are tried, which covers any single offset change near it.
#include "TXTools/values/LocalTime.h"

#include <ctime>
#include <limits>

#include "TXTools/values/HDate.h"

namespace {


constexpr int64_t kSecondsPerDay = 86400;

bool OffsetAt(int64_t instant, int64_t& offset)
{
    const time_t at = static_cast<time_t>(instant);
    struct tm local {};
    if (localtime_r(&at, &local) == nullptr)
        return false;
    offset = local.tm_gmtoff;
    return true;
}

// The instant wall - offset shows that wall clock when its own offset is
// the one assumed.
bool ShowsWallClock(int64_t wall, int64_t offset)
{
    int64_t actual = 0;
    return OffsetAt(wall - offset, actual) && actual == offset;
}

bool FitsTimeStamp(int64_t instant)
{
    return instant >= std::numeric_limits<int32_t>::min() && instant <= std::numeric_limits<int32_t>::max();
}

} // namespace

bool LocalToInstant(const LocalFields& fields, int64_t& instant)
{
    struct tm asUtc {};
    asUtc.tm_year = fields.year - 1900;
    asUtc.tm_mon = fields.month - 1;
    asUtc.tm_mday = fields.day;
    asUtc.tm_hour = fields.hour;
    asUtc.tm_min = fields.minute;
    asUtc.tm_sec = fields.second;
    // A 16-bit year keeps timegm far from overflow, so -1 here is 1969-12-31 23:59:59.
    const int64_t wall = timegm(&asUtc);

    int64_t before = 0;
    int64_t after = 0;
    if (!OffsetAt(wall - kSecondsPerDay, before) || !OffsetAt(wall + kSecondsPerDay, after))
        return false;
    const bool beforeShows = ShowsWallClock(wall, before);
    const bool afterShows = ShowsWallClock(wall, after);
    instant = wall - before;  // a gap keeps the earlier offset
    if (afterShows && (!beforeShows || wall - after < instant))
        instant = wall - after;
    return true;
}

bool LocalToTimeStamp(const LocalFields& fields, int32_t& timeStamp)
{
    int64_t instant = 0;
    if (!LocalToInstant(fields, instant) || !FitsTimeStamp(instant))
        return false;
    timeStamp = static_cast<int32_t>(instant);
    return true;
}

bool TimeStampToLocal(int32_t timeStamp, LocalFields& fields)
{
    const time_t at = timeStamp;
    struct tm local {};
    if (localtime_r(&at, &local) == nullptr)
        return false;
    fields = LocalFields{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                         local.tm_hour, local.tm_min, local.tm_sec};
    return true;
}

int DaysInMonth(int year, int month)
{
    if (year < kFirstCalendarYear || year > kLastCalendarYear)
        return 0;
    return GetDaysInMonth(year, month);
}

int MakeTimeT(int32_t& timeStamp, int year, int month, int day, int hour, int minute, int second)
{
    const int days = DaysInMonth(year, month);
    if (days == 0 || day < 1 || day > days || minute > 59 || second > 59)
        return 0;
    const bool endOfDay = hour == 24 && minute == 0 && second == 0;
    if (hour > 23 && !endOfDay)
        return 0;
    if (endOfDay && month == 12 && day == days && year == kLastCalendarYear)
        return 0;
    return LocalToTimeStamp(LocalFields{year, month, day, hour, minute, second}, timeStamp) ? 1 : 0;
}
