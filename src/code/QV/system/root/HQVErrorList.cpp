// The page error list (see HQVErrorList.h).
#include "QV/system/root/HQVErrorList.h"

#include "TXTools/process/HException.h"

void* HQVErrorList::GetInterface(int kind)
{
    return kind == IFACE_COLLECTION ? static_cast<HCollection*>(this) : nullptr;
}

void HQVErrorList::RemoveAll()
{
    m_items.DeleteAll();
    m_position = nullptr;
}

HIterator* HQVErrorList::GetIterator()
{
    m_position = m_items.GetHeadPosition();
    return this;
}

HObject* HQVErrorList::GetNext()
{
    if (!m_position)
        HTHROW(HInvalidArgumentException);
    return static_cast<HQVErrorItem*>(m_items.GetNext(m_position));
}
