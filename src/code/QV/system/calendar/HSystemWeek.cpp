// The week walk and the weekday names.
#include "QV/system/calendar/HSystemWeek.h"

#include "TXTools/strings/ZeroTerminatedText.h"

int HSystemWeek::SetProperty(const char* name, const HValue& value)
{
    if (StrICmp(name, "Date") == 0)
        m_start = *value.GetDate();
    return 1;
}

const HValue* HSystemWeek::GetAt(int32_t index)
{
    static const char* const kNames[kDays] = {"日", "月", "火", "水", "木", "金", "土"};
    if (index < 0 || index >= kDays)
        return &HValue::GetNullValue();
    return &m_result.SetString(kNames[index]);
}

const HValue* HSystemWeek::GetNext()
{
    if (m_counter > 0)
        m_current.NextDay();
    ++m_counter;
    return Answer(m_current);
}
