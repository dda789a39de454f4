// The record comment editor (see HDBRecordCommentEditor.h).
#include "QVObject/db/comments/HDBRecordCommentEditor.h"

#include "QVObject/common/NumberedComments.h"
#include "QVObject/common/PropertyText.h"
#include "QVObject/db/catalogue/DBNavigation.h"
#include "QVObject/db/comments/DBRecordCommentLogic.h"
#include "QVObject/db/comments/HDBRecordComments.h"
#include "QVObject/db/logs/DBOperationLogWriters.h"
#include "QVObject/db/records/HDBRecord.h"
#include "QVObject/db/records/HDBRecords.h"
#include "QVObject/db/tasks/DBTaskActivities.h"
#include "TXTools/process/HException.h"
#include "TXTools/strings/ZeroTerminatedText.h"
#include "objects/model/HMap.h"
#include "objects/model/HTarget.h"
#include "objects/model/HVector.h"
#include "objects/model/ObjectLookup.h"

namespace {

// Adds or deletes one comment together with everything that depends on it. Both operations look up
// the record first, so a missing one fails before anything is written. Adding creates the comment
// and then hangs the dependent data on it, because those steps need the comment object with its
// Number and CTime. Deleting goes the other way: it clears the dependent data while the comment
// can still be read, removes the comment, and then settles which one is now the latest.
constexpr int kMissingObject = 501;
constexpr int kInconsistent = 101;

HObject* RequireRecord(HObject* inner, int32_t number)
{
    HObject* record = FindRecordByNumber(inner, number);
    if (!record)
        HTHROW(HServerException, kMissingObject);
    return record;
}

void NotifyComment(uint32_t did, int32_t number, uint32_t commentID, bool deleted,
                   const std::vector<uint32_t>& mentioned)
{
    if (auto notify = GetDBRecordCommentHooks().notifyCommentAdded)
        notify(did, number, commentID, deleted, mentioned);
}

// Copies the ids out, so the result outlives the comment it came from. A comment without a
// Mention, or one without Users, gives an empty list.
std::vector<uint32_t> MentionedUsers(HObject* comment)
{
    std::vector<uint32_t> ids;
    HObject* mention = comment->GetObject("Mention");
    auto* users = InterfaceOf<HVector>(mention ? mention->GetObject("Users") : nullptr);
    for (int32_t i = 0, count = users ? users->GetCount() : 0; i < count; ++i)
        ids.push_back(users->GetAt(i)->GetDWord());
    return ids;
}

} // namespace

// One instance serves the whole program and is made on first use, so a hook set through the
// returned reference holds for every editor.
HDBRecordCommentHooks& GetDBRecordCommentHooks()
{
    static HDBRecordCommentHooks hooks;
    return hooks;
}

uint32_t HDBRecordCommentEditor::AddComment(const std::string& text, const HProperties& parameters,
                                            bool skipActivity, uint32_t replyTo,
                                            const std::vector<uint32_t>& mentioned, HUploadedFile* upload,
                                            bool notify)
{
    HObject* inner = GetDatabaseInner(m_did, 0);
    HObject* record = RequireRecord(inner, m_number);
    HDBRecordComments* comments = FindRecordComments(record);
    // A record without a comment list starts at 1 whatever NextCommentNumber says. Otherwise a
    // stored value above 0 is taken and anything else becomes 1. With 4 stored, the new comment
    // gets number 4 and the property ends as 5.
    int32_t number = 1;
    if (comments) {
        const int32_t next = record->GetProperty("NextCommentNumber")->GetInt();
        number = next > 0 ? next : 1;
    } else {
        comments = GetComments(record);
    }
    // A record can hold comments but no number map; they are entered now, before the new comment
    // exists. Done later, this step would enter the new comment too, and the Add below would meet
    // its own number.
    if (!FindCommentNumbers(record))
        AddCommentNumbers(record, comments);
    const uint32_t id = comments->AddComment(number, text.c_str(), static_cast<int32_t>(replyTo));
    HObject* comment = comments->GetByID(id);
    HMap* numbers = GetCommentNumbers(record);
    if (!comment || !numbers || !numbers->Add(HValue().SetInt(number), comment))
        HTHROW(HServerException, kInconsistent);
    // The mention notices are keyed by the comment's Number, so this has to follow the creation,
    // which sets it.
    AddCommentMentions(m_did, m_number, comment, mentioned);
    SaveCommentAttachments(m_did, parameters, comment, upload);
    UpdateCommentTimeIndex(inner, record, *comment->GetProperty("CTime"));
    // While comments remain, deleting one does not free its number: after 1, 2 and 3 with 3
    // deleted, the next comment is 4.
    record->SetProperty("NextCommentNumber", number + 1);
    HDBAddRecordCommentLogWriter(m_did, static_cast<uint32_t>(m_number), number).Write();
    if (!skipActivity)
        AddTaskActivity(m_did, m_number, "Comment", id, {}, {}, {}, {});
    if (notify)
        NotifyComment(m_did, m_number, id, false, mentioned);
    return id;
}

void HDBRecordCommentEditor::DeleteComment(uint32_t commentID)
{
    HObject* inner = GetDatabaseInner(m_did, 0);
    HObject* record = RequireRecord(inner, m_number);
    HDBRecordComments* comments = FindRecordComments(record);
    HObject* comment = comments && commentID != 0 && comments->ContainsID(commentID) ? comments->GetByID(commentID)
                                                                                      : nullptr;
    if (!comment)
        HTHROW(HServerException, kMissingObject);
    // Number, like the mentioned users further down, is copied while the comment exists, because
    // the log line and the notification need them after the removal.
    const int32_t number = comment->GetProperty("Number")->GetInt();
    RemoveCommentAttachments(m_did, comment);
    auto* target = InterfaceOf<HTarget>(comment);
    HObject* activity = target ? target->GetRelation("Activity") : nullptr;
    // Only an activity of the type Comment goes with the comment; a relation to another type is
    // left in place.
    if (activity && StrICmp(PropertyText(activity, "Type").c_str(), "Comment") == 0)
        RemoveTaskActivity(inner, activity);
    const std::vector<uint32_t> mentioned = MentionedUsers(comment);
    WithdrawCommentMentions(comment, DBCommentAlertKey(m_did, m_number, number));
    // A missing map is not created just to delete from it. The entry is named by number and
    // comment id together.
    if (HMap* numbers = FindCommentNumbers(record))
        numbers->Remove(HValue().SetInt(number), commentID);
    comments->RemoveComment(commentID);
    // Asked after the removal, so the answer is the newest comment that remains.
    HObject* latest = comments->GetLatestComment();
    if (!latest) {
        // LatestCommentTime is the key of the index entry, so the entry has to go before the
        // property does. With no comment left, the numbering starts at 1 again.
        if (HMap* index = InterfaceOf<HMap>(InterfaceOf<HTarget>(inner)->GetObject("CommentTimeIndex")))
            index->Remove(*record->GetProperty("LatestCommentTime"), record->GetID());
        record->SetProperty("NextCommentNumber", 1);
        record->RemoveProperty("LatestCommentTime");
        NotifyComment(m_did, m_number, 0, true, mentioned);
    } else if (latest->GetProperty("Number")->GetInt() != number) {
        UpdateCommentTimeIndex(inner, record, *latest->GetProperty("CTime"));
        NotifyComment(m_did, m_number, latest->GetID(), true, mentioned);
    }
    HDBDeleteRecordCommentLogWriter(m_did, static_cast<uint32_t>(m_number), number).Write();
}
