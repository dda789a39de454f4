// Receivers, editors and read state (see MessageReadState.h).
#include "QVObject/message/MessageReadState.h"


#include "QVObject/common/IdVectors.h"
#include "QVObject/common/LoginUserID.h"
#include "QVObject/message/DistributedMessages.h"
#include "QVObject/message/HMessage.h"
#include "QVObject/message/MessageHooks.h"
#include "QVObject/message/MessageLookups.h"
#include "QVObject/message/MessageParticipation.h"
#include "TXTools/values/HValue.h"
#include "objects/model/HMap.h"
#include "objects/model/HObject.h"
#include "objects/model/HRecord.h"
#include "objects/model/HVector.h"
#include "objects/model/ObjectLookup.h"

namespace {

// Works out from a message's id lists and time records what a user may edit or still see, and
// records deletions there. The functions that look a message up by id pass it through
// VisibleMessage, which turns it into null for a login user who may not see it. Those handed the
// message object make no such test and leave it to their callers.
HValue UserKey(uint32_t userID)
{
    HValue key;
    key.SetInt(static_cast<int32_t>(userID));
    return key;
}

// The message when the login user may see it, else null.
HObject* VisibleMessage(HObject* message)
{
    return MaySeeMessage(message) ? message : nullptr;
}

// The number by which the status-file hook tells the two stores apart: 1 for a distributed
// message, 0 for any other.
int DatabaseTypeIndex(HObject* message)
{
    return IsDistributedMessage(message) ? 1 : 0;
}

HVector* ListOrCreate(HObject* message, const char* name)
{
    return InterfaceOf<HVector>(GetIdList(message, name));
}

} // namespace

// The exclusions come before the test of the creator's account, so a user who left stays shut out
// even when that account is gone. Example: the creator is gone and user 7 is in both "UIDs" and
// "DeleteUIDs"; the result is false without keepDeleted and true with it.
bool IsUserEditable(HObject* message, uint32_t userID, bool keepDeleted)
{
    const uint32_t creator = message->GetProperty("UID")->GetDWord();
    if (userID == creator)
        return true;
    if (VectorHoldsId(GetIdListOf(message, "OutUIDs"), userID))
        return false;
    if (!keepDeleted && VectorHoldsId(GetIdListOf(message, "DeleteUIDs"), userID))
        return false;
    HVector* receivers = GetIdListOf(message, "UIDs");
    if (receivers && !VectorHoldsId(receivers, userID))
        return false;
    return !FindSystemUser(creator) || message->GetProperty("EditableByReceivers")->GetInt() != 0;
}

bool MayEditMessage(HObject* message, uint32_t userID)
{
    // The test for 0 keeps a guest from matching a message whose "UID" is 0.
    if (userID != 0 && message->GetProperty("UID")->GetDWord() == userID)
        return true;
    return userID != 0 && GetIdListOf(message, "UIDs") && IsUserEditable(message, userID, false);
}

bool IsUserEditableByDB(int32_t dbid, uint32_t messageID, uint32_t userID, bool keepDeleted)
{
    // Visibility is tested for the login user, while the edit right is asked for userID, who may
    // be somebody else.
    HObject* message = VisibleMessage(FindMessage(dbid, messageID, true));
    return message && IsUserEditable(message, userID, keepDeleted);
}

bool IsOutUID(HObject* message, uint32_t userID)
{
    return VectorHoldsId(GetIdListOf(message, "OutUIDs"), userID);
}

bool IsOutReceiver(int32_t dbid, uint32_t messageID, uint32_t userID)
{
    HObject* message = VisibleMessage(FindMessage(dbid, messageID, true));
    HVector* receivers = message ? GetIdListOf(message, "UIDs") : nullptr;
    // A user found in both lists counts as a receiver again, not as one who left.
    return receivers && !VectorHoldsId(receivers, userID) && IsOutUID(message, userID);
}

