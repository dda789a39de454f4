// Writing a record comment: the checks before the comment editor runs, the
// attached files and the simple-reply settings (see DBRecordCommentLogic.h).
#include "QVObject/db/comments/DBRecordCommentLogic.h"

#include "QVObject/common/IdVectors.h"
#include "QVObject/common/LoginUserID.h"
#include "QVObject/common/PersonalRoot.h"
#include "QVObject/common/PropertyText.h"
#include "QVObject/common/RequestArguments.h"
#include "QVObject/common/RequestNotes.h"
#include "QVObject/common/SimpleReplyOptions.h"
#include "QVObject/db/access/DBAccessChecks.h"
#include "QVObject/db/access/DBDesignRight.h"
#include "QVObject/db/access/HDBAccess.h"
#include "QVObject/db/access/HDBRecordRights.h"
#include "QVObject/db/catalogue/DBNavigation.h"
#include "QVObject/db/catalogue/HDBDatabase.h"
#include "QVObject/db/comments/HDBRecordCommentEditor.h"
#include "QVObject/db/records/DBRecordFiles.h"
#include "QVObject/db/records/DBStamps.h"
#include "QVObject/db/records/HDBRecord.h"
#include "QVObject/db/records/HDBRecords.h"
#include "TXTools/process/HException.h"
#include "objects/model/HCollection.h"
#include "objects/model/HProperties.h"
#include "objects/model/ObjectLookup.h"
#include "objects/shell/HFileActions.h"
#include "objects/shell/HGeneralSystem.h"
#include "objects/shell/HUploadedFile.h"
#include "objects/shell/ImageFiles.h"

namespace {

// Checks a new record comment and stores its attachments. AddRecordComment and
// AddFormRecordComment both pass through WriteComment, which runs every check before
// HDBRecordCommentEditor writes anything. SaveCommentAttachments works on a comment object that
// already exists and fills its file list either from the user's draft files or from one direct
// upload, the drafts going first. Both ways judge the files by CheckedAttachments, so the limit
// and the missing-file rule are the same before and during writing.
constexpr int kInconsistent = 101;
constexpr int kMissingObject = 501;
constexpr int kEmptyComment = 10204;
constexpr int kMayNotWrite = 13736;
constexpr int kCommentsOff = 13739;
constexpr int kMentionMayNotRead = 13983;
constexpr int kMentionNoUser = 13984;
constexpr int kOverLimit = 14906;
constexpr int64_t kBytesPerKiB = 1024;

// The file cabinet's attachment limit in bytes (its "AttachedFileLimit" is
// in KiB); 0 for none. Read without making the settings.
int64_t AttachmentLimit()
{
    HObject* config = GetGeneralSystem()->GetObject("Config");
    HObject* cabinet = config ? config->GetObject("Cabinet") : nullptr;
    const int32_t kib = cabinet ? cabinet->GetProperty("AttachedFileLimit")->GetInt() : 0;
    // The product is computed in 64 bits: 3000000 KiB give 3072000000 bytes, more than a 32-bit
    // integer holds. A negative setting counts as no limit, like 0.
    return kib > 0 ? kib * kBytesPerKiB : 0;
}

std::string DraftFilePath(uint32_t draftID)
{
    // The path is built from the logged-in user's id, so a draft id only ever leads into that
    // user's own folder: user 7 and draft 12 give "/Personal/7/12" below the file directory.
    return std::string(GetGeneralSystem()->GetFileDirectory()) + "/Personal/" + std::to_string(LoginUserID()) + "/" +
           std::to_string(draftID);
}

std::vector<HObject*> RequireDraftFiles(const std::vector<uint32_t>& ids)
{
    std::vector<HObject*> drafts;
    auto* files = InterfaceOf<HCollection>(HPersonalLogic::GetDraftFiles());
    for (uint32_t id : ids) {
        // An id of 0, an unknown id and a missing draft collection all give null here and end in
        // the same exception. One bad id refuses the whole list.
        HObject* draft = files && id != 0 && files->ContainsID(id) ? files->GetByID(id) : nullptr;
        // A slot without a name holds no file any more.
        if (!draft || PropertyText(draft, "FileName").empty())
            HTHROW(HServerException, kMissingObject);
        drafts.push_back(draft);
    }
    return drafts;
}

// The draft files, after the checks of them (or of the upload without
// them) that must pass before anything is written.
std::vector<HObject*> CheckedAttachments(const std::vector<uint32_t>& ids, HUploadedFile* upload)
{
    const int64_t limit = AttachmentLimit();
    std::vector<HObject*> drafts = RequireDraftFiles(ids);
    // A file of exactly the limit passes; only a larger one is refused. Each file is measured by
    // itself, not their sum.
    for (HObject* draft : drafts)
        if (limit > 0 && draft->GetProperty("Size")->GetInt() > limit)
            HTHROW(HQVException, kOverLimit);
    // The upload is measured only when there are no drafts, because SaveCommentAttachments ignores
    // it otherwise.
    if (drafts.empty() && upload && limit > 0 && upload->GetSize() > limit)
        HTHROW(HQVException, kOverLimit);
    return drafts;
}

HObject* NewAttachment(HCollection* list, HObject* comment)
{
    HObject* item = CreateObjectByClassName("Object", comment);
    // The item must have received an id by being added to the list: the id names the stored file,
    // and 0 would name none.
    if (!item || !list->AddTail(item) || item->GetID() == 0)
        HTHROW(HServerException, kInconsistent);
    return item;
}

// Whether the user of that id may read the record: he administers the
// database, or its record setting grants him reading (a creator setting
// his own records).
bool MayReadRecord(uint32_t did, HObject* user, HObject* record)
{
    if (IsEditAllowed(GetDatabase(did), user))
        return true;
    HDBAccess* access = FindAccess(GetDatabaseInner(did, 1));
    // A database without access settings is readable by everyone. Otherwise a right granted to the
    // user directly is enough, and the creator setting is asked only after that.
    if (!access || !access->IsDenied(HDBBaseAccess::kRead, user->GetID()))
        return true;
    // The creator setting helps only when it is valid, grants reading and the record's "UID" is
    // this very user.
    return access->IsCreatorValid() && !access->IsDeniedForCreator(HDBBaseAccess::kRead) &&
           record->GetProperty("UID")->GetDWord() == user->GetID();
}

// Every mentioned id must be a user who may read the record and the
// comments; the ones who may not are named in "ErrorUID".
void CheckMentions(uint32_t did, HObject* config, HObject* record, const std::vector<uint32_t>& mentioned)
{
    auto* users = InterfaceOf<HCollection>(GetGeneralSystem()->GetObject("Users"));
    // All ids are resolved before any right is tested, so an unknown user ends the call before
    // anything is noted in "ErrorUID".
    std::vector<HObject*> found;
    for (uint32_t id : mentioned) {
        HObject* user = users && id != 0 && users->ContainsID(id) ? users->GetByID(id) : nullptr;
        if (!user)
            HTHROW(HQVException, kMentionNoUser);
        found.push_back(user);
    }
    HDBAccess* commentAccess = FindAccess(config);
    bool refused = false;
    for (HObject* user : found) {
        // Both rights are needed: reading the record, and not being denied reading by the
        // comments' own access setting when there is one.
        const bool reads = MayReadRecord(did, user, record) &&
                           !(commentAccess && commentAccess->IsDenied(HDBBaseAccess::kRead, user->GetID()));
        if (reads)
            continue;
        // The loop goes on after a refusal, so that every user without the right is noted before
        // the exception is thrown.
        NoteRequestValue("ErrorUID", user->GetID(), true);
        refused = true;
    }
    if (refused)
        HTHROW(HQVException, kMentionMayNotRead);
}

} // namespace

