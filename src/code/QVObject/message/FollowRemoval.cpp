// Deleting follows (see FollowRemoval.h).
#include "QVObject/message/FollowRemoval.h"

#include "QVObject/common/FormPost.h"
#include "QVObject/common/LoginUserID.h"
#include "QVObject/message/DistributedMessages.h"
#include "QVObject/message/FollowMentions.h"
#include "QVObject/message/MessageAttachedFiles.h"
#include "QVObject/message/MessageFollowHooks.h"
#include "QVObject/message/MessageFollows.h"
#include "QVObject/message/MessageHooks.h"
#include "QVObject/message/MessageLookups.h"
#include "QVObject/message/MessageParticipation.h"
#include "TXTools/process/HException.h"
#include "TXTools/values/HValue.h"
#include "objects/model/HCollection.h"
#include "objects/shell/HGeneralSystem.h"
#include "objects/model/HIterator.h"
#include "objects/model/HRecord.h"
#include "objects/model/ObjectLookup.h"

namespace {

constexpr int kMayNotDelete = 14809;

struct FollowOwner {
    HObject* message;
    bool isPrivate;
    int32_t dbid;
};

HCollection* FollowsOf(HObject* message)
{
    HObject* follows = message->GetObject("Follows");
    if (follows)
        follows->SetProperty("CanIterate", HValue().SetInt(1));
    return InterfaceOf<HCollection>(follows);
}

HObject* NewestFollow(HObject* message, uint32_t writer)
{
    HCollection* follows = FollowsOf(message);
    for (HIterator* walk = follows ? follows->GetIterator() : nullptr; walk && walk->HasNext();) {
        HObject* follow = walk->GetNext();
        if (follow && (writer == 0 || follow->GetProperty("UID")->GetDWord() == writer))
            return follow;
    }
    return nullptr;
}

int32_t Seconds(const HValue* value)
{
    return value->GetTag() == HValue::kTimeStamp ? value->GetTimeStamp() : 0;
}

void CopyProperty(HObject* target, const char* name, HObject* source, const char* sourceName)
{
    const HValue value(*source->GetProperty(sourceName));
    target->SetProperty(name, value);
}

void SetRequestTime(HObject* object, const char* name)
{
    object->SetProperty(name, HValue().SetTimeStamp(GetGeneralSystem()->GetRequestTime()));
}

// The user's entry of "LastFollowIDs" names the user's newest follow, or
// goes when the user has none left.
void UpdateLastFollowID(HObject* message, uint32_t userID)
{
    auto* record = InterfaceOf<HRecord>(message->GetObject("LastFollowIDs"));
    if (!record)
        return;
    if (HObject* follow = NewestFollow(message, userID))
        record->SetValue(userID, HValue().SetInt(static_cast<int32_t>(follow->GetID())));
    else
        record->RemoveValue(userID);
}

void QueueFollowChange(HObject* message, bool followIsLatest)
{
    if (auto queue = GetMessageHooks().queueMessageEvent)
        queue(1, followIsLatest ? 1 : 0, message, nullptr, 0);
}

int RemoveFollow(const FollowOwner& owner, uint32_t followID, bool administrator)
{
    HObject* message = owner.message;
    HCollection* follows = FollowsOf(message);
    HObject* follow = follows && followID != 0 ? follows->GetByID(followID) : nullptr;
    if (!follow)
        return 0;
    CheckFollowDeletion(message, follow, owner.isPrivate);
    const uint32_t me = GetGeneralSystem()->GetLoginUser()->GetID();
    const bool hadFileName = !follow->GetProperty("FileName")->IsEmpty();
    HObject* newest = NewestFollow(message, 0);
    const bool wasNewest = newest && newest->GetID() == followID;
    RemoveHiddenCabinetFiles(follow, administrator && GetGeneralSystem()->IsAdmin());
    RemoveFollowMentions(owner.isPrivate, owner.dbid, message->GetID(), followID, follow);
    if (!follows->RemoveByID(followID))
        return 0;
    if (hadFileName)
        QueueAttachedFolderRemoval(AttachedFileApplication(owner.isPrivate), followID);
    SetRequestTime(message, "Version");
    // The user's own entry must not keep naming a deleted follow, whether or
    // not it was the newest of all.
    if (owner.isPrivate)
        UpdateLastFollowID(message, me);
    if (!wasNewest)
        return 1;
    const bool followIsLatest = RecomputeLastChange(message);
    if (!owner.isPrivate) {
        if (auto refile = GetMessageFollowHooks().refileBulletinThread)
            refile(message);
    } else if (owner.dbid == 0) {
        PushMessageToUserLists(message);
    } else {
        SetRequestTime(message, "TimeStamp");
        QueueFollowChange(message, followIsLatest);
    }
    return 1;
}

} // namespace

void CheckFollowDeletion(HObject* message, HObject* follow, bool participation)
{
    const uint32_t me = RequireLoginUserID();
    if (participation)
        CheckMessageAccess(message, "delete");
    else if (GetGeneralSystem()->IsAdmin()) {
        if (follow->GetProperty("UID")->GetDWord() != me)
            RequireFormPost();
        return;
    }
    if (follow->GetProperty("UID")->GetDWord() != me)
        HTHROW(HQVException, kMayNotDelete);
}

bool RecomputeLastChange(HObject* message)
{
    HObject* newest = NewestFollow(message, 0);
    if (!newest) {
        for (const char* name : {"MID", "Modifier", "ModifierGroup"})
            message->RemoveProperty(name);
        CopyProperty(message, "MTime", message, "CTime");
        return false;
    }
    const HValue* contentsTime = message->GetProperty("ContentsMTime");
    const HValue* followTime = newest->GetProperty("CTime");
    const bool followIsLatest =
        contentsTime->IsEmpty() || (!followTime->IsEmpty() && Seconds(followTime) >= Seconds(contentsTime));
    if (followIsLatest) {
        CopyProperty(message, "MTime", newest, "CTime");
        CopyProperty(message, "MID", newest, "UID");
        CopyProperty(message, "Modifier", newest, "Creator");
        CopyProperty(message, "ModifierGroup", newest, "Group");
    } else {
        for (const char* name : {"MTime", "MID", "Modifier", "ModifierGroup"})
            CopyProperty(message, name, message, (std::string("Contents") + name).c_str());
    }
    return followIsLatest;
}

int RemoveMessageFollow(uint32_t messageID, uint32_t followID, bool isPrivate, bool administrator)
{
    RequireLoginUserID();
    return RemoveFollow({GetStoreMessage(messageID, isPrivate), isPrivate, 0}, followID, administrator);
}

int RemoveDistributedMessageFollow(int32_t dbid, uint32_t messageID, uint32_t followID, bool administrator)
{
    RequireLoginUserID();
    return RemoveFollow({GetDistributedMessage(dbid, messageID), true, dbid}, followID, administrator);
}
