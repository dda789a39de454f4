// HOdbDatabaseLoader: the loader of block-format store files (".odb",
// ".dbm", session stores). It reads each record's block header, envelope and
// trailer straight from the block file at the position the id tree gives,
// so a damaged block is reported as such instead of failing the object load.
#pragma once

#include "QV/batch/HDatabaseLoader.h"

class HDatabaseBuffer;
class HOdbDatabase;

class HOdbDatabaseLoader : public HDatabaseLoader {
public:
    HOdbDatabaseLoader();

    // Walks the store at path; 1 when it found no fault, else 0. With flag 2
    // every record that reaches the end of its checks is copied as it is
    // into a new store at path + ".dup", under its own id.
    int Load(const char* path, int flags);

    // The four status bytes and twelve words of the file's first 52 bytes;
    // 0 when they cannot be read or a mirrored commit did not finish.
    int ReadHeader(const char* path, HDatabaseHeaderInfo& header) override;
    // 1 read, 0 no such object, -1 an envelope that cannot be read.
    int ReadRecordPosition(HOdbDatabase& store, uint32_t objectId, HDatabaseRecordInfo& record);
    int ReadRecord(HOdbDatabase& store, uint32_t objectId, HDatabaseRecordInfo& record);
    // The fault bits 0x01 to 0x40; fileSize -1 sets no upper bound.
    static int CheckRecord(const HDatabaseRecordInfo& record, uint32_t objectId, int64_t fileSize);
    int DumpRecord(const char* filePath, HDatabase& store, uint32_t objectId) override;
    // The record's bytes into a new block of the copy under the record's
    // stored id: 1 copied, 0 when the id or a block cannot be had in the
    // copy, -1 when the record cannot be read or written.
    int CopyRecord(HOdbDatabase& store, const HDatabaseRecordInfo& record, HOdbDatabase& copyStore,
                   HDatabaseBuffer& buffer);

private:
    int Run(const char* path, HOdbDatabase& store, HOdbDatabase& copyStore, int flags);
    // The rebuild copy created next to the walked store, with its opened
    // event; false when the walk ends there.
    bool CreateCopy(HOdbDatabase& copyStore);

    int32_t m_maxClassNameLength;
    // The last id the walk copied into the rebuild copy.
    uint32_t m_lastCopied = 0;
};
