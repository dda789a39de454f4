// The in-memory notified list (see HProjectNotifiedCollection.h).
#include "QVObject/project/HProjectNotifiedCollection.h"

#include <algorithm>

#include "TXTools/process/HException.h"

// Keeps borrowed pointers in a vector and acts as its own iterator, so there is one read position
// and a second GetIterator call restarts a walk in progress.
void* HProjectNotifiedCollection::GetInterface(int kind)
{
    return kind == IFACE_COLLECTION ? static_cast<HCollection*>(this) : HObject::GetInterface(kind);
}

int HProjectNotifiedCollection::Add(HObject* object)
{
    if (!object)
        return 0;
    // Duplicates are not looked for: an object added twice is counted and walked twice.
    m_objects.push_back(object);
    return 1;
}

void HProjectNotifiedCollection::RemoveAll()
{
    m_objects.clear();
    // Without this, a refilled list would be read from the old position.
    m_position = 0;
}

int HProjectNotifiedCollection::ContainsID(uint32_t id)
{
    return std::any_of(m_objects.begin(), m_objects.end(), [id](HObject* object) { return object->GetID() == id; });
}

HIterator* HProjectNotifiedCollection::GetIterator()
{
    m_position = 0;
    return this;
}

HObject* HProjectNotifiedCollection::GetNext()
{
    if (m_position >= m_objects.size())
        HTHROW(HInvalidArgumentException);
    return m_objects[m_position++];
}
