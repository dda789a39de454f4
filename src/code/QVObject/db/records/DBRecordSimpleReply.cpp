// Simple replies on record comments (see DBRecordSimpleReply.h).
#include "QVObject/db/records/DBRecordSimpleReply.h"

#include <string>
#include <vector>

#include "QVObject/common/AlertQueue.h"
#include "QVObject/common/IdVectors.h"
#include "QVObject/common/LoginUserID.h"
#include "QVObject/common/PropertyText.h"
#include "QVObject/common/SimpleReplyOptions.h"
#include "QVObject/db/access/DBAccessChecks.h"
#include "QVObject/db/catalogue/DBNavigation.h"
#include "QVObject/db/records/HDBRecord.h"
#include "QVObject/db/access/HDBRecordRights.h"
#include "QVObject/db/records/HDBRecords.h"
#include "TXTools/process/HException.h"
#include "TXTools/values/HValue.h"
#include "objects/model/HCollection.h"
#include "objects/model/HObject.h"
#include "objects/model/HPersist.h"
#include "objects/model/HRecord.h"
#include "objects/model/HValues.h"
#include "objects/model/HVector.h"
#include "objects/model/ObjectLookup.h"

namespace {

// Adds, changes or withdraws the logged-in user's reply to a record comment. SimpleReply first
// runs the checks that can refuse, then finds the comment, and only then touches the two reply
// lists, which must stay in step: one holds the users in order, the other their marks by user id.
// The alert hooks are called last, from the updated lists.
constexpr int kReplyDenied = 10103;
constexpr int kBadMark = 10201;
constexpr int kCommentsOff = 13739;
constexpr int kCommentWriteDenied = 13736;
constexpr uint32_t kReadRight = 1;
constexpr const char* kCommentListClass = "HDBRecordComments";

// The settings of the database's comments, which must allow the logged-in
// user to reply.
HObject* RequireReplySettings(HObject* inner, const char* mark)
{
    HObject* config = inner->GetObject("RecordCommentConfig");
    // A missing settings object and an empty "IsValid" both mean that comments are off.
    if (!config || config->GetProperty("IsValid")->IsEmpty())
        HTHROW(HQVException, kCommentsOff);
    if (!IsObjectWritable(config))
        HTHROW(HQVException, kCommentWriteDenied);
    const HValue& disabled = *config->GetProperty("DisableSimpleReply");
    // Replies are on unless the switch is set and not 0.
    if (!disabled.IsEmpty() && disabled.GetInt() != 0)
        HTHROW(HServerException, kReplyDenied);
    // The mark is checked for a withdrawal too, so an unknown one is refused even though removal
    // does not use it.
    if (!IsSimpleReplyMark(mark))
        HTHROW(HServerException, kBadMark);
    return config;
}

HObject* FindComment(HObject* record, uint32_t commentID)
{
    HObject* list = record->GetObject("Comments");
    auto* stored = InterfaceOf<HPersist>(list);
    HCollection* comments = InterfaceOf<HCollection>(list);
    // Any other collection stored under "Comments" is treated as having no comment.
    if (!stored || !comments || std::string(stored->ClassName()) != kCommentListClass)
        return nullptr;
    return comments->GetByID(commentID);
}

// The comment's text for the notice: its "Comment", else the name of its
// first attached file.
std::string NoticeText(HObject* comment)
{
    // With neither text nor an attached file the result is an empty string.
    std::string text = PropertyText(comment, "Comment");
    if (!text.empty())
        return text;
    HCollection* files = InterfaceOf<HCollection>(comment->GetObject("AttachFiles"));
    HObject* first = files ? files->GetHead() : nullptr;
    return first ? PropertyText(first, "FileName") : std::string();
}

// Every entry of the user, whatever form it was stored in.
void RemoveUser(HVector* users, uint32_t user)
{
    // Runs from the end because RemoveAt shifts later entries down. Removing 5 from 5, 8, 5 drops
    // index 2, keeps 8, then drops index 0.
    for (int32_t i = users->GetCount() - 1; i >= 0; --i) {
        if (users->GetAt(i)->GetDWord() == user)
            users->RemoveAt(i);
    }
}

} // namespace

int SimpleReply(uint32_t did, uint32_t recordNumber, uint32_t commentID, const char* mark, bool remove)
{
    // Comes first, so a guest is refused before the database is looked up.
    const uint32_t user = RequireLoginUserID();
    HObject* inner = GetDatabaseInner(did, 0);
    HObject* config = RequireReplySettings(inner, mark ? mark : "");
    HDBRecord* record = FindRecordByNumber(inner, static_cast<int32_t>(recordNumber));
    if (!record)
        return 0;
    RequireRecordRight(did, kReadRight, record);
    HObject* comment = FindComment(record, commentID);
    if (!comment)
        return 0;

    // Uses the comment's "Number", not commentID: database 3, record 12, comment number 4 gives
    // "c-3-12-4". Adding and withdrawing must build the same key.
    const std::string key = "c-" + std::to_string(did) + "-" + std::to_string(recordNumber) + "-" +
                      std::to_string(comment->GetProperty("Number")->GetDWord());
    const uint32_t author = comment->GetProperty("UID")->GetDWord();
    HAlertQueueHooks& queue = GetAlertQueueHooks();
    if (remove) {
        auto* users = InterfaceOf<HVector>(comment->GetObject("SimpleReplyUsers"));
        auto* marks = InterfaceOf<HRecord>(comment->GetObject("SimpleReplyValues"));
        // Withdrawing a reply that was never given changes nothing and sends no notice.
        if (!VectorHoldsId(users, user))
            return 0;
        RemoveUser(users, user);
        if (marks)
            marks->RemoveValue(user);
        // While other users' replies remain, the notice stays. The hook may be unset.
        if (users->GetCount() == 0 && queue.queueSimpleReplyDelete)
            queue.queueSimpleReplyDelete(key.c_str(), commentID, author);
        return 1;
    }
    auto* users = InterfaceOf<HVector>(GetChildObject(comment, "SimpleReplyUsers", IFACE_VECTOR, HValues::kClassName));
    auto* marks = InterfaceOf<HRecord>(GetChildObject(comment, "SimpleReplyValues", IFACE_RECORD, HRecord::kClassName));
    // Must be read before Add, which would make it false for everyone.
    const bool first = !VectorHoldsId(users, user);
    if (first)
        users->Add(IdValue(user));
    // A repeated reply overwrites the user's mark; the place in the order is kept and no new
    // notice is sent.
    marks->SetValue(user, HValue().SetString(mark ? mark : ""));
    if (first && queue.queueSimpleReplyAdd) {
        const std::string text = NoticeText(comment);
        // The id list is taken after Add, so it includes the new user.
        queue.queueSimpleReplyAdd(key.c_str(), commentID, GetVectorIds(users), "", text.c_str(), "", author,
                                  PropertyText(config, "SimpleReplyName").c_str());
    }
    return 1;
}
