// HSQLiteDatabaseLoader: the loader of SQLite object stores (".odbx",
// ".dbmx"). The header is SQLite's own integrity check and the object
// table's count; each record is its object loaded through the store and
// freed again once examined, so a walk of any size holds one object at a
// time.
#pragma once

#include "QV/batch/HDatabaseLoader.h"

class HSQLiteDatabase;

class HSQLiteDatabaseLoader : public HDatabaseLoader {
public:
    // Walks the store at path; 1 when it found no fault, else 0.
    int Load(const char* path, int flags);

    int ReadHeader(const char* path, HDatabaseHeaderInfo& header) override;
    // 1 read, 0 no such object, -1 a row that cannot be made an object.
    int ReadRecord(HDatabase& store, uint32_t objectId, HDatabaseRecordInfo& record);
    // The fault bits: 0x04 a stored id that differs, 0x08 a bad class name.
    static int CheckRecord(const HDatabaseRecordInfo& record, uint32_t objectId);
    // One line "length/id/escaped class name(length)" and an empty line.
    int DumpRecord(const char* filePath, HDatabase& store, uint32_t objectId) override;

private:
    int Run(const char* path, HSQLiteDatabase& store, HSQLiteDatabase& copyStore, int flags);
};
