// The per-user record "DIDs" of deleted private messages (message id ->
// creation time) in the "Message" store, from which each user's next import
// removes the elements of those messages. A user who no longer exists loses
// the store object instead, so that nothing is kept for nobody.
#pragma once

#include <cstdint>

class HObject;
class HValue;

// RecordDeletedId for the creator ("UID") and every receiver ("UIDs").
void RecordDeletedMessageIds(HObject* message);
// systemUsers: the system's "Users"; storeUsers: the store's "Users" map.
// Users without a store object are passed over.
void RecordDeletedId(HObject* systemUsers, HObject* storeUsers, uint32_t userID, uint32_t messageID,
                     const HValue& created);
