// Restoring a receiver (see MessageReceivers.h).
#include "QVObject/message/MessageReceivers.h"

#include "TXTools/values/HValue.h"
#include "objects/model/HMap.h"
#include "objects/model/HRecord.h"
#include "objects/model/HVector.h"

namespace {

// Undoes a receiver's departure by deleting the user's number from lists and time records of the
// message. The small helpers skip a child that does not answer to the expected interface.
// RestoreReceiver runs the steps in an order that matters, because the removal snapshot is found
// through the user's entry in "OutTimes".
void RemoveFromList(HObject* message, const char* name, uint32_t userID)
{
    if (auto* list = InterfaceOf<HVector>(message->GetObject(name)))
        list->RemoveEqual(HValue().SetInt(static_cast<int32_t>(userID)));
}

void RemoveFromRecord(HObject* message, const char* name, uint32_t userID)
{
    if (auto* record = InterfaceOf<HRecord>(message->GetObject(name)))
        record->RemoveValue(userID);
}

// The user leaves the snapshot taken when it was removed; a snapshot that
// nobody is left out of any more goes.
void LeaveRemovalSnapshot(HObject* message, uint32_t userID)
{
    auto* leaveTimes = InterfaceOf<HRecord>(message->GetObject("OutTimes"));
    // A user without a leave time yields an empty value, and the snapshot lookup is then skipped.
    const HValue* left = leaveTimes ? leaveTimes->GetValue(userID) : &HValue::GetNullValue();
    auto* snapshots = InterfaceOf<HMap>(message->GetObject("DeleteMessages"));
    HObject* snapshot = snapshots && !left->IsEmpty() ? snapshots->Lookup(*left) : nullptr;
    if (!snapshot)
        return;
    RemoveFromList(snapshot, "OutTargetUIDs", userID);
    auto* removed = InterfaceOf<HVector>(snapshot->GetObject("OutTargetUIDs"));
    if (!removed || removed->GetCount() == 0)
        snapshots->RemoveKey(*left);
}

} // namespace

void RestoreReceiver(HObject* message, uint32_t userID)
{
    RemoveFromList(message, "OutUIDs", userID);
    // Has to run before the "OutTimes" entry goes: that leave time is the key of the snapshot in
    // "DeleteMessages".
    LeaveRemovalSnapshot(message, userID);
    RemoveFromRecord(message, "OutTimes", userID);
    RemoveFromList(message, "DeleteUIDs", userID);
    RemoveFromList(message, "RemoveUIDs", userID);
    RemoveFromRecord(message, "DeleteTimes", userID);
}