void SetCommentSimpleReply(uint32_t did, const HProperties& parameters)
{
    // Comes first because the lines below change the settings and the modification time; without
    // the right neither may happen.
    RequireDesignRight(did);
    ApplySimpleReplySettings(GetRecordCommentConfig(did), parameters, false);
    TouchMTime(GetDatabaseInner(did, 0));
}

std::vector<uint32_t> CommentDraftFileIDs(const HProperties& parameters)
{
    std::vector<uint32_t> ids;
    // Drops zeros, so a form field sent without a file does not reach RequireDraftFiles, which
    // would refuse it.
    for (uint32_t id : ArgumentIDs(parameters, "File"))
        if (id != 0)
            ids.push_back(id);
    return ids;
}

namespace {

uint32_t WriteComment(uint32_t did, int32_t number, const std::string& text, const HProperties& parameters,
                      const std::vector<uint32_t>& mentioned, bool skipActivity, uint32_t replyTo,
                      HUploadedFile* upload, bool checkRecordRead, bool notify)
{
    // A comment needs a text or a file; either one alone will do. The test needs no store and
    // therefore runs before the database is opened.
    if (!upload && CommentDraftFileIDs(parameters).empty() && text.empty())
        HTHROW(HServerException, kEmptyComment);
    HObject* inner = GetDatabaseInner(did, 0);
    if (!IsRecordCommentEnabled(inner))
        HTHROW(HQVException, kCommentsOff);
    HObject* config = GetRecordCommentConfig(did);
    // The right to write comments is asked of the comment settings, not of the record, so it can
    // be refused before the record is looked up.
    if (!IsObjectWritable(config))
        HTHROW(HQVException, kMayNotWrite);
    HObject* record = FindRecordByNumber(inner, number);
    if (!record)
        HTHROW(HServerException, kMissingObject);
    // AddFormRecordComment passes false here and skips this test; AddRecordComment always asks for
    // it.
    if (checkRecordRead)
        RequireRecordRight(did, HDBBaseAccess::kRead, record);
    if (!mentioned.empty())
        CheckMentions(did, config, record, mentioned);
    // Called only for its exceptions; the list it answers is dropped. Run here, a missing or
    // oversized file stops the call before the editor has written the comment.
    CheckedAttachments(CommentDraftFileIDs(parameters), upload);
    return HDBRecordCommentEditor(did, number).AddComment(text, parameters, skipActivity, replyTo, mentioned, upload,
                                                         notify);
}

} // namespace

