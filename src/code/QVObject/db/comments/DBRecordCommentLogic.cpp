// Record comment bookkeeping (see DBRecordCommentLogic.h).
#include "QVObject/db/comments/DBRecordCommentLogic.h"

#include <cstdio>

#include "QVObject/common/FormPost.h"
#include "QVObject/common/HInternalAlertData.h"
#include "QVObject/common/LoginUserID.h"
#include "QVObject/common/NumberedComments.h"
#include "QVObject/common/PropertyText.h"
#include "QVObject/common/RequestArguments.h"
#include "QVObject/db/access/DBAccessChecks.h"
#include "QVObject/db/access/DBAccessEdits.h"
#include "QVObject/db/access/DBDesignRight.h"
#include "QVObject/db/access/HDBAccess.h"
#include "QVObject/db/access/HDBRecordRights.h"
#include "QVObject/db/catalogue/DBCommandLineJob.h"
#include "QVObject/db/catalogue/DBNavigation.h"
#include "QVObject/db/catalogue/HDBDatabase.h"
#include "QVObject/db/comments/HDBRecordCommentEditor.h"
#include "QVObject/db/comments/HDBRecordComments.h"
#include "QVObject/db/editors/DBRecordEditor.h"
#include "QVObject/db/records/DBStamps.h"
#include "QVObject/db/records/HDBRecord.h"
#include "QVObject/db/records/HDBRecords.h"
#include "QVObject/db/search/DBCollectionWalk.h"
#include "TXTools/files/PathChecks.h"
#include "TXTools/process/HException.h"
#include "TXTools/strings/ZeroTerminatedText.h"
#include "objects/model/HCollection.h"
#include "objects/model/HIterator.h"
#include "objects/model/HMap.h"
#include "objects/model/HProperties.h"
#include "objects/model/HRecord.h"
#include "objects/model/HVector.h"
#include "objects/model/ObjectLookup.h"
#include "objects/shell/HFileActions.h"
#include "objects/shell/HGeneralSystem.h"

namespace {

// Switches record comments on and off for a database, edits who may read and write them, and looks
// after the attached files, mention notices and time index that belong to comments. The settings
// sit in a child of the database's inner object, and the access edits all end in
// SetCommentAccessEntry. Deleting runs in two stages: DeleteRecordComment checks the right, then
// HDBRecordCommentEditor does the work and calls back here for the files, the notice key and the
// index. BindRecordCommentHooks has to run before the record editor can reach the comment code
// through its hooks.
constexpr int kInconsistent = 101;
constexpr int kNotFound = 501;
constexpr int kNotAuthor = 13738;
constexpr int kCommentsOff = 13739;
constexpr uint32_t kReadWrite = 3;

// Looks the configuration up without making it, so a mere question about the settings leaves the
// database unchanged. Null means there is no configuration yet.
HObject* FindConfig(HObject* inner)
{
    auto* target = InterfaceOf<HTarget>(inner);
    return target ? target->GetObject("RecordCommentConfig") : nullptr;
}

// The configuration of a database whose rights the user may change; the
// checks run before the configuration is made.
HObject* EditableConfig(uint32_t did)
{
    RequireDesignRight(did);
    RequireFormPost();
    return GetRecordCommentConfig(did);
}

} // namespace

HObject* GetRecordCommentConfig(uint32_t did)
{
    return GetChildObject(GetDatabaseInner(did, 0), "RecordCommentConfig", IFACE_TARGET, "Object");
}

bool IsRecordCommentEnabled(HObject* inner)
{
    HObject* config = FindConfig(inner);
    // A missing configuration counts as off. What matters is whether IsValid holds a value, not
    // which one.
    return config && !config->GetProperty("IsValid")->IsEmpty();
}

bool IsRecordCommentReadable(HObject* inner)
{
    HObject* config = FindConfig(inner);
    if (!config)
        HTHROW(HServerException, kNotFound);
    return IsObjectReadable(config);
}

void ToggleRecordComments(uint32_t did)
{
    RequireDesignRight(did);
    HObject* config = GetRecordCommentConfig(did);
    // Off is the absence of IsValid, the state IsRecordCommentEnabled tests for, so switching off
    // removes the property. The configuration object stays, and its access entries are still there
    // when comments are switched on again.
    if (config->GetProperty("IsValid")->IsEmpty())
        config->SetProperty("IsValid", 1);
    else
        config->RemoveProperty("IsValid");
    TouchMTime(GetDatabaseInner(did, 0));
}

