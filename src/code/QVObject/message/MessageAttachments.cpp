// Attachments of messages and threads (see MessageAttachments.h).
#include "QVObject/message/MessageAttachments.h"

#include <algorithm>

#include "QVObject/common/LoginUserID.h"
#include "QVObject/message/MessageAttachedFiles.h"
#include "QVObject/message/MessageLookups.h"
#include "QVObject/message/MessageParticipation.h"
#include "QVObject/message/MessageReadState.h"
#include "QVObject/myfolder/MyFolders.h"
#include "TXTools/process/HException.h"
#include "TXTools/values/HValue.h"
#include "objects/model/HCollection.h"
#include "objects/model/HContainerList.h"
#include "objects/shell/HGeneralSystem.h"
#include "objects/model/HVector.h"
#include "objects/model/ObjectLookup.h"

namespace {

// Turns uploads or drafts into cabinet files of a message and takes named files away again.
// AddMessageAttachments builds one CabinetFileSource with the rights and then either hands each
// upload to KeepCabinetFile or looks up, measures and keeps the drafts, in that order, so that a
// missing or oversized draft throws before a file is kept. The ids returned by the addCabinetFile
// hook join both halves: they are appended to "FileIDs", where RemoveNamedFiles later looks for
// them.
constexpr int kNotFound = 501;
constexpr int kNoRight = 10103;
constexpr int kDraftTooLarge = 14906;
constexpr int kReadLevel = 10;
constexpr int kFullLevel = 100;

void AppendFileID(HObject* owner, uint32_t file)
{
    // KeepCabinetFile answers 0 for a file that was not kept; such a file gets no entry in the
    // list.
    if (file != 0)
        InterfaceOf<HVector>(GetIdList(owner, "FileIDs"))->Add(HValue().SetInt(static_cast<int32_t>(file)));
}

// The creator; a receiver who may edit the message (MayEditMessage); for
// bulletin threads also the administrator.
void RequireChangeRight(HObject* message, bool isPrivate)
{
    const uint32_t me = RequireLoginUserID();
    if (message->GetProperty("UID")->GetDWord() == me)
        return;
    // The right to edit counts for private messages only and the administrator's for bulletin
    // threads only, so an administrator who is neither creator nor editing receiver of a private
    // message ends at the exception.
    if (isPrivate && MayEditMessage(message, me))
        return;
    if (!isPrivate && GetGeneralSystem()->IsAdmin())
        return;
    HTHROW(HServerException, kNoRight);
}

} // namespace

void CheckDraftSizes(const std::vector<HObject*>& entries)
{
    auto limitOf = GetMessageFollowHooks().hiddenFileSizeLimit;
    const int64_t limit = limitOf ? limitOf() : 0;
    // Without the hook, or with a limit of 0 or less, sizes are not checked at all. A file of
    // exactly the limit passes.
    if (limit <= 0)
        return;
    for (HObject* entry : entries)
        if (DraftFileSize(entry->GetID()) > limit)
            HTHROW(HQVException, kDraftTooLarge);
}

CabinetFileSource ParticipantFileAccess(HObject* message, uint32_t fullUser, const char* group)
{
    CabinetFileSource source;
    source.group = group ? group : "";
    // users and levels run in parallel, one level per user. A repeated user keeps the first
    // position and takes the newest level, so the order of the grants decides.
    auto grant = [&](uint32_t user, int level) {
        if (user == 0)
            return;
        auto found = std::find(source.users.begin(), source.users.end(), user);
        if (found != source.users.end()) {
            source.levels[static_cast<size_t>(found - source.users.begin())] = level;
            return;
        }
        source.users.push_back(user);
        source.levels.push_back(level);
    };
    grant(message->GetProperty("UID")->GetDWord(), kReadLevel);
    auto* receivers = InterfaceOf<HVector>(message->GetObject("UIDs"));
    for (int32_t i = 0; receivers && i < receivers->GetCount(); ++i)
        grant(receivers->GetAt(i)->GetDWord(), kReadLevel);
    // Granted last, so that it overrides a reading right. With creator 5, receivers 7 and 5 and
    // full user 7, users becomes {5, 7} and levels goes from {10, 10} to {10, 100}.
    grant(fullUser, kFullLevel);
    return source;
}

