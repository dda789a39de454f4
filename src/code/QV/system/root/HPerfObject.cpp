// The process's stopwatch object (see HPerfObject.h).
#include "QV/system/root/HPerfObject.h"

#include "TXTools/strings/ZeroTerminatedText.h"

// Answers stopwatch calls from three readings. Start sets them alike, so Elapse gives 0 until an
// Update; Update saves the last reading before taking a new one. Timed results share m_result,
// which the next one overwrites.
const HValue* HPerfObject::Call(const char* method, HArgs&)
{
    if (StrICmp(method, "Start") == 0) {
        m_start.Start();
        m_last = m_start;
        m_previous = m_start;
        return &HValue::GetNullValue();
    }
    if (StrICmp(method, "Update") == 0) {
        m_previous = m_last;
        m_last.Start();
        return &m_result.SetReal(m_last.SecondsSince(m_previous));
    }
    if (StrICmp(method, "Elapse") == 0)
        return &m_result.SetReal(m_last.SecondsSince(m_start));
    return &HValue::GetNullValue();
}

HPerfObject& HPerfObject::GetProcessObject()
{
    static HPerfObject perf;
    return perf;
}
