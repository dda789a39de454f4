// Simple replies on messages and follows (see MessageSimpleReply.h).
#include "QVObject/message/MessageSimpleReply.h"

#include <string>
#include <vector>

#include "QVObject/common/IdVectors.h"
#include "QVObject/common/LoginUserID.h"
#include "QVObject/common/SimpleReplyOptions.h"
#include "QVObject/message/DistributedFollows.h"
#include "QVObject/message/FollowNumbering.h"
#include "QVObject/message/MessageFollowHooks.h"
#include "QVObject/message/MessageFollows.h"
#include "QVObject/message/MessageLookups.h"
#include "QVObject/message/MessageParticipation.h"
#include "QVObject/message/MessageTerm.h"
#include "TXTools/strings/HBasicString.h"
#include "TXTools/process/HException.h"
#include "TXTools/values/HValue.h"
#include "objects/model/HCollection.h"
#include "objects/model/HObject.h"
#include "objects/model/HRecord.h"
#include "objects/model/HTarget.h"
#include "objects/model/HVector.h"
#include "objects/model/ObjectLookup.h"

namespace {

// Puts one user's reaction mark on a message, thread or follow, or takes it back, and keeps the
// author's notice in step. SetSimpleReply finds the message, applies the access rule of its kind
// and works out the notice's address; ApplySimpleReply does the change. The target holds two
// children that must agree: "SimpleReplyUsers" lists who reacted, "SimpleReplyValues" holds the
// mark per user.
constexpr int kNoRight = 10103;
constexpr int kBadMark = 10201;

// A null object counts as a flag that is off, which lets callers pass a box or access object that
// may be absent.
bool Flag(HObject* object, const char* name)
{
    return object && object->GetProperty(name)->GetInt() != 0;
}

void CheckThreadWrite(HObject* thread, uint32_t me)
{
    HObject* box = GetThreadBox(thread);
    // A thread without a box, or a box without "Access", does not deny writing. A waiting thread
    // still lets its creator through.
    if (Flag(thread, "DisableFollow") || Flag(box ? box->GetObject("Access") : nullptr, "DenyWrite") ||
        (IsMessageWaiting(thread, false) && thread->GetProperty("UID")->GetDWord() != me))
        HTHROW(HServerException, kNoRight);
}

struct NoticeAddress {
    std::string key;
    std::string link;
};

// Private message 57 gives the key "m-0-57" and an empty link; thread 57 with "GID" 3 in a box
// with "CID" 8 gives "b-57" and "&GID=3&CID=8". Without a box the link carries CID=0.
NoticeAddress AddressOf(HObject* message, bool isPrivate)
{
    HBasicString<> key;
    HBasicString<> link;
    const auto id = static_cast<unsigned long>(message->GetID());
    if (isPrivate) {
        key.Format("%c-0-%lu", 'm', id);
    } else {
        HObject* box = GetThreadBox(message);
        key.Format("%c-%lu", 'b', id);
        link.Format("&GID=%lu&CID=%lu", static_cast<unsigned long>(message->GetProperty("GID")->GetDWord()),
                    static_cast<unsigned long>(box ? box->GetProperty("CID")->GetDWord() : 0));
    }
    return {key.GetText(), link.GetText()};
}

} // namespace

int SetSimpleReply(uint32_t messageID, uint32_t followID, const char* mark, bool isPrivate, bool remove)
{
    const uint32_t me = RequireLoginUserID();
    HObject* message = GetStoreMessage(messageID, isPrivate);
    if (isPrivate)
        CheckMessageAccess(message, "write");
    else
        CheckThreadWrite(message, me);
    const NoticeAddress address = AddressOf(message, isPrivate);
    return ApplySimpleReply(message, me, followID, mark, remove, address.key, address.link);
}

int ApplySimpleReply(HObject* message, uint32_t me, uint32_t followID, const char* mark, bool remove,
                     const std::string& key, const std::string& link)
{
    if (Flag(message, "DisableSimpleReply"))
        HTHROW(HServerException, kNoRight);
    // Checked for a removal too, so a caller taking a mark back must also pass an accepted one.
    if (!IsSimpleReplyMark(mark))
        HTHROW(HServerException, kBadMark);
    auto* follows = InterfaceOf<HCollection>(message->GetObject("Follows"));
    // Number 0 stands for the message itself; another number is looked up among its follows, and a
    // message without follows yields no target.
    HObject* target = followID == 0 ? message : follows ? follows->GetByID(followID) : nullptr;
    if (!target)
        return 0;
    EnsureFollowNumbers(message, true);
    auto* users = InterfaceOf<HVector>(GetIdList(target, "SimpleReplyUsers"));
    auto* values = InterfaceOf<HRecord>(GetChildObject(target, "SimpleReplyValues", IFACE_RECORD, "Record"));
    const uint32_t author = target->GetProperty("UID")->GetDWord();
    MessageFollowHooks& hooks = GetMessageFollowHooks();
    if (remove) {
        users->RemoveEqual(IdValue(me));
        values->RemoveValue(me);
        // The notice stays while another user's mark remains. The test looks at the list after the
        // removal, so it also holds when the user had no mark and the list was empty already.
        if (users->GetCount() == 0 && hooks.withdrawReaction)
            hooks.withdrawReaction(key.c_str(), followID, author);
        return 1;
    }
    // Stored before the check below, since a user who is already listed returns there and the new
    // mark would otherwise be lost.
    values->SetValue(me, HValue().SetString(mark ? mark : ""));
    // A user already listed only changes the mark (the empty mark included).
    if (VectorHoldsId(users, me))
        return 1;
    // Added before the notice is built, so that its user list includes the new user.
    users->Add(IdValue(me));
    // With no hook bound the mark is still stored and the answer is still 1.
    if (hooks.queueReaction) {
        ReactionNotice notice;
        notice.key = key;
        notice.followID = followID;
        notice.users = GetVectorIds(users);
        notice.subject = message->GetProperty("Subject")->GetString();
        notice.link = link;
        notice.text = ReactionText(target, followID != 0);
        notice.notified = author;
        notice.name = message->GetProperty("SimpleReplyName")->GetString();
        hooks.queueReaction(notice);
    }
    return 1;
}
