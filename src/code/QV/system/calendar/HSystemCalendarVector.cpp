// The start of a calendar walk, shared by the year, month and week children.
#include "QV/system/calendar/HSystemCalendarVector.h"

#include "QV/server/HCGIArgs.h"
#include "QV/system/root/HSystem.h"

void* HSystemCalendarVector::GetInterface(int kind)
{
    return kind == IFACE_VECTOR ? static_cast<HVector*>(this) : nullptr;
}

HVectorIterator* HSystemCalendarVector::GetIterator()
{
    Rewind();
    return this;
}

void HSystemCalendarVector::StartWalk(bool validDateParameter)
{
    if (!m_start.IsValid()) {
        const HValue& parameter = GetRequestArgs().GetValue("Date");
        const bool usable =
            parameter.GetTag() == HValue::kDate && (!validDateParameter || parameter.GetDate()->IsValid());
        m_start = usable ? *parameter.GetDate() : m_system->GetRequestDateTime().date;
    }
    m_current = m_start;
    m_counter = 0;
}

bool AdvanceDays(HDate& date, int days)
{
    for (int i = 0; i < days; ++i)
        if (!date.NextDay())
            return false;
    return true;
}
