// One page of a day of the operation log (see HLogRecordList.h).
#include "QVObject/admin/HLogRecordList.h"

#include "TXTools/logs/HLogger.h"
#include "TXTools/strings/ZeroTerminatedText.h"
#include "objects/model/HArgs.h"
#include "script/ScriptObjectSupport.h"

namespace {

// Walks one day's log from newer to older records. GetIterator rewinds to the head, HasNext does
// the reading, and GetNext only counts and hands out the record already read. HasNext therefore
// has to run exactly once before each GetNext, as a second call would skip a record. The same
// record object is refilled at each step.
int32_t ScriptPosition(int64_t position)
{
    // A position such as 3000000000 becomes -1 instead of a wrapped number.
    return position > INT32_MAX || position < INT32_MIN ? -1 : static_cast<int32_t>(position);
}

} // namespace

void* HLogRecordList::GetInterface(int kind)
{
    return kind == IFACE_COLLECTION ? static_cast<HCollection*>(this) : nullptr;
}

const HValue* HLogRecordList::GetProperty(const char* name)
{
    if (StrICmp(name, "Date") == 0)
        return &GetScriptResult().SetDate(m_date);
    if (StrICmp(name, "Head") == 0)
        return ResultInt(ScriptPosition(m_head));
    if (StrICmp(name, "Rows") == 0)
        return ResultInt(m_rows);
    if (StrICmp(name, "Last") == 0)
        return ResultInt(ScriptPosition(m_last));
    if (StrICmp(name, "Prev") == 0)
        return ResultInt(ScriptPosition(HLogger::GetInstance().CountRecords(m_date, m_head, m_rows)));
    return NoResult();
}

int HLogRecordList::SetProperty(const char* name, const HValue& value)
{
    if (StrICmp(name, "Date") == 0)
        m_date = *value.GetDate();
    else if (StrICmp(name, "Head") == 0)
        m_head = value.GetInt();
    else if (StrICmp(name, "Rows") == 0)
        m_rows = value.GetInt();
    else
        return 0;
    return 1;
}

const HValue* HLogRecordList::Call(const char* method, HArgs& args)
{
    if (!IsMethod(method, "GetRecord") || args.GetCount() < 2)
        return NoResult();
    // A separate record is used, so a fetch during a walk leaves the walk's record alone.
    if (m_fetched.Read(*args.GetAt(0)->GetDate(), args.GetAt(1)->GetInt()) < 0)
        return NoResult();
    return &GetScriptResult().SetObject(&m_fetched);
}

HIterator* HLogRecordList::GetIterator()
{
    m_position = m_head;
    m_count = 0;
    return this;
}

int HLogRecordList::HasNext()
{
    // With 20 rows the 21st call stops before reading, so "Last" still points to the next page's
    // start.
    if (m_rows >= 0 && m_count >= m_rows)
        return 0;
    // Tested only after the first record, because the starting position may be -1, the end of the
    // file.
    if (m_count > 0 && m_position <= 0)
        return 0;
    const int64_t before = m_current.Read(m_date, m_position);
    if (before < 0)
        return 0;
    m_position = m_last = before;
    return 1;
}

HObject* HLogRecordList::GetNext()
{
    ++m_count;
    return &m_current;
}