uint32_t KeepCabinetFile(const CabinetFileSource& source)
{
    auto add = GetMessageFollowHooks().addCabinetFile;
    return add ? add(source) : 0;
}

std::vector<HObject*> FindDraftEntries(const std::vector<uint32_t>& ids)
{
    std::vector<HObject*> entries;
    // The draft list is not fetched for an empty request, which returns an empty vector. An id of
    // 0 counts as not found, like an id missing from the list.
    HContainerList* drafts = ids.empty() ? nullptr : FindDraftFiles();
    for (uint32_t id : ids) {
        HObject* entry = drafts && id != 0 ? drafts->GetByID(id) : nullptr;
        if (!entry)
            HTHROW(HServerException, kNotFound);
        entries.push_back(entry);
    }
    return entries;
}

void KeepDraftFiles(HObject* owner, const std::vector<HObject*>& entries, CabinetFileSource source)
{
    for (HObject* entry : entries) {
        // source is this function's own copy, so path and file name change per draft while the
        // rights, group and folder stay the same for all of them.
        source.path = DraftFilePath(entry->GetID());
        source.fileName = entry->GetProperty("FileName")->GetString();
        const uint32_t kept = KeepCabinetFile(source);
        // A draft whose file the cabinet did not take stays usable.
        if (kept == 0)
            continue;
        AppendFileID(owner, kept);
        // Emptied only after the new id is in the list; the path and file name were read from the
        // entry before this.
        for (const char* name : {"FileName", "Size", "TimeStamp", "ExifOrientation"})
            entry->RemoveProperty(name);
    }
}

void AddMessageAttachments(HObject* message, const std::vector<uint32_t>& draftIDs,
                           const std::vector<FollowUpload>& uploads, const char* group, HObject* folder)
{
    CabinetFileSource source = ParticipantFileAccess(message, RequireLoginUserID(), group);
    source.folder = folder;
    // One upload is enough to pass over draftIDs: they are neither looked up nor emptied, and the
    // drafts stay available.
    if (!uploads.empty()) {
        for (const FollowUpload& upload : uploads) {
            source.path = upload.path;
            source.fileName = upload.fileName;
            AppendFileID(message, KeepCabinetFile(source));
        }
        return;
    }
    const std::vector<HObject*> entries = FindDraftEntries(draftIDs);
    CheckDraftSizes(entries);
    KeepDraftFiles(message, entries, source);
}

void RemoveNamedFiles(HObject* message, bool isPrivate, const std::vector<uint32_t>& deleteFiles,
                      const std::vector<uint32_t>& deleteFileIDs)
{
    // Comes before both lists are touched, so a refused user leaves the message unchanged.
    RequireChangeRight(message, isPrivate);
    if (auto* files = InterfaceOf<HCollection>(message->GetObject("Files"))) {
        // A folder is queued only when its entry was found and really left the collection, so an
        // id from the request alone never removes a folder.
        for (uint32_t id : deleteFiles)
            if (files->ContainsID(id) && files->RemoveByID(id))
                QueueAttachedFolderRemoval(AttachedFileApplication(isPrivate), id);
    }
    auto* fileIDs = InterfaceOf<HVector>(message->GetObject("FileIDs"));
    auto remove = GetMessageFollowHooks().removeHiddenCabinetFile;
    for (uint32_t id : deleteFileIDs) {
        // Wrapped as an integer, the same form in which AppendFileID stores the ids, so that
        // Contains and RemoveEqual compare like with like.
        const HValue value(HValue().SetInt(static_cast<int32_t>(id)));
        // Only the message's own files; a removed file leaves its list.
        if (!fileIDs || !fileIDs->Contains(value) || !remove)
            continue;
        // The id stays in the list when the hook reports that nothing was removed. The
        // administrator flag is passed for bulletin threads only.
        if (remove(id, !isPrivate && GetGeneralSystem()->IsAdmin()))
            fileIDs->RemoveEqual(value);
    }
}
