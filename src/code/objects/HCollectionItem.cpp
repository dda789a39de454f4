// Stored id list elements (see HCollectionItem.h).
#include "objects/HCollectionItem.h"

#include "objects/HDatabase.h"
#include "objects/HDatabaseBuffer.h"
#include "objects/HPersist.h"
#include "TXTools/SmallBlockAlloc.h"

void HCollectionItem::Read(HDatabaseBuffer& stream)
{
    m_id = stream.ReadDWord();
}

void HCollectionItem::Write(HDatabaseBuffer& stream)
{
    stream.WriteDWord(m_id);
}

// The store gives an object it reads from storage one reference; an object
// found in the store's cache gets its reference here.
HPersist* HCollectionItem::GetObject(HDatabase* store)
{
    if (m_object || !store)
        return m_object;
    int loadedNow = 0;
    m_object = store->LoadObject(m_id, &loadedNow, nullptr);
    if (m_object && !loadedNow)
        m_object->AddRef();
    return m_object;
}

void* HCollectionItem::operator new(size_t size)
{
    return SmallBlockAlloc(size);
}

void HCollectionItem::operator delete(void* block)
{
    SmallBlockFree(block);
}
