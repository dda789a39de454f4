// Bit packing of the DOS stamps; the conversion back goes through the
// system's own local-time rules (LocalTime.h), so an ambiguous wall-clock
// time resolves as everywhere else.
#include "TXTools/values/DOSDateTime.h"

#include "TXTools/values/LocalTime.h"

namespace {

constexpr int kDOSEpochYear = 1980;

}  // namespace

uint16_t MakeDOSDate(int year, int month, int day)
{
    return static_cast<uint16_t>(((year - kDOSEpochYear) << 9) | (month << 5) | day);
}

uint16_t MakeDOSTime(int hour, int minute, int second)
{
    return static_cast<uint16_t>((hour << 11) | (minute << 5) | (second / 2));
}

bool DOSDateTimeToTimeStamp(uint16_t dosDate, uint16_t dosTime, int32_t& timeStamp)
{
    const LocalFields fields{
        kDOSEpochYear + (dosDate >> 9), (dosDate >> 5) & 0x0F, dosDate & 0x1F,
        dosTime >> 11,                  (dosTime >> 5) & 0x3F, (dosTime & 0x1F) * 2,
    };
    return LocalToTimeStamp(fields, timeStamp);
}
