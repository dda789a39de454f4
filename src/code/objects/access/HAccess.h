// HAccess: the access rights of a protected object (class "Access"), kept as
// its child "Access". Rights are levels (10 read, 20 write, 30 create, 100
// full control; a level grants every right it reaches): the properties
// "All", "Guest" (visitors without login) and "User" (every logged-in user),
// and one numbered entry per user or group id. A missing level counts as 0.
#pragma once

#include <cstdint>

#include "objects/access/HAccessIDs.h"
#include "objects/model/HRecord.h"

class HAccess : public HRecord {
public:
    static constexpr const char* kClassName = "Access";

    static constexpr int kRead = 10;
    static constexpr int kWrite = 20;
    static constexpr int kCreate = 30;
    static constexpr int kFull = 100;

    explicit HAccess(HDatabase* store) : HRecord(store), m_ids(this) {}

    const char* ClassName() const override { return kClassName; }
    // "Deny", "DenyRead", "DenyWrite", "DenyCreate", "DenyFull", "LoginDeny"
    // and "IsValid" (any letter case) answer a shared integer 1 when the
    // condition holds and the shared null value when not; other names are
    // stored properties.
    const HValue* GetProperty(const char* name) override;
    // "IDs" (any letter case) answers the entry numbers' script view.
    HObject* GetObject(const char* name) override;

    // Nonzero when the user (0: the current request's) is denied the level.
    // Missing system collections or users count as denied.
    virtual int IsDenied(int32_t level, uint32_t userID);
    // Whether anybody at all can reach the object; computed on the first
    // call and kept while the object stays loaded.
    virtual int IsValid();

private:
    int32_t Level(const char* name) { return HTarget::GetProperty(name)->GetInt(); }
    int32_t EntryLevel(uint32_t id) { return GetValue(id)->GetInt(); }
    // The user's own entry or one of the entries of the user's groups
    // reaches the level.
    bool EntriesReach(HObject* user, int32_t level);
    // The login user has no entry of full control, own or by group.
    bool IsLoginDenied();
    bool ComputeValidity();

    int32_t m_validity = -1;
    HAccessIDs m_ids;
};
