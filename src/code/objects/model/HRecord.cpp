// Numbered values of records (see HRecord.h).
#include "objects/model/HRecord.h"

#include <memory>

#include "objects/store/HDatabaseBuffer.h"

// Keeps a record's numbered values in one list and reads, writes and edits them. FindNumber is the
// linear lookup behind setting, removing and reading; SetValue appends only when it finds nothing,
// so setting a number again adds no second entry. Edits that take effect mark the record modified.
// Reading must follow the order of writing: base sections, then the list, each item as number and
// value.
void HValueItem::Read(HDatabaseBuffer& stream)
{
    m_number = stream.ReadDWord();
    m_value.Read(stream);
}

void HValueItem::Write(HDatabaseBuffer& stream) const
{
    stream.WriteDWord(m_number);
    m_value.Write(stream);
}

void* HRecord::GetInterface(int kind)
{
    return kind == IFACE_RECORD ? this : HTarget::GetInterface(kind);
}

void HRecord::Read(HDatabaseBuffer& stream)
{
    HTarget::Read(stream);
    m_values.Read(stream);
}

void HRecord::Write(HDatabaseBuffer& stream)
{
    HTarget::Write(stream);
    m_values.Write(stream);
}

HRecord::ValueList::Position HRecord::FindNumber(uint32_t number) const
{
    for (ValueList::Position position = m_values.GetHeadPosition(); position; position = position->pNext)
        if (ValueList::ItemAt(position)->GetNumber() == number)
            return position;
    return nullptr;
}

int HRecord::SetValue(uint32_t number, const HValue& value)
{
    if (value.GetTag() == HValue::kObject)
        return 0;
    ValueList::Position position = FindNumber(number);
    if (!position) {
        // Nothing to remove, so the record is left unmodified.
        if (value.GetTag() == HValue::kEmpty)
            return 0;
        // The item stays owned here until Add returns, so an exception in Add frees it.
        auto item = std::make_unique<HValueItem>(number, value);
        m_values.Add(item.get());
        item.release();
    } else if (value.GetTag() == HValue::kEmpty) {
        m_values.DeleteAt(position);
    } else {
        // Setting 5, 9 and then 5 again keeps the order 5, 9.
        ValueList::ItemAt(position)->SetValue(value);
    }
    SetModified();
    return 1;
}

int HRecord::RemoveValue(uint32_t number)
{
    ValueList::Position position = FindNumber(number);
    if (!position)
        return 0;
    m_values.DeleteAt(position);
    SetModified();
    return 1;
}

void HRecord::RemoveAllValues()
{
    m_values.DeleteAll();
    SetModified();
}

// The answer points into the list's item, so it must not be used after that number is removed.
const HValue* HRecord::GetValue(uint32_t number)
{
    ValueList::Position position = FindNumber(number);
    return position ? &ValueList::ItemAt(position)->GetValue() : &HValue::GetNullValue();
}

int HRecord::HasValue(uint32_t number)
{
    return FindNumber(number) != nullptr;
}
