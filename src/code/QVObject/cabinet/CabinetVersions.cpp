// Adding cabinet files and changing them (see HCabinetLogic.h): new files
// from uploads, stored files and drafts, new versions with their older ones
// kept as back copies, rollbacks, title and folder changes. The bytes are
// named by object id below the file area's "Cabinet" folder: the current
// version by the file's id, a back copy by its version log entry's id.
// Every check runs before the first change, and the bytes move only through
// the request's queued file actions.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "QVObject/cabinet/CabinetClasses.h"
#include "QVObject/cabinet/CabinetHooks.h"
#include "QVObject/cabinet/HCabinetLogic.h"
#include "QVObject/common/LoginUserID.h"
#include "TXTools/files/FileOperations.h"
#include "TXTools/charset/HCharset.h"
#include "TXTools/process/HException.h"
#include "TXTools/strings/HStringArray.h"
#include "TXTools/strings/ZeroTerminatedText.h"
#include "objects/model/CreatorInfo.h"
#include "objects/shell/FileNameTypes.h"
#include "objects/model/HCollection.h"
#include "objects/model/HContainerList.h"
#include "objects/shell/HFileActions.h"
#include "objects/shell/HGeneralServer.h"
#include "objects/shell/HGeneralSystem.h"
#include "objects/model/HIterator.h"
#include "objects/model/HProperties.h"
#include "objects/model/HRelationList.h"
#include "objects/model/HTarget.h"
#include "objects/shell/HUploadedFile.h"
#include "objects/shell/ImageFiles.h"
#include "objects/model/ObjectLookup.h"
#include "objects/shell/StoredFilePaths.h"

namespace {

constexpr int kServerError = 101;
constexpr int kNotFound = 501;
constexpr int kBadInput = 10204;
constexpr int kDenied = 10103;
constexpr int kNoFile = 10302;
constexpr int kDuplicateName = 14901;
constexpr int kLocked = 14902;
constexpr int kNotLocked = 14903;
constexpr int kNoBackCopy = 14904;
constexpr int kTooManyFiles = 14926;
constexpr int64_t kMaxTextBytes = 10485760;

const char* TextOf(HObject* object, const char* name)
{
    const char* text = object->GetProperty(name)->GetString();
    return text ? text : "";
}

HObject* FolderFiles(HSharedFolder* folder)
{
    return GetRelationObject(folder, "Files", RELATION_LIST, "Folder", HFileList::kClassName);
}

void SetOrientation(HTarget* file, int orientation)
{
    if (orientation != 0)
        file->SetProperty("ExifOrientation", orientation);
    else
        file->RemoveProperty("ExifOrientation");
}

// -1 for a missing file and for anything that is not a regular file.
int64_t GetRegularFileSize(const char* path)
{
    struct stat status;
    if (stat(path, &status) != 0 || !S_ISREG(status.st_mode))
        return -1;
    return status.st_size;
}

HFileActions& Actions()
{
    return GetGeneralSystem()->GetFileActions();
}

HBasicString<> StoreFilePath(uint32_t id)
{
    HBasicString<> path;
    if (!MakeFilePath(path, "Cabinet", id, 0))
        HTHROW(HServerException, kServerError);
    return path;
}

void QueueStoreFileMove(uint32_t from, uint32_t to)
{
    Actions().QueueFileMove(StoreFilePath(from).GetText(), StoreFilePath(to).GetText(), false);
}

void QueueUploadSave(HUploadedFile* upload, uint32_t id)
{
    if (!Actions().QueueUploadSave(upload, StoreFilePath(id).GetText()))
        HTHROW(HServerException, kServerError);
}

void RemoveThumbnails(uint32_t fileID)
{
    if (auto* remove = GetCabinetHooks().removeThumbnails)
        remove(fileID);
}

// The version entries of the file's log, newest first.
std::vector<HTarget*> VersionsNewestFirst(HObject* file)
{
    std::vector<HTarget*> versions;
    auto* logs = InterfaceOf<HCollection>(file->GetObject("Logs"));
    for (HIterator* it = logs ? logs->GetIterator() : nullptr; it && it->HasNext();) {
        auto* entry = InterfaceOf<HTarget>(it->GetNext());
        if (entry && HCabinetLogic::IsVersionLog(entry))
            versions.insert(versions.begin(), entry);
    }
    return versions;
}

// The file with its folder, for a user with full control of the file.
struct Editable {
    HTarget* file;
    HSharedFolder* folder;
    bool hidden;
};

Editable EditableFile(uint32_t fileID)
{
    RequireLoginUser();
    HTarget* file = HCabinetLogic::GetFileOutsideTrash(fileID);
    HSharedFolder* folder = HCabinetLogic::GetFileFolder(file);
    if (!folder)
        HTHROW(HServerException, kNotFound);
    HCabinetLogic::CheckFileFullAccess(file);
    return {file, folder, HCabinetLogic::IsHiddenFolder(folder)};
}

// Moves the file with its total size; the caller checked the target.
void Relocate(HTarget* file, HSharedFolder* from, HSharedFolder* to)
{
    FolderFiles(to);
    if (!file->AddRelation("Folder", to, "Files", RELATION_LIST_LINK))
        HTHROW(HServerException, kServerError);
    const uint64_t size = HCabinetLogic::GetFileTotalSize(file);
    HCabinetLogic::AddFolderSize(from, size, true);
    HCabinetLogic::AddFolderSize(to, size, false);
}

const HProperty* Parameter(const HProperties& parameters, const std::string& name)
{
    return parameters.Find(name.c_str());
}

std::string ParameterText(const HProperties& parameters, const std::string& name)
{
    const HProperty* parameter = Parameter(parameters, name);
    const char* text = parameter ? parameter->GetValue().GetString() : nullptr;
    return text ? text : "";
}

struct DraftFile {
    uint32_t id;
    std::string subject;
    std::string data;
    int32_t backs;
    std::string fileName;
};

}  // namespace

