// The id-array value vector.
#include "QV/system/root/HValueVector.h"

#include "TXTools/process/HException.h"

int HValueVector::Add(const HValue& value)
{
    m_array.Add(value.GetDWord());
    return 1;
}

HVectorIterator* HValueVector::GetIterator()
{
    m_position = 0;
    return this;
}

const HValue* HValueVector::GetNext()
{
    if (m_position < 0 || m_position >= m_array.GetSize())
        HTHROW(HInvalidArgumentException);
    m_result.SetInt(static_cast<int32_t>(m_array.GetAt(m_position++)));
    return &m_result;
}
