// Comments, mentions and simple replies of reports (see ReportComments.h).
// Files move and go only once the stores have committed; the notices go
// through the notification queue's hooks.
#include "QVObject/report/ReportComments.h"

#include <algorithm>
#include <string>

#include "QVObject/common/AlertQueue.h"
#include "QVObject/common/AttachedFiles.h"
#include "QVObject/common/FormPost.h"
#include "QVObject/common/HInternalAlertData.h"
#include "QVObject/common/IdVectors.h"
#include "QVObject/common/LoginUserID.h"
#include "QVObject/common/NumberedComments.h"
#include "QVObject/common/PropertyText.h"
#include "QVObject/common/RequestNotes.h"
#include "QVObject/common/SimpleReplyOptions.h"
#include "QVObject/report/HReport.h"
#include "QVObject/report/ReportAccess.h"
#include "QVObject/report/ReportAlerts.h"
#include "QVObject/report/ReportNotify.h"
#include "QVObject/report/ReportStore.h"
#include "QVObject/schedule/EventAttachments.h"
#include "TXTools/process/HException.h"
#include "TXTools/values/HValue.h"
#include "TXTools/logs/LogChannels.h"
#include "objects/model/CreatorInfo.h"
#include "objects/model/HCollection.h"
#include "objects/shell/HGeneralSystem.h"
#include "objects/model/HIterator.h"
#include "objects/model/HPersist.h"
#include "objects/model/HRecord.h"
#include "objects/model/HVector.h"
#include "objects/model/ObjectLookup.h"
#include "objects/shell/StoredFilePaths.h"

