// The applications' files in the cabinet's hidden folders: messages and
// their follows in "Message", bulletin threads in "Forum" (one folder per
// box), mail drafts in the user's "Personal" folder. Every file keeps the
// cabinet's rights: its owner at 100, the readers its application names at
// 10, nobody else (the hidden root names nobody).
#include "QV/program/CabinetFileHooks.h"

#include <functional>
#include <string>
#include <vector>

#include "QV/server/HMultiPart.h"
#include "QVObject/cabinet/CabinetClasses.h"
#include "QVObject/cabinet/HCabinetLogic.h"
#include "QVObject/common/IdVectors.h"
#include "QVObject/common/LoginUserID.h"
#include "QVObject/common/RequestArguments.h"
#include "QVObject/mail/HMailCabinetHooks.h"
#include "QVObject/message/BulletinBoxes.h"
#include "QVObject/message/BulletinThreads.h"
#include "QVObject/message/MessageAttachments.h"
#include "QVObject/message/MessageFollowHooks.h"
#include "QVObject/message/MessageHooks.h"
#include "QVObject/message/MessageLookups.h"
#include "QVObject/message/MessageSetWalk.h"
#include "TXTools/process/HException.h"
#include "TXTools/values/HValue.h"
#include "TXTools/strings/ZeroTerminatedText.h"
#include "objects/access/AccessArguments.h"
#include "objects/model/HProperties.h"
#include "objects/model/HRecord.h"
#include "objects/model/HTarget.h"
#include "objects/model/HVector.h"
#include "objects/model/ObjectLookup.h"

