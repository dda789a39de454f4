// The per-user record of deleted messages (see MessageDeletedIds.h).
#include "QVObject/message/MessageDeletedIds.h"

#include "QVObject/message/MessageLookups.h"
#include "TXTools/values/HValue.h"
#include "objects/model/HCollection.h"
#include "objects/model/HMap.h"
#include "objects/model/HRecord.h"
#include "objects/shell/HSystemServices.h"
#include "objects/model/HVector.h"
#include "objects/model/ObjectLookup.h"

// Notes a message's id and creation time for its creator and receivers, each passed to
// RecordDeletedId with the two user lists fetched once. Creator, receivers and time are read from
// the message itself, so RemoveStoreMessage calls this before the message leaves its set.
void RecordDeletedMessageIds(HObject* message)
{
    HObject* systemUsers = GetSystem()->GetObject("Users");
    HObject* storeUsers = GetStoreUsers(true);
    const HValue created(*message->GetProperty("CTime"));
    const uint32_t messageID = message->GetID();
    RecordDeletedId(systemUsers, storeUsers, message->GetProperty("UID")->GetDWord(), messageID, created);
    auto* receivers = InterfaceOf<HVector>(message->GetObject("UIDs"));
    for (int32_t i = 0; receivers && i < receivers->GetCount(); ++i)
        RecordDeletedId(systemUsers, storeUsers, receivers->GetAt(i)->GetDWord(), messageID, created);
}

void RecordDeletedId(HObject* systemUsers, HObject* storeUsers, uint32_t userID, uint32_t messageID,
                     const HValue& created)
{
    auto* map = InterfaceOf<HMap>(storeUsers);
    const HValue key = HValue().SetInt(static_cast<int32_t>(userID));
    // User 0 and a missing map lead to the same early return as a user without a store object;
    // nothing is created for them here.
    HObject* storeObject = map && userID != 0 ? map->Lookup(key) : nullptr;
    if (!storeObject)
        return;
    auto* users = InterfaceOf<HCollection>(systemUsers);
    if (!users || !users->GetByID(userID)) {
        map->RemoveKey(key);
        return;
    }
    // A creator who is also a receiver arrives here twice, with the same id and time.
    if (auto* record = InterfaceOf<HRecord>(GetDeletedIdRecord(storeObject)))
        record->SetValue(messageID, created);
}