HCabinetHooks& GetCabinetHooks()
{
    static HCabinetHooks hooks;
    return hooks;
}

void HCabinetLogic::CheckFileCount()
{
    if (GetFiles()->GetCount() >= GetGeneralServer()->GetFileCountLimit())
        HTHROW(HQVException, kTooManyFiles);
}

HTarget* HCabinetLogic::CreateFile(const char* subject, const char* description, const char* group, int32_t backs,
                                   const char* comment, const char* fileName, int64_t size, uint32_t folderID,
                                   int orientation)
{
    HObject* user = RequireLoginUser();
    HSharedFolder* folder = GetFolder(folderID);
    const bool hidden = IsHiddenFolder(folder);
    if (!hidden)
        CheckFolderFullAccess(folder);
    if (size < 0 || size > UINT32_MAX)
        HTHROW(HServerException, kNoFile);
    CheckFolderSizeLimit(folder, size);
    CheckFileCount();
    HObject* files = FolderFiles(folder);
    if (!hidden)
        CheckDuplicateName(files, subject, fileName, 0);

    auto* file = dynamic_cast<HTarget*>(CreateObjectByClassName(HTarget::kClassName, GetRoot()));
    if (!file || !GetFiles()->Add(file) || !file->AddRelation("Folder", folder, "Files", RELATION_LIST_LINK))
        HTHROW(HServerException, kServerError);
    file->SetProperty("Subject", subject ? subject : "");
    file->SetProperty("Data", description ? description : "");
    file->SetProperty("FileName", fileName ? fileName : "");
    file->SetProperty("Size", static_cast<uint32_t>(size));
    file->SetProperty("Backs", backs);
    SetOrientation(file, orientation);
    SetCreatorInfo(file, group);
    file->SetProperty("Mail", *user->GetProperty("Mail"));
    AddFileLog(file, "Create", comment, group);
    AddFolderSize(folder, static_cast<uint64_t>(size), false);
    if (!hidden)
        NotifyFileChanged(file, false);
    auto* sent = InterfaceOf<HCollection>(
        GetRelationObject(GetUserEntry(user->GetID()), "Sent", RELATION_LIST, "User", HRelationList::kClassName));
    if (!sent || !sent->Add(file))
        HTHROW(HServerException, kServerError);
    return file;
}

