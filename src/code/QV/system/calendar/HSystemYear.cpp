// The year walk: by month, or by day within the months.
#include "QV/system/calendar/HSystemYear.h"

#include <algorithm>

#include "TXTools/strings/ZeroTerminatedText.h"

int HSystemYear::SetProperty(const char* name, const HValue& value)
{
    if (StrICmp(name, "Date") == 0 || StrICmp(name, "SetDate") == 0) {
        m_start = *value.GetDate();
    } else if (StrICmp(name, "EndDate") == 0) {
        m_end = *value.GetDate();
        m_months = -1;
    } else if (StrICmp(name, "Months") == 0) {
        m_months = std::min(value.GetInt(), kMaximumMonths);
    } else if (StrICmp(name, "Step") == 0) {
        m_dayStep = StrICmp(value.GetString(), "Day") == 0;
    } else if (StrICmp(name, "Top") == 0) {
        m_januaryStart = value.GetTag() == HValue::kInteger && value.GetInt() != 0;
    }
    return 1;
}

void HSystemYear::Rewind()
{
    StartWalk(true);
    if (m_months == -1)
        return;
    m_current.day = 1;
    if (m_januaryStart)
        m_current.month = 1;
}

int HSystemYear::HasNext()
{
    if (m_months != -1)
        return m_counter < m_months;
    // A walk that ran off the calendar's range has no next date.
    return m_end.IsValid() && m_current.IsValid() && m_current.Compare(m_end) <= 0;
}

const HValue* HSystemYear::GetNext()
{
    const HValue* answer = Answer(m_current);
    if (!m_dayStep) {
        m_current.NextMonth(1);
        ++m_counter;
    } else if (m_current.NextDay() && m_current.day == 1) {
        ++m_counter;
    }
    return answer;
}
