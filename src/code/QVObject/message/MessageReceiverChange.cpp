// The receiver change of a private message (see MessageReceiverChange.h).
#include "QVObject/message/MessageReceiverChange.h"

#include <algorithm>
#include <vector>

#include "QVObject/common/IdVectors.h"
#include "QVObject/common/LoginUserID.h"
#include "QVObject/message/DistributedMessages.h"
#include "QVObject/message/HMessage.h"
#include "QVObject/message/MessageHooks.h"
#include "QVObject/message/MessageLookups.h"
#include "QVObject/message/MessageParticipation.h"
#include "QVObject/message/MessageReadState.h"
#include "QVObject/message/MessageStoreNames.h"
#include "TXTools/process/HException.h"
#include "TXTools/values/HValue.h"
#include "objects/model/HCollection.h"
#include "objects/shell/HGeneralSystem.h"
#include "objects/model/HIterator.h"
#include "objects/model/HMap.h"
#include "objects/model/HPersist.h"
#include "objects/model/HRecord.h"
#include "objects/model/HVector.h"
#include "objects/model/ObjectLookup.h"

namespace {

constexpr int kListMissing = 101;
constexpr int kNoRight = 10103;
constexpr int kNoReceiver = 14801;
constexpr int kElementInTrash = 14816;
constexpr int kMayNotEdit = 14821;
constexpr int kCreatorStays = 14822;
// A receiver notice of the kind "receivers changed", removed users.
constexpr int kReceiversChanged = 3;
constexpr int kReceiversRemoved = 3;

// The message id moves to the front of the user's list of the private
// store, and its time is noted under timesName when given (a vanished user
// gets neither).
void FileInUserList(uint32_t userID, const char* listName, const char* timesName, uint32_t messageID, int32_t time)
{
    HObject* user = PushIdToUserList(userID, messageID, listName);
    if (!timesName || !user)
        return;
    auto* times = InterfaceOf<HRecord>(GetChildObject(user, timesName, IFACE_RECORD, "Record"));
    times->SetValue(messageID, HValue().SetTimeStamp(time));
}

// A non-empty record or id list of the source copied into the target's
// child of that name and class (emptied first); null when there is nothing
// to copy.
HObject* CopyChildValues(HObject* source, const char* name, HObject* target)
{
    auto* child = dynamic_cast<HPersist*>(source->GetObject(name));
    if (!child)
        return nullptr;
    if (auto* record = InterfaceOf<HRecord>(child)) {
        if (record->IsValueListEmpty())
            return nullptr;
        HObject* copy = GetChildObject(target, name, IFACE_RECORD, child->ClassName());
        auto* into = InterfaceOf<HRecord>(copy);
        into->RemoveAllValues();
        for (auto position = record->GetValueList().GetHeadPosition(); position; position = position->pNext) {
            const auto* item = HRecord::ValueList::ItemAt(position);
            into->SetValue(item->GetNumber(), item->GetValue());
        }
        return copy;
    }
    auto* list = InterfaceOf<HVector>(child);
    if (!list || list->GetCount() == 0)
        return nullptr;
    HObject* copy = GetChildObject(target, name, IFACE_VECTOR, child->ClassName());
    auto* into = InterfaceOf<HVector>(copy);
    into->RemoveAll();
    for (int32_t i = 0; i < list->GetCount(); ++i)
        into->Add(*list->GetAt(i));
    return copy;
}

HRecord* SnapshotRecord(HObject* snapshot, const char* name)
{
    return InterfaceOf<HRecord>(GetChildObject(snapshot, name, IFACE_RECORD, "Record"));
}

// What the removed users saw of the attachments of the older "Files"
// collection, numbered from 1; the cabinet files of the message and its
// follows are the cabinet's to record and close to them.
void SnapshotFiles(HObject* message, HObject* snapshot, const std::vector<uint32_t>& removed)
{
    auto* files = InterfaceOf<HCollection>(message->GetObject("Files"));
    auto* numbers = InterfaceOf<HVector>(GetIdList(snapshot, "FileIDs"));
    HRecord* names = SnapshotRecord(snapshot, "FileNames");
    int32_t k = 0;
    for (HIterator* walk = files ? files->GetIterator() : nullptr; walk && walk->HasNext();) {
        HObject* file = walk->GetNext();
        numbers->Add(IdValue(++k));
        names->SetValue(k, *file->GetProperty("FileName"));
    }
    if (GetMessageHooks().revokeFileAccess)
        GetMessageHooks().revokeFileAccess(message, snapshot, removed.data(), static_cast<int32_t>(removed.size()));
}

// The newest follow, and each user's latest follow as it read then.
void SnapshotFollows(HObject* message, HObject* snapshot)
{
    HObject* follows = message->GetObject("Follows");
    auto* set = InterfaceOf<HCollection>(follows);
    if (!set || set->GetCount() == 0)
        return;
    follows->SetProperty("CanIterate", HValue().SetInt(1));
    HIterator* walk = set->GetIterator();
    if (walk && walk->HasNext())
        snapshot->SetProperty("LastFollowID", HValue().SetInt(static_cast<int32_t>(walk->GetNext()->GetID())));
    auto* latest = InterfaceOf<HRecord>(message->GetObject("LastFollowIDs"));
    if (!latest || latest->IsValueListEmpty())
        return;
    for (auto position = latest->GetValueList().GetHeadPosition(); position; position = position->pNext) {
        const auto* item = HRecord::ValueList::ItemAt(position);
        HObject* follow = set->GetByID(item->GetValue().GetDWord());
        if (!follow)
            continue;
        SnapshotRecord(snapshot, "LastFollowDatas")->SetValue(item->GetNumber(), *follow->GetProperty("Data"));
        SnapshotRecord(snapshot, "LastFollowTimes")->SetValue(item->GetNumber(), *follow->GetProperty("CTime"));
    }
}

// The snapshot under the time: a new copy of the message, or the one a
// removal in the same second made (the message it shows is the same).
HObject* MakeSnapshot(HObject* message, const HValue& time, bool& fresh)
{
    auto* snapshots = InterfaceOf<HMap>(GetChildObject(message, "DeleteMessages", IFACE_MAP, "UniqueTimeStampMap"));
    fresh = false;
    if (HObject* existing = snapshots->Lookup(time))
        return existing;
    HPersist* snapshot = CreateObjectByClassName(kMessageClassName, message);
    if (!snapshots->Add(time, snapshot))
        HTHROW(HServerException, kListMissing);
    HObject* added = snapshots->Lookup(time);
    if (!CopyChildValues(message, "UIDs", added) || !CopyChildValues(message, "Names", added)) {
        snapshots->RemoveKey(time);
        return nullptr;
    }
    for (const char* name : {"DeleteUIDs", "OutUIDs", "OutTimes", "DeleteTimes"})
        CopyChildValues(message, name, added);
    fresh = true;
    return added;
}

// Removes the receivers among ids; false when none was one. The creator who
// still exists cannot be removed (HQVException 14822).
bool RemoveMessageReceivers(int32_t dbid, HObject* message, const std::vector<uint32_t>& ids)
{
    HVector* receivers = GetIdListOf(message, "UIDs");
    auto* names = InterfaceOf<HRecord>(message->GetObject("Names"));
    if (!receivers || receivers->GetCount() == 0 || !names || names->IsValueListEmpty())
        return false;
    const uint32_t creator = message->GetProperty("UID")->GetDWord();
    std::vector<uint32_t> removed;
    for (uint32_t id : ids) {
        if (id == creator && FindSystemUser(creator))
            HTHROW(HQVException, kCreatorStays);
        if (VectorHoldsId(receivers, id) && std::find(removed.begin(), removed.end(), id) == removed.end())
            removed.push_back(id);
    }
    const int32_t now = GetGeneralSystem()->GetRequestTime();
    const HValue time = HValue().SetTimeStamp(now);
    message->SetProperty("Version", time);
    if (removed.empty())
        return false;
    bool fresh = false;
    HObject* snapshot = MakeSnapshot(message, time, fresh);
    if (!snapshot)
        return false;
    HVector* left = InterfaceOf<HVector>(GetIdList(message, "OutUIDs"));
    auto* leaveTimes = InterfaceOf<HRecord>(GetChildObject(message, "OutTimes", IFACE_RECORD, "Record"));
    HVector* targets = InterfaceOf<HVector>(GetIdList(snapshot, "OutTargetUIDs"));
    for (uint32_t id : removed) {
        if (!VectorHoldsId(left, id)) {
            left->Add(IdValue(id));
            targets->Add(IdValue(id));
        }
        leaveTimes->SetValue(id, time);
        receivers->RemoveEqual(IdValue(id));
    }
    if (fresh) {
        message->EnumProperties(snapshot);
        snapshot->SetProperty("OutTime", time);
        SnapshotFollows(message, snapshot);
        if (HasReadTimes(message) && !CopyChildValues(message, "ReadTimes", snapshot))
            GetChildObject(snapshot, "ReadTimes", IFACE_RECORD, "Record");
    }
    SnapshotFiles(message, snapshot, removed);
    if (dbid != 0) {
        if (GetMessageHooks().queueMessageEvent)
            GetMessageHooks().queueMessageEvent(kReceiversChanged, kReceiversRemoved, message, removed.data(),
                                                static_cast<int32_t>(removed.size()));
        return true;
    }
    for (uint32_t id : removed)
        FileInUserList(id, "OIDs", "OIDTimes", message->GetID(), now);
    return true;
}

// Takes the users in as receivers of a message of the "Message" store and
// files it in their lists: "AIDs" for those coming back, "RIDs" for new ones.
void AddStoreMessageReceivers(HObject* message, const std::vector<uint32_t>& ids)
{
    if (!message->GetObject("UIDs") || !message->GetObject("Names"))
        HTHROW(HServerException, kListMissing);
    ReceiverIntake intake;
    TakeInReceivers(message, ids.data(), static_cast<int32_t>(ids.size()), true, intake);
    const int32_t now = GetGeneralSystem()->GetRequestTime();
    for (uint32_t id : intake.revived)
        FileInUserList(id, "AIDs", "AIDTimes", message->GetID(), now);
    for (uint32_t id : intake.added)
        FileInUserList(id, "RIDs", nullptr, message->GetID(), 0);
}

// Whether the new list keeps a receiver: an existing user, or an id the
// message already holds.
bool KeepsAReceiver(HVector* receivers, const std::vector<uint32_t>& ids)
{
    return std::any_of(ids.begin(), ids.end(),
                       [&](uint32_t id) { return FindSystemUser(id) || VectorHoldsId(receivers, id); });
}

} // namespace