namespace {

// Levels are stored per user in a file's rights, and the comparisons below rely on the larger
// number being the stronger right.
constexpr int kReadLevel = 10;
constexpr int kFullLevel = 100;
constexpr int kNoLevel = 0;
constexpr const char* kMessageFolder = "Message";
constexpr const char* kForumFolder = "Forum";
constexpr const char* kPersonalFolder = "Personal";

// --- Rights.

void SetLevel(HProperties& rights, uint32_t userID, int level)
{
    // An entry is named by the user id in decimal, so user 12 has the entry "12". An existing
    // entry is overwritten rather than joined by a second one, which makes the last call for a
    // user the one that counts.
    const std::string name = std::to_string(userID);
    HProperty* entry = rights.Find(name.c_str());
    if (!entry) {
        entry = rights.AddNew();
        entry->SetName(name.c_str());
    }
    entry->GetValue().SetInt(level);
}

// The file's own rights; none (not the "All" 100 of an object without
// rights) when it has not been given any yet.
void CopyOwnRights(HObject* file, HProperties& rights)
{
    if (file->GetObject("Access"))
        CopyAccessToArgs(file, nullptr, rights);
}

// Looks only at the user's own entry. A user without one counts as level 0, the same as one who
// was closed out by CloseFile.
int LevelOf(const HProperties& rights, uint32_t userID)
{
    const HProperty* entry = rights.Find(std::to_string(userID).c_str());
    return entry ? entry->GetValue().GetInt() : kNoLevel;
}

// The hidden file of that id; null for a file of a shared folder, in the
// trash or unknown: the applications change only their own files.
HTarget* HiddenFile(uint32_t fileID)
{
    if (fileID == 0 || !HCabinetLogic::IsFileInHiddenFolder(fileID) || HCabinetLogic::IsFileRemoved(fileID))
        return nullptr;
    return HCabinetLogic::FindFile(fileID);
}

std::string FileNameOf(HObject* file)
{
    const char* name = file ? file->GetProperty("FileName")->GetString() : nullptr;
    return name ? name : "";
}

// The cabinet files an object of a message lists: "FileIDs", and the single
// upload "FileID" of a follow.
std::vector<uint32_t> CabinetFilesOf(HObject* object)
{
    // With "FileIDs" 5 and 6 and a "FileID" of 9 the result is 5, 6, 9. A "FileID" of 0 means no
    // single upload and is left out.
    std::vector<uint32_t> ids = GetVectorIds(object->GetObject("FileIDs"));
    if (const uint32_t single = object->GetProperty("FileID")->GetDWord())
        ids.push_back(single);
    return ids;
}

// Calls visit for the message's own files first and then for those of its follows, passing the
// object that lists the file so that the caller can tell the two apart. Ids that HiddenFile does
// not accept are passed over silently, so a file of a shared folder keeps its rights.
void VisitMessageFiles(HObject* message, const std::function<void(HObject* owner, HTarget* file)>& visit)
{
    auto visitOwner = [&](HObject* owner) {
        for (uint32_t id : CabinetFilesOf(owner))
            if (HTarget* file = HiddenFile(id))
                visit(owner, file);
    };
    visitOwner(message);
    WalkMessageSet(message->GetObject("Follows"), false, [&](HObject* follow) {
        visitOwner(follow);
        return true;
    });
}

void GrantMessageFileAccess(HObject* message, const uint32_t* ids, int32_t count)
{
    VisitMessageFiles(message, [&](HObject*, HTarget* file) {
        HProperties rights;
        // The existing rights are the starting point, so users who are not in ids keep their
        // levels when the set is written back.
        CopyOwnRights(file, rights);
        const uint32_t owner = file->GetProperty("UID")->GetDWord();
        // Levels are only raised here, never lowered. With owner 3 at 100 and the ids 3, 8 and 0,
        // user 3 is left alone, 8 gets 10 and 0 is skipped. An owner whose level had been set to 0
        // gets 100 back, not the reader's 10.
        for (int32_t i = 0; i < count; ++i)
            if (ids[i] != 0 && LevelOf(rights, ids[i]) < kFullLevel)
                SetLevel(rights, ids[i], ids[i] == owner ? kFullLevel : kReadLevel);
        HCabinetLogic::SetHiddenFileAccess(file, rights);
    });
}

void CloseFile(HTarget* file, const uint32_t* ids, int32_t count)
{
    HProperties rights;
    CopyOwnRights(file, rights);
    // The users get an explicit 0 instead of losing their entry. The file's owner is no exception:
    // if his id is in the list, he is closed out as well.
    for (int32_t i = 0; i < count; ++i)
        SetLevel(rights, ids[i], kNoLevel);
    HCabinetLogic::SetHiddenFileAccess(file, rights);
}

// Takes the rights of the given users away from all hidden files of the message and its follows,
// and notes the file names in snapshot on the way, so that the names remain available there
// without access to the files. A list or record missing from the snapshot only means that the
// names are not noted; the files are closed all the same.
void RevokeMessageFileAccess(HObject* message, HObject* snapshot, const uint32_t* ids, int32_t count)
{
    auto* numbers = InterfaceOf<HVector>(GetIdList(snapshot, "FileIDs"));
    auto* names = InterfaceOf<HRecord>(GetChildObject(snapshot, "FileNames", IFACE_RECORD, "Record"));
    auto* followNames = InterfaceOf<HRecord>(GetChildObject(snapshot, "FollowFileNames", IFACE_RECORD, "Record"));
    // Numbering continues after the entries the snapshot already has: with two in the list, the
    // message's next file becomes number 3. It is this running number, not the cabinet's file id,
    // that is added to the list and used as the key of the name.
    int32_t number = numbers ? numbers->GetCount() : 0;
    VisitMessageFiles(message, [&](HObject* owner, HTarget* file) {
        if (owner == message && numbers && names) {
            numbers->Add(IdValue(static_cast<uint32_t>(++number)));
            names->SetValue(static_cast<uint32_t>(number), HValue().SetString(FileNameOf(file).c_str()));
        } else if (owner != message && followNames && !followNames->HasValue(owner->GetID())) {
            // Keyed by the follow's id, so there is room for one name per follow; the test above
            // keeps the first one and ignores the names of further files.
            followNames->SetValue(owner->GetID(), HValue().SetString(FileNameOf(file).c_str()));
        }
        CloseFile(file, ids, count);
    });
}

void SetHiddenFileReaders(uint32_t fileID, const std::vector<uint32_t>& users, const std::vector<int>& levels)
{
    HTarget* file = HiddenFile(fileID);
    if (!file)
        return;
    // Starts from empty rights, unlike GrantMessageFileAccess: the set written names just the
    // users passed in. Users and levels are paired by position up to the shorter list, and for a
    // user listed twice the later level wins.
    HProperties rights;
    for (size_t i = 0; i < users.size() && i < levels.size(); ++i)
        if (users[i] != 0)
            SetLevel(rights, users[i], levels[i]);
    HCabinetLogic::SetHiddenFileAccess(file, rights);
}

// --- Hidden folders.

uint32_t MessageFolderID()
{
    return HCabinetLogic::GetOrCreateHiddenFolder(kMessageFolder, 0)->GetID();
}

HObject* FindBoxFolder(HObject* box)
{
    // Only looks the folder up and gives null when the box has none yet; BoxFolder is the one that
    // creates it.
    return box ? HCabinetLogic::FindHiddenFolder(kForumFolder, box->GetID()) : nullptr;
}

// A new box folder lets everybody who sees the box read its files.
HSharedFolder* BoxFolder(HObject* box)
{
    // An existing folder is returned untouched, so the box's rights are mirrored from here only
    // once, when the folder is made.
    if (HSharedFolder* folder = HCabinetLogic::FindHiddenFolder(kForumFolder, box->GetID()))
        return folder;
    HSharedFolder* folder = HCabinetLogic::GetOrCreateHiddenFolder(kForumFolder, box->GetID());
    MirrorAccessOnFileFolder(box);
    // Must follow the mirroring: access worked out before it would not reflect the rights just
    // written.
    HSharedFolder::ForgetResolvedAccess();
    return folder;
}

uint32_t MessageHiddenFolder(const char* application, uint32_t key, HObject* box)
{
    try {
        // The application name is compared without regard to case. "forum" with key 12 and box 12
        // gives that box's folder; a missing box or one with another id gives 0, and so does
        // "Message" with a key other than 0. Both folders are created if they do not exist yet.
        if (StrICmp(application, kForumFolder) == 0)
            return box && box->GetID() == key ? BoxFolder(box)->GetID() : 0;
        return StrICmp(application, kMessageFolder) == 0 && key == 0 ? MessageFolderID() : 0;
    } catch (const HException&) {
        // Callers of this hook see 0 for a folder that could not be had, not an HException.
        return 0;
    }
}


// --- Files of messages and threads.

uint32_t CopyDraftFile(uint32_t folderID, const char* group, uint32_t userID, uint32_t draftID,
                       const char* fileName)
{
    return HCabinetLogic::AddFileFromStoredFile("", "", group, 0, "", kPersonalFolder, userID, draftID, fileName,
                                                folderID);
}

uint32_t StoreUpload(uint32_t folderID, const char* group, int32_t index)
{
    HMultiPart& uploads = GetMultiPart();
    // Uploads are counted from 0, so index 2 takes the third one. An index past the end or below 0
    // matches nothing and gives 0.
    int32_t at = 0;
    for (auto position = uploads.GetHeadPosition(); position; position = position->pNext, ++at)
        if (at == index)
            return HCabinetLogic::AddFileFromUpload("", "", group, 0, "", HMultiPart::ItemAt(position), folderID);
    return 0;
}

void SetFileAccess(uint32_t fileID, const uint32_t* readers, int32_t count, uint32_t ownerID)
{
    std::vector<uint32_t> users(readers, readers + count);
    std::vector<int> levels(users.size(), kReadLevel);
    // The owner is added last on purpose, because SetHiddenFileReaders lets the later entry win.
    // With readers 4 and 7 and owner 7, user 4 gets 10 and user 7 ends at 100; in the opposite
    // order the owner would drop to 10.
    users.push_back(ownerID);
    levels.push_back(kFullLevel);
    SetHiddenFileReaders(fileID, users, levels);
}

std::string CabinetFileName(uint32_t fileID)
{
    // Uses FindFile rather than HiddenFile, so the lookup is not limited to the hidden folders. An
    // unknown id gives an empty text.
    return FileNameOf(HCabinetLogic::FindFile(fileID));
}

// The owning object's removal was allowed by its application; its hidden
// files go with it, whoever added them. Files of shared folders stay.
bool RemoveHiddenFile(uint32_t fileID, bool)
{
    // This test is what keeps files of shared folders and files already in the trash from being
    // removed; false is returned for them.
    if (!HiddenFile(fileID))
        return false;
    return HCabinetLogic::RemoveFile(fileID, "", true, false) != 0;
}

uint32_t AddCabinetFile(const CabinetFileSource& source)
{
    // A source without a folder goes to the common message folder, which is created if need be.
    const uint32_t folderID = source.folder ? source.folder->GetID() : MessageFolderID();
    const uint32_t fileID =
        HCabinetLogic::AddFileCopy(source.group.c_str(), source.path.c_str(), source.fileName.c_str(), folderID);
    // Rights are set only on a file that was really added; a copy that failed returns 0 to the
    // caller.
    if (fileID != 0)
        SetHiddenFileReaders(fileID, source.users, source.levels);
    return fileID;
}

int64_t HiddenFileSizeLimit()
{
    return HCabinetLogic::GetFileSizeLimit(true);
}

// The thread's creator and the editing user hold the thread's files.
void AttachThreadFiles(HObject* thread, HObject* box, const HProperties& args)
{
    const std::vector<HObject*> drafts = FindDraftEntries(ArgumentIDs(args, "File"));
    if (!drafts.empty()) {
        // Checked before BoxFolder, so drafts that are refused for their size do not leave a new
        // folder behind.
        CheckDraftSizes(drafts);
        CabinetFileSource source;
        source.folder = BoxFolder(box);
        const char* group = ArgumentValue(args, "Group").GetString();
        source.group = group ? group : "";
        const uint32_t me = RequireLoginUserID();
        const uint32_t creator = thread->GetProperty("UID")->GetDWord();
        source.users = {me};
        source.levels = {kFullLevel};
        // The creator is added only if he is someone else, so an author editing his own thread is
        // listed once. Both get 100.
        if (creator != 0 && creator != me) {
            source.users.push_back(creator);
            source.levels.push_back(kFullLevel);
        }
        KeepDraftFiles(thread, drafts, source);
    }
    // Runs for an edit without new files too, and only after the new files were kept: if the size
    // check throws, no old file has been removed.
    RemoveNamedFiles(thread, false, ArgumentIDs(args, "DeleteFiles"), ArgumentIDs(args, "DeleteFileIDs"));
}

void MoveFileToBox(uint32_t fileID, HObject* box, bool skipCheck)
{
    if (!HiddenFile(fileID))
        return;
    HSharedFolder* folder = BoxFolder(box);
    // The check is on the target box's folder, which BoxFolder has already created by then if it
    // was missing. With skipCheck the caller answers for the right to move the file there.
    if (!skipCheck)
        HCabinetLogic::CheckFolderFullAccess(folder);
    HCabinetLogic::MoveFile(fileID, folder->GetID(), true);
}

// --- Files of mail drafts.

uint32_t AddMailFile(uint32_t folderID, const char* group, const char* sourcePath, const char* fileName)
{
    return HCabinetLogic::AddFileCopy(group, sourcePath, fileName, folderID);
}

void RemoveMailFile(uint32_t fileID)
{
    // Going through RemoveHiddenFile keeps its test for hidden files, so a draft that refers to a
    // file of a shared folder does not delete it. The outcome is not reported.
    RemoveHiddenFile(fileID, false);
}

bool IsFileInFolder(uint32_t fileID, uint32_t folderID)
{
    // An unknown file, or one without a folder, counts as not being in the folder.
    HTarget* file = HCabinetLogic::FindFile(fileID);
    HSharedFolder* folder = file ? HCabinetLogic::GetFileFolder(file) : nullptr;
    return folder && folder->GetID() == folderID;
}

int64_t FileSize(uint32_t fileID)
{
    HTarget* file = HCabinetLogic::FindFile(fileID);
    // An unknown file counts as size 0, so the result alone does not tell it from an empty file.
    return file ? file->GetProperty("Size")->GetDWord() : 0;
}

int64_t FolderFileSizeLimit(uint32_t folderID)
{
    return HCabinetLogic::GetFolderFileSizeLimit(folderID);
}

bool IsFileReadDenied(uint32_t fileID)
{
    HTarget* file = HCabinetLogic::FindFile(fileID);
    // An unknown file counts as denied, so callers need no separate test for its existence.
    return !file || !HCabinetLogic::IsFileReadable(file);
}

} // namespace

