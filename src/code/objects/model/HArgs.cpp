// The argument list of script method calls (see HArgs.h). Values are only
// ever appended, so the read position never points at a freed node.
#include "objects/model/HArgs.h"

int HArgs::Add(const HValue& value)
{
    *m_values.AddNew() = value;
    return 1;
}

const HValue* HArgs::GetAt(int32_t position)
{
    if (position < 0)
        return &HValue::GetNullValue();
    HItems<HValue>::Position node = m_values.FindIndex(position);
    return node ? HItems<HValue>::ItemAt(node) : &HValue::GetNullValue();
}

HVectorIterator* HArgs::GetIterator()
{
    m_position = m_values.GetHeadPosition();
    return this;
}

const HValue* HArgs::GetNext()
{
    if (!m_position)
        return &HValue::GetNullValue();
    return m_values.GetNextItem(m_position);
}