namespace {

// Adds, deletes and marks comments and keeps what hangs on them in step: attached files, mention
// notices and the report's last activity. The public operations check rights and input first, then
// write, then queue notices. File changes are queued on the general system's file actions and not
// done on the spot. A comment carries its report's id in "RID", which its attachments copy, and a
// number from which its notice key is made, so both must be set before files or mentions are
// handled.
constexpr int kNotMade = 101;
constexpr int kNotFound = 501;
constexpr int kNotAllowed = 10103;
constexpr int kNotAMark = 10201;
constexpr int kSourceMissing = 10302;
constexpr int kMentionDenied = 13983;
constexpr int kMentionNoUser = 13984;
constexpr int kNothingWritten = 14804;
constexpr int kNotReadable = 16702;
constexpr uint32_t kFailLog = 200;

constexpr const char* kPersonalFolder = "Personal";
constexpr const char* kReportFolder = "Report";
// The name by which a report's numbered comments link back to it.
constexpr const char* kReverseName = "Report";

HCollection* Comments(HObject* report)
{
    return GetCommentList(report);
}

// A new attachment object appended to the list, owned by the report.
HObject* AppendAttachment(HCollection* list, HObject* comment, uint32_t reportID)
{
    HPersist* entry = CreateObjectByClassName("Object", comment);
    if (!list->AddTail(entry))
        HTHROW(HServerException, kNotMade);
    entry->SetProperty("RID", reportID);
    return entry;
}

HCollection* NewAttachFiles(HObject* comment)
{
    // Clearing the old list first makes GetChildObject start a new one, so entries of an earlier
    // list are not mixed in.
    comment->SetObject("AttachFiles", nullptr);
    return InterfaceOf<HCollection>(GetChildObject(comment, "AttachFiles", IFACE_COLLECTION, "List"));
}

// The report a comment belongs to: its "RID", as the comment's files keep
// it too.
uint32_t OwningReport(HObject* comment)
{
    return comment->GetProperty("RID")->GetDWord();
}

void CheckMentionedUsers(HReport* report, const std::vector<uint32_t>& ids)
{
    // Unknown ids are refused for every report, before the private report's access test is asked
    // about them.
    if (std::any_of(ids.begin(), ids.end(), [](uint32_t id) { return !IsExistingUser(id); }))
        HTHROW(HQVException, kMentionNoUser);
    // Readers of a report that is not private are not restricted here, so the access test is
    // skipped.
    if (report->GetProperty("Private")->IsEmpty())
        return;
    std::vector<uint32_t> denied;
    std::copy_if(ids.begin(), ids.end(), std::back_inserter(denied),
                 [&](uint32_t id) { return !report->IsAccessibleBy(id); });
    // All denied users are noted before the throw, so the request can name each of them and not
    // just the first.
    for (uint32_t id : denied)
        NoteRequestValue("ErrorUID", id, true);
    if (!denied.empty())
        HTHROW(HQVException, kMentionDenied);
}

void CopyActivity(HObject* from, const char* id, const char* name, const char* time, HReport* report)
{
    // The source may be the report itself: its edit, its creation and a comment keep the same
    // three facts under different property names.
    report->SetProperty("MID", *from->GetProperty(id));
    report->SetProperty("Modifier", *from->GetProperty(name));
    report->SetProperty("MTime", *from->GetProperty(time));
}

// The report's last activity is that of its newest comment, or of its
// last edit or creation; no subscriber keeps a notification time after it.
void RollBackActivity(HReport* report)
{
    // The list runs newest first, so its first entry is the newest comment. DeleteComment has
    // already removed the deleted one by now.
    HIterator* it = Comments(report)->GetIterator();
    HObject* newest = it->HasNext() ? it->GetNext() : nullptr;
    const HValue latest = *(newest ? newest : report)->GetProperty(newest ? "TimeStamp" : "CTime");
    if (!latest.IsEmpty()) {
        for (uint32_t id : GetVectorIds(report->GetObject("Subscribes"))) {
            HObject* data = IsExistingUser(id) ? FindUserData(id) : nullptr;
            auto* stamps = data ? InterfaceOf<HRecord>(data->GetObject("NTS")) : nullptr;
            // Only a later time is pulled back. With the latest activity at 10:00, a stamp of
            // 10:05 becomes 10:00 and one of 9:50 stays. Users who no longer exist or have no
            // stamps are passed over.
            if (stamps && stamps->HasValue(report->GetID()) &&
                stamps->GetValue(report->GetID())->GetTimeStamp() > latest.GetTimeStamp())
                stamps->SetValue(report->GetID(), latest);
        }
    }
    const HValue* edited = report->GetProperty("ETime");
    // An edit wins a tie with the newest comment. Edited at 14:00 with the newest comment at
    // 13:00, the report takes the editor and 14:00; with a comment at 15:00 it takes that
    // comment's writer and time.
    const bool editedLast = !edited->IsEmpty() && (!newest || newest->GetProperty("TimeStamp")->Compare(*edited) <= 0);
    if (editedLast)
        CopyActivity(report, "EID", "Editor", "ETime", report);
    else if (newest)
        CopyActivity(newest, "UID", "User", "TimeStamp", report);
    else
        CopyActivity(report, "UID", "Creator", "CTime", report);
}

// The comment's own file becomes the one entry of its "AttachFiles".
void ConvertFollowAttachFile(uint32_t reportID, HObject* comment)
{
    HObject* entry = AppendAttachment(NewAttachFiles(comment), comment, reportID);
    entry->SetProperty("FileName", *comment->GetProperty("FileName"));
    // The size is read under the comment's id, where the file still lies before its move is
    // queued. A negative result is stored as 0.
    const int64_t size = GetStoredFileSize(kReportFolder, comment->GetID(), 0);
    entry->SetProperty("Size", static_cast<int>(std::max<int64_t>(size, 0)));
    // Removing the name marks the comment as converted, so another run of ConvertFollowAttachFiles
    // passes it by.
    comment->RemoveProperty("FileName");
    try {
        QueueStoredFileMove(GetGeneralSystem()->GetFileActions(), kReportFolder, comment->GetID(), 0, kReportFolder,
                            entry->GetID(), 0);
    } catch (const HServerException& error) {
        // Only a missing source file is tolerated: the new entry stays, with its name, and the
        // loss is logged. Any other error ends the conversion.
        if (error.GetCode() != kSourceMissing)
            throw;
        WriteLog(kFailLog, 0, 0, "HReportLogic.ConvertFollowAttachFiles: File does not exist. ID=%lu %s\n",
                 static_cast<unsigned long>(comment->GetID()), PropertyText(comment, "TimeStamp").c_str());
    }
}

}  // namespace

