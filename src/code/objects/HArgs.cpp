// The argument list of script method calls (see HArgs.h).
#include "objects/HArgs.h"

int HArgs::Add(const HValue& value)
{
    *m_values.AddNew() = value;
    return 1;
}

const HValue* HArgs::GetAt(int32_t position) const
{
    if (position < 0)
        return &HValue::GetNullValue();
    HItems<HValue>::Position node = m_values.FindIndex(position);
    return node ? HItems<HValue>::ItemAt(node) : &HValue::GetNullValue();
}