// Takes two lookups: "OutTimes" gives the user's leave time, and that time is the key into
// "DeleteMessages". Users removed in the same second therefore share a snapshot: if 7 and 9 both
// left at 1000, both reach the entry for 1000.
HObject* GetOutMessageSnapshot(HObject* message, uint32_t userID)
{
    HVector* left = GetIdListOf(message, "OutUIDs");
    auto* leaveTimes = InterfaceOf<HRecord>(message->GetObject("OutTimes"));
    auto* snapshots = InterfaceOf<HMap>(message->GetObject("DeleteMessages"));
    if (!left || !leaveTimes || !snapshots || !VectorHoldsId(left, userID))
        return nullptr;
    const HValue* leftAt = leaveTimes->GetValue(userID);
    return leftAt->IsEmpty() ? nullptr : snapshots->Lookup(*leftAt);
}

HObject* GetReadStatus(int32_t dbid, uint32_t messageID)
{
    HObject* message = VisibleMessage(GetMessageByDB(dbid, messageID, true));
    auto load = GetMessageHooks().loadReadStatus;
    if (!message || !load)
        return nullptr;
    const uint32_t me = LoginUserID();
    HObject* snapshot = IsOutReceiver(dbid, messageID, me) ? GetOutMessageSnapshot(message, me) : nullptr;
    // The flag tells the service whether it gets a snapshot. A user who left without one being
    // kept falls back to the live message.
    return snapshot ? load(snapshot, true) : load(message, false);
}

HValue GetMessageReadTime(HObject* message, uint32_t userID)
{
    auto* readTimes = InterfaceOf<HRecord>(message->GetObject("ReadTimes"));
    if (!HasReadTimes(message))
        return HValue();
    HValue time = readTimes ? *readTimes->GetValue(userID) : HValue();
    auto statusTime = GetMessageHooks().getStatusReadTime;
    // The status file is asked only when the message's own record has no time. If the hook reports
    // failure, whatever it put into time is cleared, so the caller gets an empty value.
    if (time.IsEmpty() && statusTime &&
        !statusTime(DatabaseTypeIndex(message), message->GetProperty("DBID")->GetInt(), message->GetID(), userID,
                    time))
        time.Clear();
    return time;
}

int32_t GetReceiverCount(HObject* message)
{
    HVector* receivers = GetIdListOf(message, "UIDs");
    return receivers ? receivers->GetCount() : 0;
}

bool GetFirstReceiver(uint32_t messageID, HBasicString<>& name)
{
    return GetMessageFirstReceiver(VisibleMessage(FindStoreMessage(messageID, true)), name);
}

bool GetFirstReceiverID(uint32_t messageID, uint32_t& userID)
{
    return GetMessageFirstReceiverID(VisibleMessage(FindStoreMessage(messageID, true)), userID);
}

void MarkMessageDeleted(HObject* message, int32_t time, bool removed, bool deleted)
{
    const uint32_t me = LoginUserID();
    if (me == 0)
        return;
    // Restoring touches "DeleteUIDs" only; the entries in "DeleteTimes" and "RemoveUIDs" stay.
    if (!removed && !deleted) {
        if (HVector* deleters = GetIdListOf(message, "DeleteUIDs"))
            deleters->RemoveEqual(UserKey(me));
        return;
    }
    HVector* deleters = ListOrCreate(message, "DeleteUIDs");
    // The time is written only when the user enters the list, so deleting at 1000 and removing for
    // good at 2000 keeps 1000. After a restore, the next deletion overwrites the old time.
    if (!VectorHoldsId(deleters, me)) {
        deleters->Add(UserKey(me));
        auto* times = InterfaceOf<HRecord>(GetChildObject(message, "DeleteTimes", IFACE_RECORD, "Record"));
        times->SetValue(me, HValue().SetTimeStamp(time));
    }
    // Removal for good also counts as a deletion, even with deleted false, so a user added here is
    // in "DeleteUIDs" by now.
    if (removed) {
        HVector* removers = ListOrCreate(message, "RemoveUIDs");
        if (!VectorHoldsId(removers, me))
            removers->Add(UserKey(me));
    }
}
