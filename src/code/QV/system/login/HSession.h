// HSession: one browser's state between requests, kept as a small object
// store of its own (one block-format file in the session folder, named by
// the session id). Objects created in it are stored there; files that belong
// to them lie in the folder beside the file (file path + "files/").
#pragma once

#include <cstdint>

#include "TXTools/strings/HBasicString.h"
#include "TXTools/process/HException.h"
#include "objects/store/HOdbDatabase.h"

class HObject;
class HPersist;

class HSession {
public:
    HSession();
    // Closes the store.
    virtual ~HSession();
    HSession(const HSession&) = delete;
    HSession& operator=(const HSession&) = delete;

    // A new store file at path, opened read-write; refused when a store is
    // open already or the file exists. The id becomes the file's name.
    bool Create(const char* path, HDatabaseException* error);
    // The existing store file at path, opened read-write (exclusively).
    bool Open(const char* path, HDatabaseException* error);
    void Close();
    // Commits the store and, when it is open, marks the file as used now:
    // the expiry counts from the last save.
    void Save();
    // Commits, drops the object cache and loads the root again.
    void CommitAndReload();
    // A new object of a registered class in the store; null while closed,
    // HServerException 502 for an unknown class.
    HPersist* CreateObject(const char* className);
    // The object is stored in this session's store.
    bool Owns(HObject* object);
    // Queues moving the file of stored object n out of the files folder to
    // destination; false when there is no session id.
    bool MoveFileOut(int32_t number, const char* destination);

    const HBasicString<>& GetID() const { return m_id; }
    bool IsOpen() const { return m_store.IsOpen(); }
    // The root object of the store; null while closed.
    HObject* GetRoot();
    HOdbDatabase& GetStore() { return m_store; }

    // The file of stored object n: the session file path + "files/" + n.
    static void GetFilePath(const char* sessionPath, int32_t number, HBasicString<>& path);

private:
    void TakePath(const char* path);

    HOdbDatabase m_store;
    HBasicString<> m_path;
    HBasicString<> m_id;
};