uint32_t AddRecordComment(uint32_t did, int32_t number, const std::string& text, const HProperties& parameters,
                          const std::vector<uint32_t>& mentioned, bool skipActivity, uint32_t replyTo,
                          HUploadedFile* upload, bool notify)
{
    return WriteComment(did, number, text, parameters, mentioned, skipActivity, replyTo, upload, true, notify);
}

uint32_t AddFormRecordComment(uint32_t did, int32_t number, const std::string& text, const HProperties& parameters)
{
    // An empty comment on a record form is no error and answers 0. Without this test WriteComment
    // would throw 10204 for every form saved without a comment.
    if (text.empty() && CommentDraftFileIDs(parameters).empty())
        return 0;
    // The task step that follows logs the comment among the activities, and
    // the record's own notification tells of it.
    return WriteComment(did, number, text, parameters, ArgumentIDs(parameters, "TUID"), true, 0, nullptr, false,
                        false);
}

void SaveCommentAttachments(uint32_t did, const HProperties& parameters, HObject* comment, HUploadedFile* upload)
{
    const std::vector<uint32_t> ids = CommentDraftFileIDs(parameters);
    // Past this line there is at least one draft id or an upload, and the upload branch at the end
    // relies on that.
    if (!comment || (ids.empty() && !upload))
        return;
    std::vector<HObject*> drafts = CheckedAttachments(ids, upload);
    auto* target = InterfaceOf<HTarget>(comment);
    auto* list = InterfaceOf<HCollection>(GetChildObject(target, "AttachFiles", IFACE_COLLECTION, "List"));
    // The list must be new and empty: attachments are stored once for a comment and never added to
    // an earlier set.
    if (!list || !list->IsEmpty())
        HTHROW(HServerException, kInconsistent);
    HFileActions& actions = GetGeneralSystem()->GetFileActions();
    // With "BatchEntry" the drafts are copied and keep their properties, so the same files can be
    // attached again for the next record.
    const bool batch = ArgumentValue(parameters, "BatchEntry").GetInt() != 0;
    for (HObject* draft : drafts) {
        HObject* item = NewAttachment(list, comment);
        // The values are copied into the item before the loop below takes them off the draft.
        item->SetProperty("FileName", HValue(*draft->GetProperty("FileName")));
        item->SetProperty("Size", HValue(*draft->GetProperty("Size")));
        if (!draft->GetProperty("ExifOrientation")->IsEmpty())
            item->SetProperty("ExifOrientation", HValue(*draft->GetProperty("ExifOrientation")));
        // The target path contains the item's id, which is why the item is created and added
        // first.
        const std::string path = GetCommentFilePath(did, item->GetID());
        if (path.empty())
            HTHROW(HServerException, kInconsistent);
        const std::string source = DraftFilePath(draft->GetID());
        if (batch) {
            actions.QueueFileCopy(source.c_str(), path.c_str());
            continue;
        }
        actions.QueueFileMove(source.c_str(), path.c_str(), false);
        // The file leaves the draft slot, so its description goes too. RequireDraftFiles treats a
        // slot without "FileName" as empty and refuses its id from then on.
        for (const char* name : {"FileName", "Size", "TimeStamp", "ExifOrientation"})
            draft->RemoveProperty(name);
    }
    // RequireDraftFiles throws rather than leave an id out, so an empty list means that no ids
    // were given and the upload is not null.
    if (!drafts.empty())
        return;
    HObject* item = NewAttachment(list, comment);
    item->SetProperty("FileName", upload->GetFileName());
    item->SetProperty("Size", upload->GetSize());
    // Read from the temporary file before SaveUploadedFile takes it over. The answer 0 stores no
    // property, just as a draft without an orientation passes none on.
    const int orientation = GetJpegExifOrientation(upload->GetTemporaryPath());
    if (orientation != 0)
        item->SetProperty("ExifOrientation", orientation);
    const std::string path = GetCommentFilePath(did, item->GetID());
    if (path.empty())
        HTHROW(HServerException, kInconsistent);
    SaveUploadedFile(upload, path.c_str(), parameters);
}
