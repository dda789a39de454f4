// The record comment editor (see HDBRecordCommentEditor.h).
#include "QVObject/db/comments/HDBRecordCommentEditor.h"

#include "QVObject/common/PropertyText.h"
#include "QVObject/db/catalogue/DBNavigation.h"
#include "QVObject/db/comments/DBRecordCommentLogic.h"
#include "QVObject/db/comments/HDBRecordComments.h"
#include "QVObject/db/records/HDBRecord.h"
#include "QVObject/db/records/HDBRecords.h"
#include "QVObject/db/tasks/DBTaskActivities.h"
#include "TXTools/process/HException.h"
#include "TXTools/strings/ZeroTerminatedText.h"
#include "objects/model/HMap.h"
#include "objects/model/HTarget.h"
#include "objects/model/ObjectLookup.h"

namespace {

constexpr int kMissingObject = 501;
constexpr int kInconsistent = 101;

HObject* RequireRecord(HObject* inner, int32_t number)
{
    HObject* record = FindRecordByNumber(inner, number);
    if (!record)
        HTHROW(HServerException, kMissingObject);
    return record;
}

} // namespace

uint32_t HDBRecordCommentEditor::AddComment(const std::string& text, const HProperties& parameters,
                                            bool skipActivity, uint32_t replyTo,
                                            const std::vector<uint32_t>& mentioned, HUploadedFile* upload)
{
    HObject* inner = GetDatabaseInner(m_did, 0);
    HObject* record = RequireRecord(inner, m_number);
    HDBRecordComments* comments = FindRecordComments(record);
    int32_t number = 1;
    if (comments) {
        const int32_t next = record->GetProperty("NextCommentNumber")->GetInt();
        number = next > 0 ? next : 1;
    } else {
        comments = GetComments(record);
    }
    if (!FindCommentNumbers(record))
        AddCommentNumbers(record, comments);
    const uint32_t id = comments->AddComment(number, text.c_str(), static_cast<int32_t>(replyTo));
    HObject* comment = comments->GetByID(id);
    HMap* numbers = GetCommentNumbers(record);
    if (!comment || !numbers || !numbers->Add(HValue().SetInt(number), comment))
        HTHROW(HServerException, kInconsistent);
    AddCommentMentions(m_did, comment, mentioned);
    SaveCommentAttachments(m_did, parameters, comment, upload);
    UpdateCommentTimeIndex(inner, record, *comment->GetProperty("CTime"));
    record->SetProperty("NextCommentNumber", number + 1);
    if (!skipActivity)
        AddTaskActivity(m_did, m_number, "Comment", id, {}, {}, {}, {});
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
    const int32_t number = comment->GetProperty("Number")->GetInt();
    RemoveCommentAttachments(m_did, comment);
    auto* target = InterfaceOf<HTarget>(comment);
    HObject* activity = target ? target->GetRelation("Activity") : nullptr;
    if (activity && StrICmp(PropertyText(activity, "Type").c_str(), "Comment") == 0)
        RemoveTaskActivity(inner, activity);
    if (HMap* numbers = FindCommentNumbers(record))
        numbers->Remove(HValue().SetInt(number), commentID);
    comments->RemoveComment(commentID);
    HObject* latest = comments->GetLatestComment();
    if (!latest) {
        if (HMap* index = InterfaceOf<HMap>(InterfaceOf<HTarget>(inner)->GetObject("CommentTimeIndex")))
            index->Remove(*record->GetProperty("LatestCommentTime"), record->GetID());
        record->SetProperty("NextCommentNumber", 1);
        record->RemoveProperty("LatestCommentTime");
    } else if (latest->GetProperty("Number")->GetInt() != number) {
        UpdateCommentTimeIndex(inner, record, *latest->GetProperty("CTime"));
    }
}
