// HDatabase: the abstract object store, one file of stored objects addressed
// by 32-bit ids and reached from the root object (class "Object", id 1). It
// keeps what every store kind shares: the root, the new-object and modified
// lists, the queued removals and the one serialisation stream reused for
// every record; everything that depends on the file format is virtual.
// The store owns every object it creates, loads or attaches.
#pragma once

#include <cstdint>

#include "TXTools/collections/HDWordArray.h"
#include "TXTools/process/HException.h"
#include "TXTools/collections/HPtrList.h"
#include "objects/store/HDatabaseBuffer.h"
#include "objects/store/StoredNameCache.h"

class HObject;
class HPersist;

class HDatabase {
public:
    // Open modes.
    static constexpr int kClosed = 0;
    static constexpr int kReadOnly = 1;

    HDatabase() = default;
    HDatabase(const HDatabase&) = delete;
    HDatabase& operator=(const HDatabase&) = delete;
    // Releases the members; each store's destructor or Close frees the objects.
    virtual ~HDatabase() = default;

    // Opens an existing file and loads the root object.
    virtual bool Open(const char* path, int mode, HDatabaseException* error, int retrySeconds, HDatabase* parent) = 0;
    // Makes a new file holding only a root object, then opens it.
    virtual bool Create(const char* path, int mode, HDatabaseException* error) = 0;
    // Ends the store's transaction, closes the file and drops every object.
    virtual bool Close(HDatabaseException* error) = 0;
    // A file (not a directory) exists at the path.
    virtual bool Exists(const char* path);
    // Writes the changes; false for a closed or read-only store.
    virtual bool Commit(int flag) = 0;
    virtual void Reopen() = 0;
    virtual void FlushTentatively() = 0;
    // An object of that id exists, cached or stored.
    virtual bool Contains(uint32_t id) = 0;
    // The cached object, or the object read from its record (loadedNow 1).
    virtual HPersist* LoadObject(uint32_t id, int* loadedNow, int* found) = 0;
    // Frees an object of this store and queues its record for removal.
    virtual bool DeleteObject(HPersist* object) = 0;
    virtual bool DeleteID(uint32_t id) = 0;
    // Frees a loaded object without unwritten changes and forgets it.
    virtual bool Unload(HPersist* object) = 0;
    // Gives a new object the next id and queues it as modified (QueueAttached).
    virtual bool AttachNew(HPersist* object) = 0;
    // Compacts a store file that is not open.
    virtual bool Rebuild(const char* path, HDatabaseException* error) = 0;
    // The highest id ever given; 0 when closed.
    virtual uint32_t GetLastID() = 0;
    // The ids of existing objects from firstID upwards, ascending, at most maxCount.
    virtual bool ListIDs(HDWordArray& out, uint64_t firstID, int32_t maxCount) = 0;
    virtual int GetErrorCode() { return 0; }
    virtual const char* GetErrorText() { return ""; }
    // Writes every modified object and performs the queued removals.
    virtual void WriteChanges() = 0;
    // Frees every cached object and empties the cache.
    virtual void UnloadAll() = 0;
    // Reads the store's header data and loads the object of id 1.
    virtual HPersist* LoadRoot() = 0;
    // Modified objects or queued removals wait for the next commit.
    virtual bool HasChanges();

    // A new, unattached object of a registered class on the new-object list;
    // null for an unregistered name (HToolsException 6 under strict lookup).
    HPersist* CreateObject(const char* className);
    // A new root object ("Object"), attached: id 1 in an empty store.
    void CreateRoot();
    // The root object's children; null or 0 while no root is loaded.
    HObject* GetObject(const char* name);
    int SetObject(const char* name, HObject* object);
    int RemoveObject(const char* name);
    // Commit, then drop every object and load the root again; answers
    // whether a root was loaded. Every object pointer taken before is void.
    bool CommitAndReload(int flag);
    // Forgets the queued removals, frees the never attached objects, empties
    // the modified list without writing, unloads everything, clears the root.
    void Reset();

    int GetOpenMode() const { return m_openMode; }
    bool IsOpen() const { return m_openMode != kClosed; }
    HPersist* GetRoot() const { return m_root; }
    HDatabaseBuffer& GetStream() { return m_stream; }
    HPtrList& GetModifiedList() { return m_modified; }
    HPtrList& GetNewObjectList() { return m_newObjects; }
    HDWordArray& GetRemovedList() { return m_removed; }
    // The names its objects read and enter, kept once for all objects.
    HStoredNameCache& GetNameCache() { return m_names; }
    // Moves with every change of an object of this store (each SetModified
    // call, each deletion) and whenever the objects are dropped, so that what
    // a reader worked out from the objects can tell that it is out of date.
    uint64_t GetChangeCount() const { return m_changeCount; }
    void NoteChange() { ++m_changeCount; }
    // Moves each time the loaded objects are freed (a reload, a rollback, a
    // close), so that a holder of an object pointer can tell it went.
    uint64_t GetUnloadCount() const { return m_unloadCount; }

protected:
    // For the store kinds' AttachNew, once the object has its id: it moves
    // from the new-object list to the tail of the modified list, where the
    // attaching object is queued (its node moves with it).
    void QueueAttached(HPersist* object);

    HPtrList m_newObjects;
    HPtrList m_modified;
    HDWordArray m_removed;
    int m_openMode = kClosed;
    HPersist* m_root = nullptr;
    HDatabaseBuffer m_stream;
    HStoredNameCache m_names;
    uint64_t m_changeCount = 0;
    uint64_t m_unloadCount = 0;
};
