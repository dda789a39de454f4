// The month walk, a week at a time from the week that holds the first day.
#include "QV/system/calendar/HSystemMonth.h"

#include "TXTools/strings/ZeroTerminatedText.h"

int HSystemMonth::SetProperty(const char* name, const HValue& value)
{
    if (StrICmp(name, "Date") == 0)
        m_start = *value.GetDate();
    else if (StrICmp(name, "Day") == 0)
        m_weekStart = value.GetInt();
    return 1;
}

void HSystemMonth::Rewind()
{
    StartWalk(false);
    m_current.day = 1;
    // An unknown weekday (-1, outside 1970-2037) counts as a Saturday.
    int weekday = m_current.GetDayOfWeek();
    if (m_weekStart > weekday)
        weekday += 7;
    for (int64_t back = int64_t{weekday} - m_weekStart; back > 0 && m_current.PrevDay(); --back) { }
}

int HSystemMonth::HasNext()
{
    if (m_counter < 4)
        return 1;
    HDate next = m_current;
    return AdvanceDays(next, 7) && next.year == m_start.year && next.month == m_start.month;
}

const HValue* HSystemMonth::GetNext()
{
    if (m_counter > 0)
        AdvanceDays(m_current, 7);
    ++m_counter;
    return Answer(m_current);
}