uint32_t HCabinetLogic::AddFileFromUpload(const char* subject, const char* description, const char* group,
                                          int32_t backs, const char* comment, HUploadedFile* upload, uint32_t folderID)
{
    RequireLoginUser();
    if (!upload || !*upload->GetTemporaryPath())
        HTHROW(HServerException, kNoFile);
    const int orientation = GetJpegExifOrientation(upload->GetTemporaryPath());
    HTarget* file = CreateFile(subject, description, group, backs, comment, upload->GetFileName(),
                               upload->GetSize(), folderID, orientation);
    QueueUploadSave(upload, file->GetID());
    return file->GetID();
}

uint32_t HCabinetLogic::AddFileFromStoredFile(const char* subject, const char* description, const char* group,
                                              int32_t backs, const char* comment, const char* application,
                                              uint32_t id1, uint32_t id2, const char* fileName, uint32_t folderID)
{
    RequireLoginUser();
    if (!application || !*application || id1 == 0)
        return 0;
    const int64_t size = GetStoredFileSize(application, id1, id2);
    if (size < 0)
        return 0;
    const int orientation = GetFileExifOrientation(application, id1, id2);
    HTarget* file = CreateFile(subject, description, group, backs, comment, fileName, size, folderID, orientation);
    if (!QueueStoredFileMove(Actions(), application, id1, id2, "Cabinet", file->GetID(), 0))
        HTHROW(HServerException, kServerError);
    return file->GetID();
}

uint32_t HCabinetLogic::AddFileCopy(const char* group, const char* sourcePath, const char* fileName, uint32_t folderID)
{
    RequireLoginUser();
    if (!sourcePath || !*sourcePath)
        return 0;
    const int64_t size = GetRegularFileSize(sourcePath);
    if (size < 0)
        return 0;
    HTarget* file = CreateFile("", "", group, 0, "", fileName, size, folderID, GetJpegExifOrientation(sourcePath));
    if (!Actions().QueueFileCopy(sourcePath, StoreFilePath(file->GetID()).GetText()))
        HTHROW(HServerException, kServerError);
    return file->GetID();
}

void HCabinetLogic::AddFilesFromDrafts(const HProperties& parameters, uint32_t folderID)
{
    const uint32_t userID = RequireLoginUserID();
    std::vector<uint32_t> ids;
    for (HProperties::Position position = parameters.GetHeadPosition(); position; position = position->pNext) {
        const HProperty* parameter = HProperties::ItemAt(position);
        if (StrICmp(parameter->GetName().GetText(), "File") == 0)
            ids.push_back(parameter->GetValue().GetDWord());
    }
    if (ids.empty())
        HTHROW(HServerException, kBadInput);
    const std::string group = ParameterText(parameters, "Group");
    HObject* personal = GetGeneralSystem()->GetObject("Personal");
    HObject* draft = personal ? personal->GetObject("Draft") : nullptr;
    HObject* files = draft ? draft->GetObject("Files") : nullptr;

    // Every draft is checked before the first file is made.
    std::vector<DraftFile> drafts;
    std::vector<std::string> names;
    for (uint32_t id : ids) {
        HObject* entry = GetItemByID(files, id, 0);
        const std::string prefix = ParameterText(parameters, "FILE_ID" + std::to_string(id));
        if (prefix.empty())
            HTHROW(HServerException, kServerError);
        DraftFile each{id, ParameterText(parameters, prefix + "Subject"), ParameterText(parameters, prefix + "Data"),
                       0, TextOf(entry, "FileName")};
        if (const HProperty* backs = Parameter(parameters, prefix + "Backs"))
            each.backs = backs->GetValue().GetInt();
        const std::string name = each.subject.empty() ? each.fileName : each.subject;
        for (const std::string& earlier : names) {
            if (earlier == name)
                HTHROW(HQVException, kDuplicateName);
        }
        names.push_back(name);
        drafts.push_back(each);
    }
    for (const DraftFile& each : drafts) {
        if (!AddFileFromStoredFile(each.subject.c_str(), each.data.c_str(), group.c_str(), each.backs, "", "Personal",
                                   userID, each.id, each.fileName.c_str(), folderID))
            HTHROW(HServerException, kNoFile);
    }
}

