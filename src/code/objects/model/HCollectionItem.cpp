// Stored id list elements (see HCollectionItem.h).
#include "objects/model/HCollectionItem.h"

#include "objects/store/HDatabase.h"
#include "objects/store/HDatabaseBuffer.h"
#include "objects/model/HPersist.h"
#include "TXTools/collections/SmallBlockAlloc.h"

void HCollectionItem::Read(HDatabaseBuffer& stream)
{
    m_id = stream.ReadDWord();
}

void HCollectionItem::Write(HDatabaseBuffer& stream)
{
    stream.WriteDWord(m_id);
}

HPersist* HCollectionItem::GetObject(HDatabase* store)
{
    bool readNow = false;
    return GetObject(store, readNow);
}

HPersist* HCollectionItem::GetObject(HDatabase* store, bool& readNow)
{
    HPersist* object = LoadAnyObject(store, &readNow);
    if (object && object->IsTreeNode()) {
        ForgetObject();
        readNow = false;
        return nullptr;
    }
    return object;
}

// The store gives an object it reads from storage one reference; an object
// found in the store's cache gets its reference here. The store is asked
// even when an object is cached here: a damaged record can make two items
// name one object, and when it was deleted through the other one, the
// pointer kept here is dropped, never used. An object without id yet is
// known only to its item.
HPersist* HCollectionItem::LoadAnyObject(HDatabase* store, bool* readNow)
{
    if (readNow)
        *readNow = false;
    if (!store || m_id == 0)
        return m_object;
    int loadedNow = 0;
    HPersist* object = store->LoadObject(m_id, &loadedNow, nullptr);
    if (readNow)
        *readNow = object && loadedNow;
    if (object == m_object)
        return m_object;
    m_object = object;
    if (m_object && !loadedNow)
        m_object->AddRef();
    return m_object;
}

void HCollectionItem::ForgetObject()
{
    if (m_object)
        m_object->Release();
    m_object = nullptr;
}

void* HCollectionItem::operator new(size_t size)
{
    return SmallBlockAlloc(size);
}

void HCollectionItem::operator delete(void* block)
{
    SmallBlockFree(block);
}
