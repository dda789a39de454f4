// HDBRecord: one row of a database, kept in the inner object's map
// "Records" under its record number "RNumber". Its field values are the
// record's numbered values, keyed by field id; its properties stamp who
// made and last changed it and hold the edit lock ("ETime", "EID" for a
// logged-in holder, "SSID" for a guest's edit session). A lock counts only
// while it is younger than the database's "LockTime"; an expired lock needs
// no clean-up. The lock is tested and set on the record as loaded by the
// request, whose store holds the file's write lock from its open to its
// commit, so two requests never both take it.
#pragma once

#include <cstdint>

#include "objects/model/HRecord.h"

class HDBRecord : public HRecord {
public:
    static constexpr const char* kClassName = "DBRecord";

    using HRecord::HRecord;

    const char* ClassName() const override { return kClassName; }
    // "EditSession": the "SSID" of a valid lock; "LastSession": "SSID"
    // whenever "ETime" is set; then the stored properties.
    const HValue* GetProperty(const char* name) override;
    // "Editor": the user of a valid lock; "LastLocker": the user who set
    // "ETime", valid or not; then as HTarget.
    HObject* GetObject(const char* name) override;

    // The lock time-out in seconds: the inner object's "LockTime" minutes
    // when 1 to 30, else 300.
    int32_t GetLockTimeout();
    bool IsLocked();
    // The logged-in user, or as a guest the session, holds the valid lock.
    bool IsLockOwner(const char* session);
    // The logged-in user, or the guest's session, set the last lock.
    bool IsLastLockOwner(const char* session);

    // Each needs the write right on the record (13723). Lock takes the lock
    // unless somebody, the caller included, holds a valid one: a lock is
    // never extended. A guest without a session id never owns it.
    void Lock(const char* session);
    // Before a change is saved: 13720 when another holds the valid lock,
    // 13721 when the lock expired and the caller did not set the last one.
    void CheckEditLock(const char* session);
    // The holder (or, after expiry, the last holder) lets the lock go.
    void ReleaseEditLock(const char* session);
    // A user who administers the database lets anybody's lock go.
    void ForceReleaseEditLock(uint32_t did);

private:
    bool IsLockValid();
    void RemoveLock();
    void RequireWriteRight();
};