uint32_t AddComment(uint32_t reportID, const char* contents, const char* group, uint32_t reply,
                    const std::vector<uint32_t>& mentioned, const std::vector<uint32_t>& fileIDs)
{
    HObject* user = RequireLoginUser();
    // Files alone make a valid comment, and so does text alone.
    if ((!contents || !*contents) && fileIDs.empty())
        throw kNothingWritten;  // a bare code, as the request handling takes it
    HReport* report = GetReport(reportID);
    RequireReportReadable(report);
    CheckMentionedUsers(report, mentioned);
    // Called for its checks alone, as the result is not kept. A bad file id throws here, before
    // the first write, and AttachCommentFiles looks the drafts up again.
    FindAttachableDrafts(fileIDs);

    SetModifierInfo(report, nullptr);
    HObject* comment = AddNumberedComment(report, kReverseName, HNumberClash::kReplace);
    // Must come before AttachCommentFiles, which reads the report's id for its entries from here.
    comment->SetProperty("RID", reportID);
    comment->SetProperty("UID", user->GetID());
    comment->SetProperty("User", *user->GetProperty("Name"));
    comment->SetProperty("TimeStamp", HValue().SetTimeStamp(GetGeneralSystem()->GetRequestTime()));
    comment->SetProperty("Contents", contents ? contents : "");
    comment->SetProperty("Group", group ? group : "");
    comment->SetProperty("Reply", HValue().SetInt(static_cast<int32_t>(reply)));
    if (!fileIDs.empty())
        AttachCommentFiles(comment, fileIDs);
    // Queued after the writer, time and contents are set, because the notice record is filled from
    // those properties.
    QueueCommentMentions(reportID, comment, mentioned);
    NotifySubscribers(report, 0);
    CleanNotifiedData();
    return comment->GetID();
}

void DeleteComment(uint32_t reportID, uint32_t commentID)
{
    const uint32_t self = RequireReportLogin();
    HReport* report = GetReport(reportID);
    auto* comments = InterfaceOf<HCollection>(report->GetObject("Comments"));
    HObject* comment = comments ? comments->GetByID(commentID) : nullptr;
    if (!comment)
        HTHROW(HServerException, kNotFound);
    // The writer may delete a comment without a posted form. Only the administrator goes further
    // with another user's comment, and then the form is required.
    if (comment->GetProperty("UID")->GetDWord() != self) {
        if (!GetGeneralSystem()->IsAdmin())
            HTHROW(HServerException, kNotAllowed);
        RequireFormPost();
    }
    // Mentions and files go first because both are found through the comment: its number gives the
    // notice key and its list gives the stored files.
    RemoveCommentMentions(reportID, comment);
    RemoveCommentFiles(comment);
    if (!comments->RemoveByID(commentID))
        HTHROW(HServerException, kNotFound);
    // Runs after the removal so that the deleted comment cannot count as the newest.
    RollBackActivity(report);
}

int SimpleReply(uint32_t reportID, uint32_t commentID, const char* mark, bool cancel)
{
    const uint32_t self = RequireReportLogin();
    HReport* report = FindReport(reportID);
    // A missing and an unreadable report get the same code, and this comes before the tests of the
    // option and the mark.
    if (!report || report->GetProperty("Readable")->IsEmpty())
        HTHROW(HQVException, kNotReadable);
    if (report->GetProperty("DisableSimpleReply")->GetInt() != 0)
        HTHROW(HServerException, kNotAllowed);
    if (!IsSimpleReplyMark(mark))
        HTHROW(HServerException, kNotAMark);
    HObject* comment = nullptr;
    if (commentID != 0) {
        auto* comments = InterfaceOf<HCollection>(report->GetObject("Comments"));
        comment = comments ? comments->GetByID(commentID) : nullptr;
        if (!comment)
            return 0;
    }
    // Comment id 0 means the report itself. From here on the mark and the owner to be told belong
    // to whichever was chosen.
    HObject* target = comment ? comment : report;
    // A mark on a comment also goes under the report's key; the comment id passed beside it tells
    // the two apart.
    const std::string key = ReportAlertKey(reportID);
    const uint32_t owner = target->GetProperty("UID")->GetDWord();
    const HAlertQueueHooks& queue = GetAlertQueueHooks();
    const HReactionChange change = SetReaction(target, self, mark, cancel);
    if (cancel) {
        // The notice is withdrawn only when SetReaction reports noneLeft and the hook is set. The
        // call returns 1 either way.
        if (change.noneLeft && queue.queueSimpleReplyDelete)
            queue.queueSimpleReplyDelete(key.c_str(), commentID, owner);
        return 1;
    }
    if (change.first && queue.queueSimpleReplyAdd) {
        // A mark on the report sends its subject and an empty text; a mark on a comment sends the
        // quoted comment and an empty subject.
        const std::string subject = comment ? "" : PropertyText(report, "Subject");
        const std::string text = comment ? QuotedCommentText(comment) : "";
        queue.queueSimpleReplyAdd(key.c_str(), commentID, change.users, subject.c_str(), text.c_str(), "", owner,
                                  PropertyText(report, "SimpleReplyName").c_str());
    }
    return 1;
}

