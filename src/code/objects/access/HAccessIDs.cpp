// The entry numbers of an access object (see HAccessIDs.h).
#include "objects/access/HAccessIDs.h"

#include "TXTools/process/HException.h"
#include "objects/model/HRecord.h"

// Acts as its own iterator over the owner's values, so one object carries a single walk and a
// second GetIterator call restarts it.
void* HAccessIDs::GetInterface(int kind)
{
    return kind == IFACE_VECTOR ? static_cast<HVector*>(this) : HObject::GetInterface(kind);
}

HVectorIterator* HAccessIDs::GetIterator()
{
    m_index = 0;
    return this;
}

int HAccessIDs::HasNext()
{
    return m_index < m_owner->GetValueCount();
}

const HValue* HAccessIDs::GetNext()
{
    HRecord::ValueList::Position position = m_owner->GetValueList().FindIndex(m_index);
    // The list may have shrunk since HasNext, so the position is tested before use.
    if (!position)
        HTHROW(HInvalidArgumentException);
    ++m_index;
    m_current.SetInt(static_cast<int32_t>(HRecord::ValueList::ItemAt(position)->GetNumber()));
    return &m_current;
}