void SetCommentAccessEntry(HObject* config, const char* target, bool read, bool write)
{
    // The id comes from the configuration itself, so the right is checked on the very database
    // whose setting changes. An id of 0 ends the call without an error.
    const uint32_t did = GetDatabaseIDOf(config);
    if (did == 0)
        return;
    // This function can be called from outside, so it makes the checks of EditableConfig itself
    // instead of relying on its caller.
    RequireDesignRight(did);
    RequireFormPost();
    // An unknown target leaves the setting and its times as they were.
    if (!IsAccessTarget(target))
        return;
    HDBAccess* setting = FindAccess(config);
    if (!setting) {
        setting = GetOrCreateAccess(config);
        // 3 is read (1) plus write (2) for everybody, so a setting made for a single entry starts
        // from open access and not from an empty list.
        setting->SetProperty("All", kReadWrite);
    }
    // The entries of a setting that is no longer current go before the new one is stored;
    // otherwise old and new grants would stand side by side.
    if (!setting->IsCurrent())
        setting->RemoveAllValues();
    // The common rule of the entry edits, with the grant of a field setting.
    SetObjectAccessEntry(GetDatabaseInner(did, 0), setting, target, read, write);
}

void AddCommentAccessUsers(uint32_t did, const HProperties& arguments)
{
    HObject* config = EditableConfig(did);
    // A value is an id or one of the names "All", "User" and "Guest".
    for (auto position = arguments.GetHeadPosition(); position; position = position->pNext) {
        const HProperty* item = HProperties::ItemAt(position);
        // The name may repeat and its case does not matter: UID=5 and uid=All give the id 5 and
        // everybody level 3 each. A value that is no access target is skipped and the rest still
        // apply.
        if (StrICmp(item->GetName().GetText(), "UID") == 0) {
            // An integer's text lives in a shared buffer; the edit formats others.
            const std::string target = item->GetValue().GetString();
            SetCommentAccessEntry(config, target.c_str(), true, true);
        }
    }
}

void DeleteCommentAccess(uint32_t did, const char* target)
{
    SetCommentAccessEntry(EditableConfig(did), target, false, false);
}

void SetCommentAccessLevel(uint32_t did, const char* target, bool read, bool write)
{
    SetCommentAccessEntry(EditableConfig(did), target, read, write);
}

// The comment is looked up by its id in the record's list, not by its Number property, which the
// editor counts separately. Id 0, an unknown record and a record without comments all give null.
HObject* FindRecordComment(HObject* inner, int32_t recordNumber, uint32_t commentNumber)
{
    HObject* record = FindRecordByNumber(inner, recordNumber);
    HDBRecordComments* comments = record ? FindRecordComments(record) : nullptr;
    return comments && commentNumber != 0 ? comments->GetByID(commentNumber) : nullptr;
}

void DeleteRecordComment(uint32_t did, int32_t recordNumber, uint32_t commentNumber)
{
    HObject* inner = GetDatabaseInner(did, 0);
    if (!IsRecordCommentEnabled(inner))
        HTHROW(HQVException, kCommentsOff);
    HObject* comment = FindRecordComment(inner, recordNumber, commentNumber);
    if (!comment)
        HTHROW(HServerException, kNotFound);
    // A command-line job, an administrator and a user with the edit right on the database pass
    // without being the author. Others must match the comment's UID. User id 0 is refused first,
    // because a comment whose UID reads as 0 would otherwise match a caller without a user id.
    if (!IsCommandLineJob() && !GetGeneralSystem()->IsAdmin() && !IsEditAllowedByDID(did, nullptr)) {
        const uint32_t user = LoginUserID();
        if (user == 0 || comment->GetProperty("UID")->GetDWord() != user)
            HTHROW(HQVException, kNotAuthor);
    }
    HDBRecordCommentEditor(did, recordNumber).DeleteComment(commentNumber);
}

std::string GetCommentFilePath(uint32_t did, uint32_t attachmentID)
{
    const char* folder = GetGeneralSystem()->GetFileDirectory();
    if (!folder || !*folder || did == 0 || attachmentID == 0)
        return {};
    // Two 32-bit ids have at most 10 digits each, so the longest text is 32 characters and fits.
    // Database 12 and attachment 345 give DB/12/Comment/345.
    char below[128];
    std::snprintf(below, sizeof below, "DB/%lu/Comment/%lu", static_cast<unsigned long>(did),
                  static_cast<unsigned long>(attachmentID));
    // The part below the file folder is ours alone, so it stays inside it.
    return IsSafePath(below) ? std::string(folder) + "/" + below : std::string();
}

std::string FindReadableCommentFile(uint32_t did, uint32_t attachmentID)
{
    if (did == 0 || attachmentID == 0 || !FindDatabase(did))
        return {};
    HObject* inner = GetDatabaseInner(did, 1);
    // The order matters: IsRecordCommentReadable throws when there is no configuration, and the
    // test for enabled comments ends the chain before that can happen.
    if (!inner || !IsRecordCommentEnabled(inner) || !IsRecordCommentReadable(inner))
        return {};
    auto* records = InterfaceOf<HMap>(inner->GetObject("Records"));
    if (!records)
        return {};
    const HDBRecordRights rights(did, 1);
    inner->GetObject("Records")->SetProperty("CanIterate", HValue().SetInt(1));
    // The attachment id does not lead to its comment here, so the records are searched one after
    // another until one lists it. The cost grows with the number of records and comments.
    for (HIterator* walk = records->Iterate(); walk && walk->HasNext();) {
        HObject* record = walk->GetNext();
        bool listed = false;
        EveryCollectionMember(record ? FindRecordComments(record) : nullptr, [&](HObject* comment) {
            auto* files = InterfaceOf<HCollection>(comment->GetObject("AttachFiles"));
            // The callback returns nothing and so cannot stop the walk; once listed is true, the
            // lookup is skipped for the remaining comments.
            listed = listed || (files && files->GetByID(attachmentID));
        });
        // The first record that lists the file decides. Without the right to read that record the
        // result is the same empty path as for an unknown attachment, so the caller cannot tell
        // the two apart.
        if (listed)
            return rights.Allows(record) ? GetCommentFilePath(did, attachmentID) : std::string();
    }
    return {};
}

