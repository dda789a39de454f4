// Stored value vectors (see HValues.h). The iteration position is a node of
// the element list; removing that node first moves the position on, so a
// walk that removes what it has just read never touches a freed node.
#include "objects/model/HValues.h"

#include <new>

#include "TXTools/process/HException.h"

namespace {
// Keeps heap copies of values in a linked list that owns them, and offers them by index and as a
// walk. Index-based methods turn the index into a list node first, and the editing methods mark
// the object modified only after the list has changed. The walk has no object of its own: its one
// position lives in the vector, so two walks over the same vector disturb each other.
constexpr int kNoMemory = 2;
} // namespace

// The cast comes before the conversion to void*, because a void* can only be cast back to the type
// it was made from, and the HVector base lies at another address than the HPersist base.
void* HValues::GetInterface(int kind)
{
    return kind == IFACE_VECTOR ? static_cast<HVector*>(this) : HPersist::GetInterface(kind);
}

void HValues::Read(HDatabaseBuffer& stream)
{
    m_elements.Read(stream);
}

void HValues::Write(HDatabaseBuffer& stream)
{
    m_elements.Write(stream);
}

bool HValues::IsAccepted(const HValue& value)
{
    return value.GetTag() != HValue::kEmpty && value.GetTag() != HValue::kObject;
}

// Null stands for no element: InsertBefore appends on it, SetAt and RemoveAt return 0, and GetAt
// answers the null value.
HValues::ElementList::Position HValues::PositionAt(int32_t index) const
{
    return index < 0 ? nullptr : m_elements.FindIndex(index);
}

void HValues::InsertBefore(ElementList::Position position, const HValue& value)
{
    HValue* element = new (std::nothrow) HValue(value);
    if (!element)
        HTHROW(HToolsException, kNoMemory);
    // The list owns the copy only once it is linked in, so when a list call throws the copy must
    // be freed here.
    try {
        if (position)
            m_elements.InsertBefore(position, element);
        else
            m_elements.AddTail(element);
    } catch (...) {
        delete element;
        throw;
    }
    SetModified();
}

int HValues::InsertAt(int32_t index, const HValue& value)
{
    if (!IsAccepted(value))
        return 0;
    InsertBefore(PositionAt(index), value);
    return 1;
}

int HValues::Add(const HValue& value)
{
    return InsertAt(-1, value);
}

int HValues::SetAt(int32_t index, const HValue& value)
{
    ElementList::Position position = PositionAt(index);
    if (!IsAccepted(value) || !position)
        return 0;
    *ElementList::ItemAt(position) = value;
    SetModified();
    return 1;
}

int HValues::RemoveAt(int32_t index)
{
    ElementList::Position position = PositionAt(index);
    if (!position)
        return 0;
    // Reading A from A, B, C leaves the position on B; removing index 1 then moves it to C before
    // B is deleted.
    if (m_position == position)
        m_position = position->pNext;
    m_elements.DeleteAt(position);
    SetModified();
    return 1;
}

void HValues::RemoveEqual(const HValue& value)
{
    for (ElementList::Position position = m_elements.GetHeadPosition(); position;) {
        ElementList::Position next = position->pNext;
        if (ElementList::ItemAt(position)->Compare(value) == 0) {
            if (m_position == position)
                m_position = next;
            m_elements.DeleteAt(position);
            SetModified();
        }
        position = next;
    }
}

void HValues::RemoveAll()
{
    m_elements.DeleteAll();
    m_position = nullptr;
    SetModified();
}

int32_t HValues::IndexOf(const HValue& value)
{
    int32_t index = 0;
    for (ElementList::Position position = m_elements.GetHeadPosition(); position; position = position->pNext, ++index)
        if (ElementList::ItemAt(position)->Compare(value) == 0)
            return index;
    return -1;
}

const HValue* HValues::GetAt(int32_t index)
{
    ElementList::Position position = PositionAt(index);
    return position ? ElementList::ItemAt(position) : &HValue::GetNullValue();
}

HVectorIterator* HValues::GetIterator()
{
    m_position = m_elements.GetHeadPosition();
    return this;
}

const HValue* HValues::GetNext()
{
    if (!m_position)
        HTHROW(HInvalidArgumentException);
    return m_elements.GetNextItem(m_position);
}
