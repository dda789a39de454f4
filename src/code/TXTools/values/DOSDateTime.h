// The MS-DOS date and time encodings that ZIP archives stamp on entries:
// date = years since 1980 in bits 9-15, month in 5-8, day in 0-4; time =
// hour in bits 11-15, minute in 5-10, seconds / 2 in 0-4. Both are local
// wall-clock values.
#pragma once

#include <cstdint>

uint16_t MakeDOSDate(int year, int month, int day);
uint16_t MakeDOSTime(int hour, int minute, int second);

// The time stamp of a DOS date and time taken as local time; false when the
// fields do not convert (fields outside their ranges roll over as in mktime).
bool DOSDateTimeToTimeStamp(uint16_t dosDate, uint16_t dosTime, int32_t& timeStamp);
