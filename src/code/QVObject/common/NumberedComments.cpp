// Numbered comment threads (see NumberedComments.h).
#include "QVObject/common/NumberedComments.h"

#include "QVObject/common/AlertQueue.h"
#include "QVObject/common/HInternalAlertData.h"
#include "QVObject/common/IdVectors.h"
#include "QVObject/common/PropertyText.h"
#include "TXTools/process/HException.h"
#include "TXTools/values/HValue.h"
#include "objects/model/HCollection.h"
#include "objects/shell/HGeneralSystem.h"
#include "objects/model/HIterator.h"
#include "objects/model/HMap.h"
#include "objects/model/HPersist.h"
#include "objects/model/HRecord.h"
#include "objects/model/HTarget.h"
#include "objects/model/HVector.h"
#include "objects/model/ObjectLookup.h"

namespace {

constexpr int kNotMade = 502;

// Enters one number in the map. When the number is already taken, kKeep leaves the earlier comment
// mapped and reports no failure, while kReplace removes the old key first so that the add meets a
// free one.
void MapNumber(HObject* owner, const char* reverseName, int32_t number, HObject* comment, HNumberClash clash)
{
    auto* numbers = InterfaceOf<HMap>(GetCommentNumbers(owner, reverseName));
    const HValue key = HValue().SetInt(number);
    if (numbers->Contains(key)) {
        if (clash == HNumberClash::kKeep)
            return;
        numbers->RemoveKey(key);
    }
    if (!numbers->Add(key, comment))
        HTHROW(HServerException, kNotMade);
}

} // namespace

HCollection* GetCommentList(HObject* owner)
{
    return InterfaceOf<HCollection>(GetChildObject(owner, "Comments", IFACE_COLLECTION, "List"));
}

HObject* GetCommentNumbers(HObject* owner, const char* reverseName)
{
    return GetRelationObject(owner, "CommentNumbers", RELATION_MAP, reverseName, "DWordRelation");
}

void RenumberComments(HObject* owner, const char* reverseName, HNumberClash clash)
{
    HCollection* comments = GetCommentList(owner);
    const int32_t count = comments->GetCount();
    int32_t number = count;
    // With three comments the newest gets 3, the next 2 and the oldest 1. The test on number stops
    // the walk at 1 even if the iterator yields more entries than the count promised.
    for (HIterator* it = comments->GetIterator(); it->HasNext() && number > 0; --number) {
        HObject* comment = it->GetNext();
        comment->SetProperty("Number", HValue().SetInt(number));
        MapNumber(owner, reverseName, number, comment, clash);
    }
    // Written last, because a filled value is what tells AddNumberedComment that the thread is
    // numbered. An owner without comments gets 0, which is no longer empty.
    owner->SetProperty("MaxCommentNum", HValue().SetInt(count));
}

HObject* AddNumberedComment(HObject* owner, const char* reverseName, HNumberClash clash)
{
    // This must run before the new comment joins the list, or the renumbering would count it too.
    // Three old comments become 3, 2, 1 and the new one gets 4.
    if (owner->GetProperty("MaxCommentNum")->IsEmpty())
        RenumberComments(owner, reverseName, clash);
    HPersist* comment = CreateObjectByClassName("Object", owner);
    if (!GetCommentList(owner)->AddHead(comment))
        HTHROW(HServerException, kNotMade);
    // The next number comes from the stored maximum and not from the list's length: with a maximum
    // of 5 and only four comments left, the new one is 6, so 5 is not given again.
    const int32_t number = owner->GetProperty("MaxCommentNum")->GetInt() + 1;
    MapNumber(owner, reverseName, number, comment, clash);
    owner->SetProperty("MaxCommentNum", HValue().SetInt(number));
    comment->SetProperty("Number", HValue().SetInt(number));
    return comment;
}

std::string QuotedCommentText(HObject* comment)
{
    std::string text = PropertyText(comment, "Contents");
    if (!text.empty())
        return text;
    // Reached only when the contents are empty. A comment without attachments yields an empty
    // text.
    auto* files = InterfaceOf<HCollection>(comment->GetObject("AttachFiles"));
    HObject* first = files ? files->GetHead() : nullptr;
    return first ? PropertyText(first, "FileName") : "";
}