int ModifyMessageReceivers(uint32_t elementID, int32_t dbid, uint32_t messageID, const uint32_t* ids, int32_t count)
{
    const uint32_t me = RequireLoginUserID();
    HObject* message = GetMessageByDB(dbid, messageID, true);
    if (!IsUserEditable(message, me, false))
        HTHROW(HQVException, kMayNotEdit);
    GetReceiverElementFolder(elementID, dbid, messageID, kElementInTrash);
    HVector* receivers = GetIdListOf(message, "UIDs");
    if (!receivers)
        HTHROW(HServerException, kListMissing);
    const std::vector<uint32_t> wanted(ids, ids + std::max(count, 0));
    if (!KeepsAReceiver(receivers, wanted))
        HTHROW(HQVException, kNoReceiver);
    HVector* deleters = GetIdListOf(message, "DeleteUIDs");
    std::vector<uint32_t> dropped;
    for (uint32_t id : GetVectorIds(receivers)) {
        if (!VectorHoldsId(deleters, id) && std::find(wanted.begin(), wanted.end(), id) == wanted.end())
            dropped.push_back(id);
    }
    // Adding to a distributed message needs the editor to take part in it
    // still; refused before anything changes.
    if (dbid != 0 && message->GetProperty("UID")->GetDWord() != me &&
        std::find(dropped.begin(), dropped.end(), me) != dropped.end())
        HTHROW(HServerException, kNoRight);
    if (!dropped.empty())
        RemoveMessageReceivers(dbid, message, dropped);
    if (dbid != 0)
        AddDistributedMessageReceivers(elementID, dbid, messageID, wanted.data(), static_cast<int32_t>(wanted.size()));
    else
        AddStoreMessageReceivers(message, wanted);
    // A receiver who deleted the message stays one.
    HVector* left = GetIdListOf(message, "OutUIDs");
    for (uint32_t id : GetVectorIds(GetIdListOf(message, "DeleteUIDs"))) {
        if (!VectorHoldsId(receivers, id) && !VectorHoldsId(left, id))
            receivers->Add(IdValue(id));
    }
    return 1;
}
