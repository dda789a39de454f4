// The stored form of a named value (see HProperty.h).
#include "objects/model/HProperty.h"

#include "objects/store/HDatabaseBuffer.h"

void HProperty::Read(HDatabaseBuffer& stream)
{
    stream.ReadString(m_name);
    m_value.Read(stream);
}

void HProperty::Write(HDatabaseBuffer& stream) const
{
    stream.WriteString(m_name);
    m_value.Write(stream);
}
