// Comments, mentions and reactions of project documents (see
// ProjectComments.h).
#include "QVObject/project/ProjectComments.h"

#include <algorithm>

#include "QVObject/common/AlertQueue.h"
#include "QVObject/common/HInternalAlertData.h"
#include "QVObject/common/IdVectors.h"
#include "QVObject/common/LoginUserID.h"
#include "QVObject/common/NumberedComments.h"
#include "QVObject/common/PropertyText.h"
#include "QVObject/common/RequestNotes.h"
#include "QVObject/common/SimpleReplyOptions.h"
#include "QVObject/project/HProject.h"
#include "QVObject/project/ProjectAccess.h"
#include "QVObject/project/ProjectDocuments.h"
#include "QVObject/project/ProjectDrafts.h"
#include "QVObject/project/ProjectMarks.h"
#include "QVObject/project/ProjectStore.h"
#include "TXTools/process/HException.h"
#include "objects/model/HCollection.h"
#include "objects/shell/HGeneralSystem.h"
#include "objects/model/HIterator.h"
#include "objects/model/HRecord.h"
#include "objects/model/HTarget.h"
#include "objects/model/HVector.h"
#include "objects/model/ObjectLookup.h"

namespace {

constexpr int kNotFound = 501;
constexpr int kReactionsOff = 10103;
constexpr int kNotAMark = 10201;
constexpr int kMentionDenied = 13983;
constexpr int kMentionNoUser = 13984;
constexpr int kNothingWritten = 14804;
constexpr int kNotParticipant = 16206;
constexpr int kFinished = 16207;

using namespace HProjectLogic;

int32_t Now()
{
    return GetGeneralSystem()->GetRequestTime();
}

// The name by which a document's numbered comments link back to it.
constexpr const char* kReverseName = "Document";

HCollection* Comments(HObject* document)
{
    return GetCommentList(document);
}

HObject* FindComment(HObject* document, uint32_t commentID)
{
    return FindChildMember(document, "Comments", commentID);
}

// The mentioned ids must all be users; those who may not see the project
// are noted for the error page and refused together.
void CheckMentionedUsers(uint32_t pid, const std::vector<uint32_t>& ids)
{
    if (std::any_of(ids.begin(), ids.end(), [](uint32_t id) { return !FindSystemUser(id); }))
        HTHROW(HQVException, kMentionNoUser);
    std::vector<uint32_t> denied;
    std::copy_if(ids.begin(), ids.end(), std::back_inserter(denied),
                 [pid](uint32_t id) { return !IsAccessibleFor(pid, id); });
    for (uint32_t id : denied)
        NoteRequestValue("ErrorUID", id, true);
    if (!denied.empty())
        HTHROW(HQVException, kMentionDenied);
}

void AddCommentMentions(uint32_t pid, uint32_t docID, HObject* comment, const std::vector<uint32_t>& ids)
{
    QueueCommentMentions(comment, ids, [&](HInternalAlertData& event) {
        return SetProjectAlertId(event, pid, docID, comment->GetID(), comment);
    });
}

void RemoveCommentMentions(uint32_t pid, uint32_t docID, HObject* comment)
{
    WithdrawCommentMentions(comment, ProjectCommentItemId(pid, docID, comment->GetProperty("Number")->GetDWord()));
}

// No notified user's mark of the document stays later than its newest
// remaining comment (or its creation).
void RollBackMarks(HObject* project, HObject* document)
{
    HObject* newest = Comments(document)->GetHead();
    const HValue latest = *(newest ? newest->GetProperty("TimeStamp") : document->GetProperty("CTime"));
    for (uint32_t userID : GetVectorIds(document->GetObject("Notify"))) {
        HTarget* member = FindProjectMember(project, userID);
        auto* stamps = member ? InterfaceOf<HRecord>(member->GetObject("DNTS")) : nullptr;
        if (stamps && stamps->HasValue(document->GetID()) &&
            stamps->GetValue(document->GetID())->Compare(latest) > 0)
            stamps->SetValue(document->GetID(), latest);
    }
}

} // namespace

