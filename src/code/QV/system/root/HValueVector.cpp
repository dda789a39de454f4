// The value vector of the command objects.
#include "QV/system/root/HValueVector.h"

#include "TXTools/process/HException.h"

int HValueVector::Add(const HValue& value)
{
    m_values.push_back(value);
    return 1;
}

// An index out of range answers the null value. A pointer into the list is valid only until the
// next Add or RemoveAll.
const HValue* HValueVector::GetAt(int32_t index)
{
    if (index < 0 || static_cast<size_t>(index) >= m_values.size())
        return &HValue::GetNullValue();
    return &m_values[static_cast<size_t>(index)];
}

// The list is its own iterator with one position, so a second walk restarts the first.
HVectorIterator* HValueVector::GetIterator()
{
    m_position = 0;
    return this;
}

const HValue* HValueVector::GetNext()
{
    if (m_position >= m_values.size())
        HTHROW(HInvalidArgumentException);
    return &m_values[m_position++];
}