int HCabinetLogic::ModifyFile(uint32_t fileID, const char* subject, const char* description, const char* group,
                              int32_t backs, const char* comment, uint32_t folderID)
{
    const Editable edit = EditableFile(fileID);
    HTarget* file = edit.file;
    const bool renamed = std::strcmp(TextOf(file, "Subject"), subject ? subject : "") != 0;
    // Id 0 names the root folder: a move only when that is another folder.
    HSharedFolder* target = GetFolder(folderID);
    const bool moves = target != edit.folder;
    if (moves)
        CheckFolderFullAccess(target);
    if (moves || !edit.hidden)
        CheckDuplicateName(FolderFiles(target), subject, TextOf(file, "FileName"), fileID);

    file->SetProperty("Subject", subject ? subject : "");
    file->SetProperty("Data", description ? description : "");
    StampFileModifier(file, group);
    if (IsBackEnabled())
        file->SetProperty("Backs", backs);
    if (moves) {
        ForgetNotifiedFile(file);
        file->RemoveObject("Access");
        Relocate(file, edit.folder, target);
    }
    if (renamed)
        AddFileLog(file, "Rename", comment, group);
    else if (comment && *comment)
        AddFileLog(file, "Text", comment, group);
    if (!IsHiddenFolder(target))
        NotifyFileChanged(file, false);
    return 1;
}

int HCabinetLogic::MoveFile(uint32_t fileID, uint32_t folderID, bool skipCheck)
{
    HTarget* file = HCabinetLogic::GetFileOutsideTrash(fileID);
    HSharedFolder* from = GetFileFolder(file);
    if (!from)
        HTHROW(HServerException, kNotFound);
    HSharedFolder* target = GetFolder(folderID);
    if (!skipCheck) {
        CheckFileFullAccess(file);
        CheckFolderFullAccess(target);
    }
    if (!IsHiddenFolder(target))
        CheckDuplicateName(FolderFiles(target), TextOf(file, "Subject"), TextOf(file, "FileName"), fileID);
    if (target != from)
        Relocate(file, from, target);
    return 1;
}

int HCabinetLogic::UploadNewVersion(uint32_t fileID, const char* group, const char* comment, HUploadedFile* upload)
{
    const Editable edit = EditableFile(fileID);
    HTarget* file = edit.file;
    if (!upload || !*upload->GetTemporaryPath() || upload->GetSize() < 0)
        HTHROW(HServerException, kNoFile);
    const uint32_t userID = RequireLoginUserID();
    if (IsLockEnabled() && !edit.hidden) {
        const uint32_t editor = GetLockingEditor(file);
        if (editor == 0)
            HTHROW(HQVException, kNotLocked);
        if (editor != userID)
            HTHROW(HQVException, kLocked);
    }
    if (!*TextOf(file, "Subject") && !edit.hidden)
        CheckDuplicateName(FolderFiles(edit.folder), "", upload->GetFileName(), fileID);
    const uint32_t newSize = static_cast<uint32_t>(upload->GetSize());
    CheckFolderSizeLimit(edit.folder, newSize);

    const uint32_t oldSize = file->GetProperty("Size")->GetDWord();
    file->RemoveProperty("Editor");
    file->SetProperty("FileName", upload->GetFileName());
    file->SetProperty("Size", newSize);
    SetOrientation(file, GetJpegExifOrientation(upload->GetTemporaryPath()));
    StampFileModifier(file, group);

    const int32_t keep = IsBackEnabled() ? std::max(file->GetProperty("Backs")->GetInt(), 0) : 0;
    if (IsBackEnabled()) {
        const std::vector<HTarget*> versions = VersionsNewestFirst(file);
        int32_t kept = 0;
        for (size_t i = 0; i < versions.size(); ++i) {
            HTarget* entry = versions[i];
            if (i == 0) {
                if (keep > 0) {
                    entry->SetProperty("Back", 1);
                    QueueStoreFileMove(fileID, entry->GetID());
                }
                continue;
            }
            if (entry->GetProperty("RID")->GetInt() != 0)
                continue;
            if (entry->GetProperty("Back")->GetInt() == 0)
                break;
            // Copies beyond "Backs" go, so a lowered "Backs" takes effect now.
            if (++kept >= keep) {
                QueueStoreFileRemoval(entry->GetID());
                entry->RemoveProperty("Back");
                AddFolderSize(edit.folder, entry->GetProperty("Size")->GetDWord(), true);
            }
        }
    }
    if (keep == 0) {
        AddFolderSize(edit.folder, oldSize, true);
        QueueStoreFileRemoval(fileID);
    }
    QueueUploadSave(upload, fileID);
    RemoveThumbnails(fileID);
    AddFileLog(file, "Update", comment, group);
    AddFolderSize(edit.folder, newSize, false);
    if (!edit.hidden)
        NotifyFileChanged(file, false);
    return 1;
}

