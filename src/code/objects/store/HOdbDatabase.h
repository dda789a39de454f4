// HOdbDatabase: the object store kept in one block-format file (session stores
// and the older ".odb"/".dbm" files). Records live in power-of-two blocks of
// the block heap, found through the object-id tree. A record is never
// overwritten in place: each write takes a new block and the old one is freed
// afterwards. A mirrored commit marks the file as being written while it
// runs, then copies every byte it changed into the ".mrr" mirror, whose own
// flag in its first 4 bytes says whether it matches.
#pragma once

#include <cstdint>

#include "TXTools/strings/HBasicString.h"
#include "TXTools/collections/HDWordArray.h"
#include "objects/store/COIDTree.h"
#include "objects/store/HDatabase.h"
#include "objects/store/HOdbBlockFile.h"

class HOdbDatabase : public HDatabase {
public:
    // Growth unit of stores read by conversion and of rebuild copies, and of
    // session stores; the id tree's node size.
    static constexpr int32_t kLargeGrowth = 0x80000;
    static constexpr int32_t kSessionGrowth = 4096;
    static constexpr int32_t kNodeSize = 4096;
    // HFile flags: reading (others may not write), writing (exclusive), a new
    // file, a rebuild copy (created or truncated), the mirror.
    static constexpr uint32_t kReadFlags = 0x8021;
    static constexpr uint32_t kWriteFlags = 0x8013;
    static constexpr uint32_t kCreateFlags = 0x29013;
    static constexpr uint32_t kCopyFlags = 0x9013;
    static constexpr uint32_t kMirrorFlags = 0x8013;
    // Error code of a file marked as being written or whose root does not load.
    static constexpr int kDamagedStore = HFileException::invalidFile;
    static constexpr int32_t kSmallestBlock = 64;
    static constexpr int32_t kLargestBlock = 0x8000000;

    HOdbDatabase(int32_t growthUnit, int32_t nodeSize);
    ~HOdbDatabase() override;

    // Mode 1 reads (others may still read), any other mode writes
    // exclusively. False with the error's cause: the file's (11 for a file
    // another process holds), or 6 for a file marked as being written (a
    // mirrored commit did not finish: restore it from its mirror) or whose
    // root does not load. The retry budget and parent are not used.
    bool Open(const char* path, int mode, HDatabaseException* error, int retrySeconds, HDatabase* parent) override;
    bool Open(const char* path, int mode, HDatabaseException* error) { return Open(path, mode, error, 0, nullptr); }
    // A new file with only the root object, then opened (retrying a held
    // file 100 times, 100 ms apart). A failure removes the file if this call
    // made it; the error's cause is then 1.
    bool Create(const char* path, int mode, HDatabaseException* error) override;
    bool Close(HDatabaseException* error) override;
    bool Close() { return Close(nullptr); }
    // Writes the changes; a non-zero flag keeps the mirror. A failure closes
    // the store and answers false, except a bad seek (a damaged file), which
    // closes it and is thrown on.
    bool Commit(int flag) override;
    void Reopen() override;
    void FlushTentatively() override {}
    // A written object of that id (an attached, unwritten one does not count).
    bool Contains(uint32_t id) override;
    // A damaged record throws HDatabaseException with the file cause.
    HPersist* LoadObject(uint32_t id, int* loadedNow, int* found) override;
    bool DeleteObject(HPersist* object) override;
    bool DeleteID(uint32_t id) override;
    bool Unload(HPersist* object) override;
    bool AttachNew(HPersist* object) override;
    // Compacts a store file that nobody holds open, and its mirror with it.
    bool Rebuild(const char* path, HDatabaseException* error) override;
    uint32_t GetLastID() override { return IsOpen() ? m_tree.GetLastID() : 0; }
    // Every id the tree knows (written or attached) from firstID up to the
    // last id, appended while out holds fewer than maxCount.
    bool ListIDs(HDWordArray& out, uint64_t firstID, int32_t maxCount) override;
    void WriteChanges() override;
    void UnloadAll() override
    {
        ++m_unloadCount;
        m_tree.Clear();
    }
    HPersist* LoadRoot() override;
    bool HasChanges() override;

    // Copies the record blocks of every id (only those whose object loads,
    // when asked) into a new compact file at newPath; false when closed, when
    // newPath exists, or when the copy cannot be set up (no file is left
    // then). A damaged record throws; the new file then stays.
    bool CopyLiveRecords(const char* newPath, bool onlyLoadable);
    // The block size of a record: the smallest power of two from 64 that
    // holds it; above 128 MiB HToolsException 5.
    static int32_t RecordBlockSize(int32_t recordLength);

    const HBasicString<>& GetFilePath() const { return m_blockFile.GetFilePath(); }
    // For readers that walk the file below the object model: the data
    // position the id tree gives for an id (0 or less when it has none),
    // and the block heap itself.
    int32_t GetRecordPosition(uint32_t id) { return IsOpen() ? m_tree.Lookup(id, nullptr) : 0; }
    HOdbBlockFile& GetBlockFile() { return m_blockFile; }
    // For a rebuild copy made below the object model: the id entered in the
    // id tree with no record yet. An id that holds a record already (the
    // root a new store starts with) keeps its entry, and its old block is
    // freed at the commit once PlaceRecord has given it a new one. False
    // for id 0 or an id at or below the last one that the tree lacks.
    bool ReserveRecordId(uint32_t id);
    // A new block of at least length bytes for the id's record, entered in
    // the id tree; its data position, or -1 when no block can be had or the
    // id is not in the tree.
    int32_t PlaceRecord(uint32_t id, int32_t length);
    // Drops the id tree's nodes that hold no change and no loaded object,
    // for a walk over every id whose memory must not grow with the store.
    void ReleaseIndexNodes() { m_tree.ReleaseCleanNodes(); }
    // Keeps the copy from handing out again an id that the store it was
    // made from gave already.
    void KeepLastID(uint32_t id) { m_tree.RaiseLastID(id); }

private:
    bool OpenRetrying(const char* path, int mode, HDatabaseException* error);
    void DiscardFailedCreate(const char* path, bool madeFile, HDatabaseException* error);
    // Reads the length and id fields of the record at a data position and
    // checks that the record lies inside the file.
    uint32_t ReadRecordHead(int32_t position, uint32_t& id);
    void WriteRecord(HPersist* object);
    void UpdateMirror();
    void CopyRegionsTo(HFile& mirror);
    bool ReplaceByCopy(const char* path, const HBasicString<>& copy, bool hadMirror);

    HOdbBlockFile m_blockFile;
    COIDTree m_tree;
    int m_mirror = 1;
    HDWordArray m_regions;
};
