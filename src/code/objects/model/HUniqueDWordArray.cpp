// Distinct 32-bit numbers (see HUniqueDWordArray.h). Lookups are linear: the
// lists are short, and insertion order must be kept.
#include "objects/model/HUniqueDWordArray.h"

#include <algorithm>
#include <functional>

void* HUniqueDWordArray::GetInterface(int kind)
{
    return kind == IFACE_VECTOR ? static_cast<HVector*>(this) : nullptr;
}

bool HUniqueDWordArray::Contains(uint32_t value)
{
    for (int32_t i = 0; i < m_values.GetSize(); ++i)
        if (m_values.GetAt(i) == value)
            return true;
    return false;
}

int HUniqueDWordArray::Add(uint32_t value)
{
    if (Contains(value))
        return 0;
    m_values.Add(value);
    // Kept in step with the size so that a walk under way also reaches the new value: at position
    // 2 of three values HasNext is 0, and after this it is 1.
    ++m_iterationCount;
    return 1;
}

void HUniqueDWordArray::Sort(bool descending)
{
    // Also keeps ElementAt(0) from being asked of an empty list.
    if (m_values.GetSize() < 2)
        return;
    uint32_t* first = &m_values.ElementAt(0);
    uint32_t* last = first + m_values.GetSize();
    if (descending)
        std::sort(first, last, std::greater<uint32_t>());
    else
        std::sort(first, last);
}

void HUniqueDWordArray::RemoveAll()
{
    m_values.SetSize(0);
    m_position = -1;
    m_iterationCount = 0;
}

HVectorIterator* HUniqueDWordArray::GetIterator()
{
    if (m_iterationCount < 1)
        m_iterationCount = m_values.GetSize();
    m_position = -1;
    return this;
}

const HValue* HUniqueDWordArray::GetNext()
{
    // Read before the position moves, so the exception past the last value leaves the walk where
    // it was.
    uint32_t value = m_values.GetAt(m_position + 1);
    ++m_position;
    // Values from 2147483648 up come out negative: 4294967295 reads as -1.
    m_current.SetInt(static_cast<int32_t>(value));
    return &m_current;
}
