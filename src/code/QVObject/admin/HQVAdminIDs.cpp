// The access list's ids as a value vector (see HQVAdminIDs.h).
#include "QVObject/admin/HQVAdminIDs.h"

#include "TXTools/process/HException.h"

void* HQVAdminIDs::GetInterface(int kind)
{
    return kind == IFACE_VECTOR ? static_cast<HVector*>(this) : nullptr;
}

int32_t HQVAdminIDs::GetCount()
{
    return static_cast<int32_t>(m_data.GetIDs().size());
}

HVectorIterator* HQVAdminIDs::GetIterator()
{
    m_position = 0;
    return this;
}

int HQVAdminIDs::HasNext()
{
    return m_position < m_data.GetIDs().size();
}

const HValue* HQVAdminIDs::GetNext()
{
    const auto& ids = m_data.GetIDs();
    if (m_position >= ids.size())
        HTHROW(HInvalidArgumentException);
    return &m_result.SetInt(static_cast<int32_t>(ids[m_position++]));
}