// The three arguments select the shared function and not this one. The link name and clash rule
// match those of AddComment, so renumbered and new comments are mapped alike.
void RenumberComments(HReport* report)
{
    ::RenumberComments(report, kReverseName, HNumberClash::kReplace);
}

void AttachCommentFiles(HObject* comment, const std::vector<uint32_t>& fileIDs)
{
    // All drafts are looked up before the old list is replaced, so an id that fails leaves the
    // comment's list as it was.
    const std::vector<HObject*> drafts = FindAttachableDrafts(fileIDs);
    HCollection* list = NewAttachFiles(comment);
    HFileActions& actions = GetGeneralSystem()->GetFileActions();
    for (HObject* draft : drafts) {
        HObject* entry = AppendAttachment(list, comment, OwningReport(comment));
        entry->SetProperty("FileName", *draft->GetProperty("FileName"));
        entry->SetProperty("Size", *draft->GetProperty("Size"));
        // The file leaves the user's folder, where it is kept under user and draft id, and takes
        // the new entry's id in the report folder.
        QueueStoredFileMove(actions, kPersonalFolder, LoginUserID(), draft->GetID(), kReportFolder, entry->GetID(),
                            0);
    }
}

// Queues the file removals but leaves the list's entries in place. A comment without the list
// queues nothing.
void RemoveCommentFiles(HObject* comment)
{
    auto* files = InterfaceOf<HCollection>(comment->GetObject("AttachFiles"));
    HFileActions& actions = GetGeneralSystem()->GetFileActions();
    for (HIterator* it = files ? files->GetIterator() : nullptr; it && it->HasNext();)
        RemoveAttachedFile(actions, kReportFolder, it->GetNext()->GetID(), 0);
}

void QueueCommentMentions(uint32_t reportID, HObject* comment, const std::vector<uint32_t>& userIDs)
{
    ::QueueCommentMentions(comment, userIDs, [&](HInternalAlertData& alert) {
        // The filler captures this call's arguments by reference, so it must run before the call
        // returns.
        return FillReportCommentAlert(alert, reportID, comment->GetID(), comment);
    });
}

void RemoveCommentMentions(uint32_t reportID, HObject* comment)
{
    // The key is rebuilt from the stored number and must equal the one FillReportCommentAlert
    // wrote, so the number may not change in between.
    WithdrawCommentMentions(comment, ReportCommentAlertKey(reportID, comment->GetProperty("Number")->GetDWord()));
}

void ConvertFollowAttachFiles()
{
    // A store without reports is left as it is.
    auto* reports = InterfaceOf<HCollection>(GetReportRoot()->GetObject("Reports"));
    for (HIterator* walk = reports ? reports->GetIterator() : nullptr; walk && walk->HasNext();) {
        HObject* report = walk->GetNext();
        auto* comments = InterfaceOf<HCollection>(report->GetObject("Comments"));
        for (HIterator* it = comments ? comments->GetIterator() : nullptr; it && it->HasNext();) {
            HObject* comment = it->GetNext();
            // Comments without the single file are left alone, so a list they already have is not
            // replaced.
            if (!comment->GetProperty("FileName")->IsEmpty())
                ConvertFollowAttachFile(report->GetID(), comment);
        }
    }
}