int HCabinetLogic::RollbackFile(uint32_t fileID, uint32_t entryID, const char* group)
{
    const Editable edit = EditableFile(fileID);
    HTarget* file = edit.file;
    const uint32_t userID = RequireLoginUserID();
    const uint32_t editor = GetLockingEditor(file);
    if (IsLockEnabled() && !edit.hidden && editor != 0 && editor != userID)
        HTHROW(HQVException, kLocked);
    auto* logs = InterfaceOf<HCollection>(file->GetObject("Logs"));
    auto* chosen = InterfaceOf<HTarget>(logs ? logs->GetByID(entryID) : nullptr);
    if (!chosen)
        HTHROW(HServerException, kNotFound);
    if (chosen->GetProperty("Back")->GetInt() == 0)
        HTHROW(HQVException, kNoBackCopy);
    const std::vector<HTarget*> versions = VersionsNewestFirst(file);
    if (versions.empty())
        HTHROW(HServerException, kNotFound);

    file->RemoveProperty("Editor");
    HTarget* current = versions.front();
    current->SetProperty("Back", 1);
    QueueStoreFileMove(fileID, current->GetID());
    StampFileModifier(file, group);
    for (const char* name : {"FileName", "Size", "ExifOrientation"}) {
        if (chosen->GetProperty(name)->IsEmpty())
            file->RemoveProperty(name);
        else
            file->SetProperty(name, *chosen->GetProperty(name));
    }
    chosen->RemoveProperty("Back");
    QueueStoreFileMove(chosen->GetID(), fileID);
    RemoveThumbnails(fileID);
    const HValue chosenGroup = *chosen->GetProperty("Group");
    HTarget* entry = AddFileLog(file, "Rollback", "", chosenGroup.GetString());
    entry->SetProperty("BTime", *chosen->GetProperty("TimeStamp"));
    entry->SetProperty("BID", chosen->GetID());
    chosen->SetProperty("RTime", *entry->GetProperty("TimeStamp"));
    chosen->SetProperty("RID", entry->GetID());
    if (!edit.hidden)
        NotifyFileChanged(file, false);
    return 1;
}

bool HCabinetLogic::GetTextContent(const char* folder, uint32_t id, const char* fileName, int64_t size,
                                   HBasicString<>& text)
{
    RequireLoginUser();
    if (folder && StrICmp(folder, "Cabinet") == 0) {
        if (!IsFileContentReadable(GetFile(id)))
            HTHROW(HServerException, kDenied);
    } else
        RequireAdministratorID();
    HBasicString<> extension;
    HBasicString<> mainType;
    HBasicString<> subType;
    auto* lookup = GetCabinetHooks().getMimeType;
    if (!fileName || !*fileName || !GetFileExtension(fileName, extension) || !lookup ||
        !lookup(extension.GetText(), mainType, subType))
        return false;
    if (StrICmp(mainType.GetText(), "text") != 0 || StrICmp(subType.GetText(), "plain") != 0)
        return false;
    HStringArray parts;
    AppendStoredFileParts(parts, folder, id, 0);
    const int64_t stored = GetFileSizeByParts(parts);
    if (size < 0 || size > kMaxTextBytes || stored < 0 || stored > kMaxTextBytes)
        return false;
    HBasicString<> path;
    std::string bytes;
    if (!MakeFilePathFromParts(path, parts) || !ReadFileBytes(path.GetText(), bytes))
        return false;
    DecodeAutoDetect(text, bytes.data(), static_cast<int>(bytes.size()));
    return true;
}