std::vector<uint32_t> RecordCommentMentions(HObject* comment, const std::vector<uint32_t>& ids)
{
    std::vector<uint32_t> taken;
    // Leaves before the "Mention" child is asked for, so a comment that mentions nobody is not
    // touched.
    if (ids.empty())
        return taken;
    HObject* mention = GetChildObject(comment, "Mention", IFACE_TARGET, "Object");
    auto* users = InterfaceOf<HVector>(GetChildObject(mention, "Users", IFACE_VECTOR, "Items"));
    auto* names = InterfaceOf<HRecord>(GetChildObject(mention, "Names", IFACE_RECORD, "Record"));
    if (!users || !names)
        HTHROW(HServerException, kNotMade);
    auto* systemUsers = InterfaceOf<HCollection>(GetGeneralSystem()->GetObject("Users"));
    for (uint32_t id : ids) {
        // An id of 0 or one the system does not know is skipped without an error, so the result
        // can be shorter than the input: 5, 0, 8 gives 5, 8 when both users exist.
        HObject* user = systemUsers && id != 0 ? systemUsers->GetByID(id) : nullptr;
        if (!user)
            continue;
        users->Add(IdValue(id));
        names->SetValue(id, *user->GetProperty("Name"));
        taken.push_back(id);
    }
    return taken;
}

void QueueCommentMentions(HObject* comment, const std::vector<uint32_t>& ids,
                          const std::function<bool(HInternalAlertData&)>& fill)
{
    if (ids.empty())
        return;
    // From here on the recorded ids count, not the requested ones, so an unknown user reaches
    // neither the queue nor the history.
    const std::vector<uint32_t> listed = RecordCommentMentions(comment, ids);
    const HAlertQueueHooks& queue = GetAlertQueueHooks();
    HInternalAlertData event;
    // The hook is tested first, so fill runs only when there is a queue to take the event. A false
    // from fill skips the notice but not the history update below.
    if (queue.queueMentionAdd && fill(event))
        queue.queueMentionAdd(event, listed);
    if (queue.updateMentionHistory)
        queue.updateMentionHistory(listed);
}

void WithdrawCommentMentions(HObject* comment, const std::string& itemId)
{
    HObject* mention = comment->GetObject("Mention");
    // The recipients come from what was recorded on the comment, so this has to be called while
    // its "Mention" is still there. Without one the list is empty and nothing is withdrawn.
    const std::vector<uint32_t> ids = GetVectorIds(mention ? mention->GetObject("Users") : nullptr);
    const auto withdraw = GetAlertQueueHooks().queueMentionDelete;
    if (!ids.empty() && withdraw)
        withdraw(itemId.c_str(), comment->GetID(), ids);
}

HReactionChange SetReaction(HObject* target, uint32_t userID, const char* mark, bool cancel)
{
    auto* users = InterfaceOf<HVector>(GetChildObject(target, "SimpleReplyUsers", IFACE_VECTOR, "Items"));
    auto* values = InterfaceOf<HRecord>(GetChildObject(target, "SimpleReplyValues", IFACE_RECORD, "Record"));
    HReactionChange change;
    if (cancel) {
        // The user leaves both the order list and the marks, which must stay in step. If users 7
        // and 9 reacted and 7 cancels, 9 remains and noneLeft is false; it turns true once 9
        // cancels too.
        users->RemoveEqual(IdValue(userID));
        values->RemoveValue(userID);
        change.noneLeft = users->GetCount() == 0;
    } else {
        // Has to be read before the mark is set, since afterwards the user would always have a
        // value. Changing an existing mark keeps the user's place in the list.
        change.first = !values->HasValue(userID);
        values->SetValue(userID, HValue().SetString(mark ? mark : ""));
        // The extra look into the vector avoids a second entry for a user who is listed there but
        // has no mark.
        if (change.first && !VectorHoldsId(users, userID))
            users->Add(IdValue(userID));
    }
    // Taken after the change, so a user who has just reacted is included and one who cancelled is
    // not.
    change.users = GetVectorIds(users);
    return change;
}