uint32_t PersonalCabinetFolder(uint32_t userID, bool create)
{
    // User 0 gets no folder, whatever create says. The result 0 stands for all cases without a
    // folder: no user, none there while create is false, or a creation that failed.
    if (userID == 0)
        return 0;
    if (HSharedFolder* folder = HCabinetLogic::FindHiddenFolder(kPersonalFolder, userID))
        return folder->GetID();
    if (!create)
        return 0;
    try {
        HSharedFolder* folder = HCabinetLogic::GetOrCreateHiddenFolder(kPersonalFolder, userID);
        HProperties rights;
        // The rights are set only on a folder made here, with the user as the sole entry; an
        // existing folder is returned above with the rights it has.
        SetLevel(rights, userID, kFullLevel);
        HCabinetLogic::SetHiddenFolderAccess(folder, rights);
        return folder->GetID();
    } catch (const HException&) {
        return 0;
    }
}

void InstallCabinetFileHooks()
{
    // The hook sets are changed in place through references, so entries not named here keep what
    // they had.
    MessageHooks& message = GetMessageHooks();
    message.grantFileAccess = &GrantMessageFileAccess;
    message.revokeFileAccess = &RevokeMessageFileAccess;
    message.getCabinetFileName = &CabinetFileName;
    message.getHiddenFolder = &MessageHiddenFolder;
    message.copyDraftFile = &CopyDraftFile;
    message.storeUpload = &StoreUpload;
    message.setFileAccess = &SetFileAccess;

    MessageFollowHooks& follow = GetMessageFollowHooks();
    follow.removeHiddenCabinetFile = &RemoveHiddenFile;
    follow.addCabinetFile = &AddCabinetFile;
    follow.hiddenFileSizeLimit = &HiddenFileSizeLimit;

    GetBulletinHooks().findBoxFileFolder = &FindBoxFolder;
    BulletinThreadHooks& thread = GetBulletinThreadHooks();
    thread.attachFiles = &AttachThreadFiles;
    thread.moveFileToBox = &MoveFileToBox;

    HMailCabinetHooks& mail = GetMailCabinetHooks();
    // PersonalCabinetFolder is bound directly, so mail callers decide through create whether
    // looking for the folder may also make it.
    mail.getHiddenFolder = &PersonalCabinetFolder;
    mail.addFile = &AddMailFile;
    mail.removeFile = &RemoveMailFile;
    mail.isFileInFolder = &IsFileInFolder;
    mail.isFileRemoved = &HCabinetLogic::IsFileRemoved;
    mail.getFileSize = &FileSize;
    mail.getFileSizeLimit = &FolderFileSizeLimit;
    mail.getFileName = &CabinetFileName;
    mail.isFileReadDenied = &IsFileReadDenied;
}
