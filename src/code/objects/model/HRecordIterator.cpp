// The record iterator (see HRecordIterator.h). The current entry is copied
// when it is taken, so the script reads it even when the record changes
// before "GetID" or "GetValue" is called.
#include "objects/model/HRecordIterator.h"

#include <cstring>

#include "TXTools/process/HException.h"
#include "TXTools/strings/ZeroTerminatedText.h"
#include "objects/btree/HBTreeRecord.h"
#include "objects/model/HRecord.h"

namespace {
// Walks a record's numbered values step by step and lets scripts read the current one by method
// name. SetRecord chooses the way: by index through the value list, or through the tree of a large
// record. GetIterator must follow it, because SetRecord resets neither the index nor the current
// entry. GetNext copies each entry into the iterator, and Call answers from that copy.
constexpr int kNoRoot = 1;
} // namespace

void* HRecordIterator::GetInterface(int kind)
{
    return kind == IFACE_COLLECTION ? static_cast<HCollection*>(this) : nullptr;
}

void HRecordIterator::SetRecord(HRecord* record)
{
    // The record is only pointed to, so it must outlive the walk.
    m_record = record;
    m_largeRecord = record && std::strcmp(record->ClassName(), HBTreeRecord::kClassName) == 0
                        ? dynamic_cast<HBTreeRecord*>(record)
                        : nullptr;
}

HIterator* HRecordIterator::GetIterator()
{
    m_hasCurrent = false;
    m_index = 0;
    // The place in a tree walk is held on the tree's side; m_index serves the list walk only.
    if (m_largeRecord && m_largeRecord->LoadRoot())
        m_largeRecord->GetRoot()->Seek(HValue::GetNullValue(), 0);
    return this;
}

int HRecordIterator::HasNext()
{
    if (m_largeRecord)
        return m_largeRecord->HasNext();
    return m_record && m_index < m_record->GetValueCount();
}

HObject* HRecordIterator::GetNext()
{
    if (m_largeRecord) {
        if (!m_largeRecord->GetRoot())
            HTHROW(HToolsException, kNoRoot);
        HRecordValueItem* item = m_largeRecord->GetRoot()->Next(nullptr);
        // Tree keys are signed: key -1 becomes number 4294967295.
        SetCurrent(static_cast<uint32_t>(item->GetKey()), item->GetValue());
        return this;
    }
    HRecord::ValueList::Position position = m_record ? m_record->GetValueList().FindIndex(m_index) : nullptr;
    // Reached with no record set, or when the index has no entry in the list.
    if (!position)
        HTHROW(HInvalidArgumentException);
    ++m_index;
    const HValueItem* item = HRecord::ValueList::ItemAt(position);
    SetCurrent(item->GetNumber(), item->GetValue());
    return this;
}

void HRecordIterator::SetCurrent(uint32_t number, const HValue& value)
{
    m_hasCurrent = true;
    m_currentNumber = number;
    m_currentValue = value;
}

const HValue* HRecordIterator::Call(const char* method, HArgs&)
{
    // The number goes out signed, so 4294967295 reads as -1.
    if (StrICmp(method, "GetID") == 0)
        return &m_result.SetInt(m_hasCurrent ? static_cast<int32_t>(m_currentNumber) : 0);
    if (StrICmp(method, "GetValue") == 0)
        return &(m_result = m_hasCurrent ? m_currentValue : HValue::GetNullValue());
    return &HValue::GetNullValue();
}
