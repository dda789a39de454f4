// HDBBaseAccess: the stored access setting every right of the database
// application is decided by. It grants bit masks ("All" to everybody,
// "User" to logged-in users, "Guest" to requests without login, "Creator"
// to a record's creator) and per-user and per-group masks kept as the
// record's numbered values. A mask is granted when one grant holds all of
// its bits; grants are never added up. Entries count only while the
// setting is current: a setting changed before the catalogue root's
// "ConnectTime" was written by an older version whose ids mean nothing now.
#pragma once

#include <cstdint>

#include "objects/access/HAccessIDs.h"
#include "objects/model/HRecord.h"

// The script view "IDs" of a setting's entry ids; it yields nothing while
// its owner is stale, since the owner then counts no entries.
class HDBAccessIDs : public HAccessIDs {
public:
    using HAccessIDs::HAccessIDs;
};

class HDBBaseAccess : public HRecord {
public:
    // Record and object rights.
    enum Right : uint32_t { kRead = 1, kWrite = 2, kCreate = 4, kDelete = 8, kAll = 15 };

    explicit HDBBaseAccess(HDatabase* store) : HRecord(store), m_ids(this) {}

    // "IsValid", "IsUserValid", "Count" (any letter case), then the stored
    // properties.
    const HValue* GetProperty(const char* name) override;
    // "IDs": the entry ids; other names as HTarget.
    HObject* GetObject(const char* name) override;
    int32_t GetValueCount() override;
    int IsValueListEmpty() override;
    void RemoveAllValues() override;
    // The shared null value while the setting is stale.
    const HValue* GetValue(uint32_t number) override;

    // Nonzero when the mask is denied to the user (0: the logged-in one).
    // A command-line job is denied nothing; entries and "User" count only
    // for a logged-in request, "Creator" never.
    int IsDenied(uint32_t mask, uint32_t userID = 0);
    // Nonzero unless the logged-in user's own entry or one of the entries
    // of the user's groups grants the mask (also for a guest or while the
    // setting is stale).
    int IsEntryDenied(uint32_t mask);
    // The same for the user of that id, found in the system's "Users".
    int IsEntryDeniedForUser(uint32_t mask, uint32_t userID);
    // Nonzero when the mask is denied to the user as it would be to him
    // logged in, whatever the request is (a command-line job too): what
    // another user may be shown, such as the recipient of a notification.
    int IsDeniedToUser(uint32_t mask, uint32_t userID);
    // Nonzero when the setting is not valid or its "Creator" lacks a bit
    // of the mask.
    int IsDeniedForCreator(uint32_t mask);
    // The setting grants anybody anything, so that checks against it mean
    // something. Computed once while the object is loaded.
    bool IsValid();
    // The entries may be used (see the file comment). Computed once.
    bool IsCurrent();
    // An edit changed the grants or "MTime": validity and currency are
    // computed again when next asked.
    void ForgetComputedState()
    {
        m_validity = -1;
        m_currency = -1;
    }

protected:
    uint32_t Grant(const char* name) { return HTarget::GetProperty(name)->GetDWord(); }
    static bool Covers(uint32_t grant, uint32_t mask) { return (grant & mask) == mask; }

private:
    bool EntryCovers(uint32_t id, uint32_t mask) { return Covers(GetValue(id)->GetDWord(), mask); }
    bool UserEntriesCover(HObject* user, uint32_t mask);
    bool ComputeValidity();
    bool ComputeCurrency();

    int32_t m_validity = -1;
    int32_t m_currency = -1;
    HDBAccessIDs m_ids;
};
