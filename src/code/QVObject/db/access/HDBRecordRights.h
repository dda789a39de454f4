// HDBRecordRights: whether the logged-in user has one right (1 read, 2
// write, 4 create, 8 delete) on a database's records, decided once for the
// database and then per record. The database's "Access" setting decides,
// unless the user administers the database (reading then is always
// allowed); a right the setting denies stays with a record's creator when
// the setting's "Creator" keeps it. Where the built-in query's setting
// denies reading, a record must also match one of the saved queries the
// user may use. A command-line job is denied nothing.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "QVObject/db/search/HDBRowSetConditions.h"

class HObject;

class HDBRecordRights {
public:
    HDBRecordRights() = default;
    HDBRecordRights(uint32_t did, uint32_t right);

    // For the database as a whole, before any record: with create, whether
    // a record may be made; otherwise whether some record may be reached.
    bool AllowsDatabase() const { return m_mode != kNone; }
    // Whether the right holds on the record.
    bool Allows(HObject* record) const;
    // Every record is allowed, so that no record needs to be looked at.
    bool AllowsEveryRecord() const { return m_mode == kAll && !LimitsToQueries(); }
    bool Administers() const { return m_administers; }
    // Reading is limited to the user's saved queries.
    bool IsReadLimited() const { return m_readLimited; }

private:
    enum Mode { kAll, kCreatorOnly, kNone };
    bool LimitsToQueries() const { return m_readLimited && !m_administers; }

    Mode m_mode = kAll;
    bool m_administers = false;
    bool m_readLimited = false;
    std::vector<std::unique_ptr<HDBConditionSet>> m_querySets;
};

// The code a denied single right raises: 13722 (read), 13723 (write),
// 13724 (create), 13725 (delete).
int RecordRightRefusalCode(uint32_t right);
// HQVException 13722 (read), 13723 (write), 13724 (create) or 13725
// (delete) unless the logged-in user has the right on the record (null: on
// the database, as for a new record).
void RequireRecordRight(uint32_t did, uint32_t right, HObject* record);
