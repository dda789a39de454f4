// Test fixture: an object store that keeps its records in memory, so the
// stored object model (ids, the modified list, records written through the
// stream and read back through the class registry) can be exercised without
// a store file. Records are framed exactly as the real stores frame them.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "objects/store/HDatabase.h"

class MemoryStore : public HDatabase {
public:
    // Records by object id; survives Close, like a file.
    using Records = std::map<uint32_t, std::string>;

    ~MemoryStore() override;

    // Opens over records; the root is loaded when the records hold one.
    bool Open(const char* path, int mode, HDatabaseException* error, int retrySeconds, HDatabase* parent) override;
    // Starts from no records with a new root, committed.
    bool Create(const char* path, int mode, HDatabaseException* error) override;
    bool Close(HDatabaseException* error) override;
    bool Exists(const char*) override { return false; }
    bool Commit(int flag) override;
    void Reopen() override;
    void FlushTentatively() override {}
    bool Contains(uint32_t id) override;
    HPersist* LoadObject(uint32_t id, int* loadedNow, int* found) override;
    bool DeleteObject(HPersist* object) override;
    bool DeleteID(uint32_t id) override;
    bool Unload(HPersist* object) override;
    bool AttachNew(HPersist* object) override;
    bool Rebuild(const char*, HDatabaseException*) override { return false; }
    uint32_t GetLastID() override { return IsOpen() ? m_lastID : 0; }
    bool ListIDs(HDWordArray& out, uint64_t firstID, int32_t maxCount) override;
    void WriteChanges() override;
    void UnloadAll() override;
    HPersist* LoadRoot() override;

    Records& GetRecords() { return m_records; }
    // How many records the commits have written so far.
    int GetWriteCount() const { return m_writes; }
    bool IsCached(uint32_t id) const { return m_cache.count(id) != 0; }

private:
    Records m_records;
    std::map<uint32_t, HPersist*> m_cache;
    uint32_t m_lastID = 0;
    int m_writes = 0;
};
