// HDateTime: field access, ordering and the local-time conversions.
#include "TXTools/values/HDateTime.h"

#include "TXTools/values/LocalTime.h"

// Stores date and time parts as given and reports validity only afterwards, so an invalid result
// stays in the object; the time-stamp conversions pass through LocalFields.
bool HDateTime::Set(int year, int month, int day, int hour, int minute, int second, int hundredths)
{
    date.Set(year, month, day);
    time.Set(hour, minute, second, hundredths);
    return IsValid();
}

bool HDateTime::Assign(const HDateTime& other)
{
    *this = other;
    return IsValid();
}

int32_t HDateTime::GetTimeT() const
{
    const LocalFields fields{date.year, date.month, date.day, time.hour, time.minute, time.second};
    int32_t timeStamp = 0;
    return LocalToTimeStamp(fields, timeStamp) ? timeStamp : -1;
}

bool HDateTime::SetTimeT(int32_t timeStamp)
{
    LocalFields fields;
    // A failed conversion returns before Set, so the previous date and time stay as they were.
    if (!TimeStampToLocal(timeStamp, fields))
        return false;
    return Set(fields.year, fields.month, fields.day, fields.hour, fields.minute, fields.second, 0);
}
