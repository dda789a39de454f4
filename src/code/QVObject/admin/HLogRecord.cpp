// One operation log record for the pages (see HLogRecord.h).
#include "QVObject/admin/HLogRecord.h"

#include <cinttypes>
#include <cstdio>

#include "QVObject/common/LoginUserID.h"
#include "TXTools/logs/HLogger.h"
#include "objects/shell/HGeneralSystem.h"
#include "objects/model/ObjectLookup.h"
#include "objects/model/HArgs.h"
#include "script/ScriptObjectSupport.h"

// Holds one log record as a list of texts, served by index or as a sequence. Read refills the list
// and ends a running walk, GetIterator starts at the head, and GetNext moves on. The record is its
// own iterator, so two walks at once would share one position.
void* HLogRecord::GetInterface(int kind)
{
    return kind == IFACE_VECTOR ? static_cast<HVector*>(this) : nullptr;
}

const HValue* HLogRecord::Call(const char* method, HArgs& args)
{
    if (!IsMethod(method, "GetColumn") || args.GetCount() < 1)
        return NoResult();
    const int32_t index = args.GetAt(0)->GetInt();
    if (index < 0 || index >= m_fields.GetCount())
        return NoResult();
    return ResultText(m_fields.FindIndex(index)->item);
}

namespace {

// The log is the administrators' audit trail: to anybody else it is empty.
bool IsAdministrator()
{
    return LoginUserID() != 0 && GetGeneralSystem()->IsAdmin();
}

} // namespace

int64_t HLogRecord::Read(const HDate& date, int64_t position)
{
    m_position = nullptr;
    // For anybody but the administrator the logger is not asked; the -1 takes the path of a failed
    // read, which also clears the fields of an earlier record.
    const int64_t before = IsAdministrator() ? HLogger::GetInstance().ReadRecords(date, position, m_fields) : -1;
    if (before < 0) {
        m_fields.RemoveAll();
        return -1;
    }
    HValue day;
    day.SetDate(date);
    // Day and position follow the logger's fields, so they are the last two texts.
    m_fields.AddTail(day.GetString());
    char number[24];
    std::snprintf(number, sizeof number, "%" PRId64, position);
    m_fields.AddTail(number);
    return before;
}

HVectorIterator* HLogRecord::GetIterator()
{
    m_position = m_fields.GetHeadPosition();
    return this;
}

const HValue* HLogRecord::GetNext()
{
    if (!m_position)
        return &HValue::GetNullValue();
    m_result.SetString(m_fields.GetNext(m_position));
    return &m_result;
}
