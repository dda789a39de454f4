// The in-memory test store (see MemoryStore.h).
#include "MemoryStore.h"

#include "objects/model/HObjectRegistry.h"
#include "objects/model/HPersist.h"
#include "objects/store/StoredRecord.h"

// Keeps committed records as framed byte strings by id, and live objects in a separate cache.
// AttachNew gives an object its id and queues it, Commit has WriteChanges turn queued objects into
// records, and LoadObject builds an object from its record when the cache has none. Closing drops
// the live objects but leaves the records, so a later Open reads them back. The destructor closes
// the store while this class's overrides can still be called.
MemoryStore::~MemoryStore()
{
    Close(nullptr);
}

bool MemoryStore::Open(const char*, int mode, HDatabaseException*, int, HDatabase*)
{
    if (IsOpen())
        return false;
    m_openMode = mode;
    // Raises the counter but does not lower it: with a counter of 7 and a highest record of 5, the
    // next new id is 8, so a deleted id is not given out again.
    if (!m_records.empty() && m_records.rbegin()->first > m_lastID)
        m_lastID = m_records.rbegin()->first;
    m_root = LoadRoot();
    return true;
}

bool MemoryStore::Create(const char* path, int mode, HDatabaseException* error)
{
    m_records.clear();
    m_lastID = 0;
    m_openMode = mode;
    // The mode is set before this because Commit refuses a closed or read-only store. Closing and
    // opening again then makes the root come from its written record.
    CreateRoot();
    Commit(0);
    Close(error);
    return Open(path, mode, error, 10, nullptr);
}

bool MemoryStore::Close(HDatabaseException*)
{
    Reset();
    m_openMode = kClosed;
    return true;
}

bool MemoryStore::Commit(int)
{
    if (!IsOpen() || m_openMode == kReadOnly)
        return false;
    WriteChanges();
    return true;
}

void MemoryStore::Reopen()
{
    // Close overwrites the mode, so it is saved first.
    int mode = m_openMode;
    Close(nullptr);
    Open("", mode, nullptr, 10, nullptr);
}

bool MemoryStore::Contains(uint32_t id)
{
    // The cache counts too, since a newly attached object has no record before the next commit.
    return IsOpen() && (m_cache.count(id) || m_records.count(id));
}

HPersist* MemoryStore::LoadObject(uint32_t id, int* loadedNow, int* found)
{
    if (loadedNow)
        *loadedNow = 0;
    if (!IsOpen())
        return nullptr;
    if (auto cached = m_cache.find(id); cached != m_cache.end()) {
        if (found)
            *found = 1;
        return cached->second;
    }
    auto record = m_records.find(id);
    if (record == m_records.end())
        return nullptr;
    // Set as soon as a record exists, so a caller can tell a missing id from a record that could
    // not be turned into an object.
    if (found)
        *found = 1;
    HDatabaseBuffer stream;
    stream.AttachMemory(record->second.data(), static_cast<int32_t>(record->second.size()));
    HRecordEnvelope envelope;
    if (!ReadRecordEnvelope(stream, envelope) || envelope.id != id)
        return nullptr;
    HPersist* object = CreateRegisteredObject(envelope.className.GetText(), this);
    if (!object)
        return nullptr;
    try {
        object->Read(stream);
    } catch (...) {
        // The object is not in the cache yet, so nothing else would free it when Read throws.
        delete object;
        throw;
    }
    object->SetID(id);
    object->SetRecordSize(static_cast<int32_t>(envelope.length));
    object->AddRef();
    m_cache[id] = object;
    if (loadedNow)
        *loadedNow = 1;
    return object;
}

bool MemoryStore::DeleteObject(HPersist* object)
{
    // DeleteID stands last because it changes the store, and it runs before the delete because it
    // needs the object's id.
    if (!IsOpen() || object->GetStore() != this || !DeleteID(object->GetID()))
        return false;
    delete object;
    return true;
}

bool MemoryStore::DeleteID(uint32_t id)
{
    m_cache.erase(id);
    m_removed.Add(id);
    return true;
}

bool MemoryStore::Unload(HPersist* object)
{
    // A modified object stays loaded, as its changes exist nowhere else.
    if (!IsOpen() || object->IsModified() || !m_cache.erase(object->GetID()))
        return false;
    delete object;
    return true;
}

bool MemoryStore::AttachNew(HPersist* object)
{
    if (!IsOpen() || object->GetID() != 0)
        return false;
    // After Create has reset the counter, the first object attached gets id 1, the one LoadRoot
    // asks for.
    object->SetID(++m_lastID);
    m_cache[object->GetID()] = object;
    QueueAttached(object);
    return true;
}

bool MemoryStore::ListIDs(HDWordArray& out, uint64_t firstID, int32_t maxCount)
{
    out.SetSize(0);
    if (!IsOpen())
        return false;
    // Starts at firstID itself: with records 1, 4 and 9, asking from 4 for two ids gives 4 and 9.
    for (auto record = m_records.lower_bound(static_cast<uint32_t>(firstID));
         record != m_records.end() && out.GetSize() < maxCount; ++record)
        out.Add(record->first);
    return true;
}

void MemoryStore::WriteChanges()
{
    for (HPtrList::Node* node = m_modified.GetHeadPosition(); node; node = node->pNext) {
        HPersist* object = static_cast<HPersist*>(node->item);
        BeginRecord(m_stream, object->GetID(), object->ClassName());
        object->Write(m_stream);
        uint32_t length = EndRecord(m_stream);
        m_records[object->GetID()] = std::string(m_stream.GetBuffer(), length);
        object->SetRecordSize(static_cast<int32_t>(length));
        object->ClearModified();
        ++m_writes;
    }
    m_modified.RemoveAll();
    // Removals come after the writes, so an id that was both changed and removed ends up without a
    // record.
    for (int32_t i = 0; i < m_removed.GetSize(); ++i)
        m_records.erase(m_removed.GetAt(i));
    m_removed.SetSize(0);
}

void MemoryStore::UnloadAll()
{
    for (auto& entry : m_cache)
        delete entry.second;
    m_cache.clear();
}

HPersist* MemoryStore::LoadRoot()
{
    return LoadObject(1, nullptr, nullptr);
}
