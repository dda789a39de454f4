// The root object "Args" (see HSystemArgs.h).
#include "QV/system/root/HSystemArgs.h"

#include "TXTools/process/HException.h"
#include "TXTools/strings/ZeroTerminatedText.h"

void* HSystemArgs::GetInterface(int kind)
{
    return kind == IFACE_COLLECTION ? static_cast<HCollection*>(this) : nullptr;
}

HIterator* HSystemArgs::GetIterator()
{
    m_next = GetRequestArgs().GetHeadPosition();
    m_current = nullptr;
    return this;
}

HObject* HSystemArgs::GetNext()
{
    if (!m_next)
        HTHROW(HInvalidArgumentException);
    m_current = HCGIArgs::ItemAt(m_next);
    m_next = m_next->pNext;
    return this;
}

const HValue* HSystemArgs::GetProperty(const char* name)
{
    if (!m_current || !name)
        return &HValue::GetNullValue();
    if (StrICmp(name, "Name") == 0)
        return &m_name.SetString(m_current->GetName());
    if (StrICmp(name, "Value") == 0)
        return &m_current->GetValue();
    return &HValue::GetNullValue();
}
