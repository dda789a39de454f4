// What a notified user may be shown of a record. A notification goes to
// other users than the one whose request raised it (and from the reminder
// batch, to users while nobody is logged in), so each question is answered
// for the recipient by his own rights: the database's record read right
// (kept for a record's creator when the setting lets creators read their
// own), the design right that lets him read every record, and each field's
// read right. A recipient whose reading the built-in query limits to his
// saved queries is shown nothing of the record.
#pragma once

#include <cstdint>
#include <set>
#include <vector>

class HDBField;
class HDBNotificationCondition;
class HObject;

// The field's own read right; the record's is MayRecipientReadRecord.
bool IsFieldReadableBy(HDBField* field, uint32_t userID);
// False for an id that names no user of the system.
bool MayRecipientReadRecord(uint32_t did, HObject* record, uint32_t userID);
// The comment settings ("RecordCommentConfig" and its "Access") let him
// read the database's record comments; false for an id that names no user
// and for a database without comment settings.
bool MayRecipientReadComments(uint32_t did, uint32_t userID);
// The condition's "FIDs" that name a field of the database the recipient
// may read, in their order; none when he may not read the record.
std::vector<uint32_t> RecipientReadableFIDs(HDBNotificationCondition& condition, HObject* record, uint32_t userID);

struct HDBNotificationRecipient {
    uint32_t userID = 0;
    // The condition's fields whose values he may be shown.
    std::vector<uint32_t> fids;
};
// The users the condition notifies inside the system about the record
// (HDBNotificationCondition::CollectTargetUsers), each with the fields he
// may read; a user who may not read the record is left out, as if the
// record did not exist for him. seen is shared between conditions.
std::vector<HDBNotificationRecipient> CollectRecipients(HDBNotificationCondition& condition, HObject* record,
                                                        std::set<uint32_t>& seen, bool mention);