// Takes the file ids from the comment, so it has to run before the comment leaves its list. A file
// without a usable path is passed over.
void RemoveCommentAttachments(uint32_t did, HObject* comment)
{
    EveryCollectionMember(comment ? comment->GetObject("AttachFiles") : nullptr, [&](HObject* file) {
        const std::string path = GetCommentFilePath(did, file->GetID());
        if (!path.empty())
            GetGeneralSystem()->GetFileActions().QueueFileRemove(path.c_str());
    });
}

// Database 12, record 7 and comment number 3 give c-12-7-3. The editor builds the same key to
// withdraw the notices of a deleted comment, so both sides must pass the Number property and not
// the comment's id.
std::string DBCommentAlertKey(uint32_t did, int32_t number, int32_t commentNumber)
{
    return "c-" + std::to_string(did) + "-" + std::to_string(number) + "-" + std::to_string(commentNumber);
}

bool FillDBCommentAlert(HInternalAlertData& alert, uint32_t did, int32_t number, HObject* comment)
{
    alert.itemId = DBCommentAlertKey(did, number, comment->GetProperty("Number")->GetInt());
    alert.OID = std::to_string(comment->GetID());
    HObject* database = FindDatabase(did);
    // A database that cannot be found leaves the subject empty and does not fail the notice.
    alert.Subject = database ? PropertyText(database, "Name") : "";
    alert.ModifierID = comment->GetProperty("UID")->GetDWord();
    alert.Modifier = PropertyText(comment, "Creator");
    alert.MTime = comment->GetProperty("CTime")->GetTimeStamp();
    alert.Data = AlertText(PropertyText(comment, "Comment").c_str());
    auto* files = InterfaceOf<HCollection>(comment->GetObject("AttachFiles"));
    alert.FileCount = files ? files->GetCount() : 0;
    return true;
}

void AddCommentMentions(uint32_t did, int32_t number, HObject* comment, const std::vector<uint32_t>& userIDs)
{
    if (!comment)
        return;
    // The lambda captures by reference, so it is valid only while this call runs and must not be
    // kept for later.
    QueueCommentMentions(comment, userIDs,
                         [&](HInternalAlertData& alert) { return FillDBCommentAlert(alert, did, number, comment); });
}

HObject* GetCommentTimeIndex(HObject* inner)
{
    return GetChildObject(inner, "CommentTimeIndex", IFACE_MAP, "DBIndexMap");
}

// Asks without making the index, unlike GetCommentTimeIndex, which adds one when it is missing.
bool HasCommentTimeIndex(HObject* inner)
{
    auto* target = InterfaceOf<HTarget>(inner);
    return target && target->GetObject("CommentTimeIndex") != nullptr;
}

void UpdateCommentTimeIndex(HObject* inner, HObject* record, const HValue& time)
{
    HMap* index = InterfaceOf<HMap>(GetCommentTimeIndex(inner));
    if (!index)
        HTHROW(HServerException, kInconsistent);
    const HValue old = *record->GetProperty("LatestCommentTime");
    // An entry is looked up by time and record id together, so records sharing a latest time are
    // told apart. If record 7 is filed under 10:00 and its newest comment is from 10:05, its entry
    // moves to 10:05. A record with no old time, or one the index does not hold, is added.
    if (!old.IsEmpty() && index->Exists(old, record->GetID())) {
        if (!index->ChangeKey(old, record->GetID(), time))
            HTHROW(HServerException, kInconsistent);
    } else if (!index->Add(time, record)) {
        HTHROW(HServerException, kInconsistent);
    }
    // Written last, because this property names the key the record is filed under, and the next
    // call and the deletion of the last comment use it to find the entry. A refused change throws
    // earlier and leaves the property as it was.
    record->SetProperty("LatestCommentTime", time);
}

void BindRecordCommentHooks()
{
    GetDBRecordEditorHooks().addRecordComment = &AddFormRecordComment;
    // Runs over the comments the record has; the lookup makes no list, so a record without
    // comments gains nothing on its way out.
    GetDBRecordEditorHooks().removeRecordComments = [](uint32_t did, HObject* record) {
        EveryCollectionMember(FindRecordComments(record), [&](HObject* comment) { RemoveCommentAttachments(did, comment); });
    };
}