namespace HProjectLogic {

uint32_t AddComment(uint32_t pid, uint32_t docID, const char* text, const char* group, uint32_t reply,
                    const std::vector<uint32_t>& mentionIDs, const std::vector<uint32_t>& fileIDs)
{
    HObject* user = RequireLoginUser();
    if ((!text || !*text) && fileIDs.empty())
        throw kNothingWritten;  // a bare code, as the request handling takes it
    HProject* project = GetProjectToModify(pid);
    HObject* document = GetChildMember(project, "DocSet", docID);
    CheckMentionedUsers(pid, mentionIDs);
    CheckDraftFiles(fileIDs);

    HObject* comment = AddNumberedComment(document, kReverseName, HNumberClash::kKeep);
    comment->SetProperty("UID", IdValue(user->GetID()));
    comment->SetProperty("User", *user->GetProperty("Name"));
    comment->SetProperty("Contents", HValue().SetString(text ? text : ""));
    comment->SetProperty("TimeStamp", HValue().SetTimeStamp(Now()));
    comment->SetProperty("Group", HValue().SetString(group ? group : ""));
    comment->SetProperty("Reply", HValue().SetInt(static_cast<int32_t>(reply)));
    AttachDraftFiles(comment, fileIDs);
    AddCommentMentions(pid, docID, comment, mentionIDs);
    NotifyDocument(project, document);
    SetLastModified(project, Now());
    return comment->GetID();
}

void DeleteComment(uint32_t pid, uint32_t docID, uint32_t commentID)
{
    HProject* project = GetProject(pid, false);
    RequireProjectParticipant(pid);
    HObject* document = GetChildMember(project, "DocSet", docID);
    HObject* comment = FindComment(document, commentID);
    if (!comment)
        HTHROW(HServerException, kNotFound);
    RequireAuthorOrManager(pid, comment->GetProperty("UID")->GetDWord());

    RemoveCommentMentions(pid, docID, comment);
    RemoveAttachFiles(comment);
    Comments(document)->RemoveByID(commentID);
    RollBackMarks(project, document);
    SetLastModified(project, Now());
}

void SimpleReply(uint32_t pid, uint32_t docID, uint32_t commentID, const char* value, bool cancel)
{
    const uint32_t self = RequireLoginUserID();
    HProject* project = GetProject(pid, false);
    if (!IsAccessModify(pid))
        HTHROW(HQVException, kNotParticipant);
    if (IsFinished(pid))
        HTHROW(HQVException, kFinished);
    HObject* document = FindChildMember(project, "DocSet", docID);
    if (!document)
        return;
    if (document->GetProperty("DisableSimpleReply")->GetInt() != 0)
        HTHROW(HServerException, kReactionsOff);
    if (!IsSimpleReplyMark(value))
        HTHROW(HServerException, kNotAMark);
    HObject* comment = commentID != 0 ? FindComment(document, commentID) : nullptr;
    if (commentID != 0 && !comment)
        return;

    HObject* target = comment ? comment : document;
    const std::string key = ProjectReactionItemId(pid, docID);
    const uint32_t author = target->GetProperty("UID")->GetDWord();
    const HAlertQueueHooks& queue = GetAlertQueueHooks();
    const HReactionChange change = SetReaction(target, self, value, cancel);
    if (cancel) {
        if (change.noneLeft && queue.queueSimpleReplyDelete)
            queue.queueSimpleReplyDelete(key.c_str(), commentID, author);
        return;
    }
    if (change.first && queue.queueSimpleReplyAdd) {
        const std::string subject = comment ? "" : PropertyText(document, "Name");
        const std::string text = comment ? QuotedCommentText(comment) : "";
        queue.queueSimpleReplyAdd(key.c_str(), commentID, change.users, subject.c_str(), text.c_str(), "", author,
                                  PropertyText(document, "SimpleReplyName").c_str());
    }
}

HObject* GetCommentNumbers(HObject* document)
{
    return ::GetCommentNumbers(document, kReverseName);
}

void RenumberComments(HObject* document)
{
    ::RenumberComments(document, kReverseName, HNumberClash::kKeep);
}

bool IsMentioned(HObject* comment, uint32_t userID)
{
    HObject* mention = comment ? comment->GetObject("Mention") : nullptr;
    return mention && VectorHoldsId(mention->GetObject("Users"), userID);
}

bool HasMentionSince(uint32_t pid, uint32_t docID, uint32_t userID, const HValue& time)
{
    if (!IsAccessible(pid))
        return false;
    auto* comments = InterfaceOf<HCollection>(GetProjectDoc(pid, docID)->GetObject("Comments"));
    for (HIterator* it = comments ? comments->GetIterator() : nullptr; it && it->HasNext();) {
        HObject* comment = it->GetNext();
        if (comment->GetProperty("TimeStamp")->Compare(time) <= 0)
            return false;
        if (IsMentioned(comment, userID))
            return true;
    }
    return false;
}

std::string ProjectCommentItemId(uint32_t pid, uint32_t docID, uint32_t commentNumber)
{
    return ProjectReactionItemId(pid, docID) + "-" + std::to_string(commentNumber);
}

std::string ProjectReactionItemId(uint32_t pid, uint32_t docID)
{
    return "p-" + std::to_string(pid) + "-" + std::to_string(docID);
}

bool SetProjectAlertId(HInternalAlertData& event, uint32_t pid, uint32_t docID, uint32_t objectID, HObject* comment)
{
    HProject* project = comment ? FindProject(pid) : nullptr;
    HObject* document = FindChildMember(project, "DocSet", docID);
    if (!document)
        return false;
    event.itemId = ProjectCommentItemId(pid, docID, comment->GetProperty("Number")->GetDWord());
    event.OID = std::to_string(objectID);
    HTarget* entry = FindProjectEntry(pid);
    if (!entry)
        return true;
    event.Subject = PropertyText(entry, "Name");
    event.Lines.push_back(HValue().SetTimeStamp(Now()).GetString());
    event.Lines.emplace_back("10");
    event.ModifierID = comment->GetProperty("UID")->GetDWord();
    event.Modifier = PropertyText(comment, "User");
    event.MTime = comment->GetProperty("TimeStamp")->GetTimeStamp();
    event.Data = AlertText(PropertyText(comment, "Contents").c_str());
    event.Lines.push_back(PropertyText(document, "Name"));
    return true;
}

} // namespace HProjectLogic
