// What the access gate of the database application needs to know of the
// application's data: its databases, folders, access settings, records and
// queries, as questions for one user. The database application answers them
// from its catalogue; the gate decides only when each is asked and what a
// denial raises. Settings answered stay valid while the request runs.
#pragma once

#include <cstdint>

class HObject;

// One access setting of a database, folder or advanced operation.
class HDBAccessSetting {
public:
    virtual ~HDBAccessSetting() = default;
    virtual bool IsValid() = 0;
    // Some right of mask (1 read, 2 write, 4 create, 8 delete) is denied to
    // the user (null: a guest).
    virtual bool IsDenied(uint32_t mask, HObject* user) = 0;
    // The rights that a record's creator keeps although the setting denies
    // them (the setting's "Creator").
    virtual uint32_t GetCreatorMask() = 0;
};

class HDatabaseAccessRules {
public:
    virtual ~HDatabaseAccessRules() = default;

    virtual bool DatabaseExists(uint32_t dbid) = 0;
    // The database is being deleted.
    virtual bool IsDatabaseDeleted(uint32_t dbid) = 0;
    // Null when there is no such setting.
    virtual HDBAccessSetting* FindParentFolderAccess(uint32_t dbid) = 0;
    virtual HDBAccessSetting* FindDatabaseAccess(uint32_t dbid) = 0;
    virtual HDBAccessSetting* FindAdvancedAccess(uint32_t dbid) = 0;
    virtual bool IsEditAllowed(uint32_t dbid, HObject* user) = 0;
    // The record exists and the user created it.
    virtual bool IsRecordCreator(uint32_t dbid, uint32_t recordId, HObject* user) = 0;
    // The database's setting for all records denies the user reading.
    virtual bool IsAllRecordsReadDenied(uint32_t dbid, HObject* user) = 0;
    // The record exists and matches a query that the user may use.
    virtual bool IsRecordInUserQuery(uint32_t dbid, uint32_t recordId, HObject* user) = 0;
    // False when there is no such folder; else its setting (null: none).
    virtual bool FindFolder(uint32_t folderId, HDBAccessSetting*& access) = 0;
    virtual bool CanCreateFolder(HObject* user) = 0;
    virtual bool CanCreateDatabase(HObject* user) = 0;
};
