// Names, locks and titles of cabinet files (see HCabinetLogic.h). A file's
// name in its folder is its title, or its file name when it has none; names
// are unique per shared folder. A lock ("Editor") lasts until it is taken
// away; one whose user is gone counts as none.
#include <cstring>
#include <string>
#include <vector>

#include "QVObject/cabinet/CabinetClasses.h"
#include "QVObject/cabinet/HCabinetLogic.h"
#include "QVObject/common/LoginUserID.h"
#include "TXTools/process/HException.h"
#include "TXTools/strings/ZeroTerminatedText.h"
#include "objects/model/CreatorInfo.h"
#include "objects/model/HCollection.h"
#include "objects/shell/HGeneralSystem.h"
#include "objects/model/HIterator.h"
#include "objects/model/HTarget.h"
#include "objects/model/ObjectLookup.h"

namespace {

// Looks up cabinet files by shown name, keeps the "Editor" property that marks a file as locked,
// and changes titles. LockFile, UnlockFile and ModifyFileSubject load the file outside the trash
// and finish their checks before the first write, so a refusal leaves the file unchanged. Lock
// questions go through GetLockingEditor rather than the raw property.
constexpr int kNoName = 10302;
constexpr int kDuplicateName = 14901;
constexpr int kLocked = 14902;

std::string TextOf(HObject* object, const char* name)
{
    const char* text = object->GetProperty(name)->GetString();
    return text ? text : "";
}

std::string ShownName(HObject* file)
{
    const std::string subject = TextOf(file, "Subject");
    return subject.empty() ? TextOf(file, "FileName") : subject;
}

HObject* FolderFiles(HSharedFolder* folder)
{
    return folder ? folder->GetRelation("Files", RELATION_LIST, nullptr) : nullptr;
}

// The list's members as they are now: a file list's page walk may have
// loaded them before files were added.
std::vector<HObject*> Members(HObject* files)
{
    if (auto* fileList = dynamic_cast<HFileList*>(files))
        return fileList->CurrentMembers();
    std::vector<HObject*> members;
    auto* list = InterfaceOf<HCollection>(files);
    for (HIterator* it = list ? list->GetIterator() : nullptr; it && it->HasNext();)
        members.push_back(it->GetNext());
    return members;
}

}  // namespace

void HCabinetLogic::StampFileModifier(HTarget* file, const char* group)
{
    SetModifierInfo(file, group);
    file->SetProperty("ModifierMail", *RequireLoginUser()->GetProperty("Mail"));
}

// Compares names exactly, so "Plan" and "plan" can stand side by side, while a file titled "a.txt"
// collides with an untitled one whose file name is "a.txt". ignoredID leaves out the file being
// renamed, which would otherwise find itself.
HTarget* HCabinetLogic::FindFileByName(HObject* files, const char* name, uint32_t ignoredID)
{
    const std::string wanted = name ? name : "";
    for (HObject* member : Members(files)) {
        auto* file = InterfaceOf<HTarget>(member);
        if (file && file->GetID() != ignoredID && ShownName(file) == wanted)
            return file;
    }
    return nullptr;
}

// Applies the rule of ShownName to a name not yet stored: subject "" with file name "a.txt" checks
// "a.txt".
void HCabinetLogic::CheckDuplicateName(HObject* files, const char* subject, const char* fileName, uint32_t ignoredID)
{
    const char* name = subject && *subject ? subject : fileName;
    if (!name || !*name)
        HTHROW(HServerException, kNoName);
    if (FindFileByName(files, name, ignoredID))
        HTHROW(HQVException, kDuplicateName);
}

// Case does not matter, and a null entry is no version. The "Rename" entry that ModifyFileSubject
// writes does not count as one.
bool HCabinetLogic::IsVersionLog(HObject* entry)
{
    const std::string command = entry ? TextOf(entry, "Command") : "";
    for (const char* version : {"Create", "Update", "Rollback"}) {
        if (StrICmp(command.c_str(), version) == 0)
            return true;
    }
    return false;
}

int HCabinetLogic::IsLockEnabled()
{
    return GetRoot()->GetProperty("UseLock")->GetInt();
}

int HCabinetLogic::IsBackEnabled()
{
    return GetRoot()->GetProperty("UseBack")->GetInt();
}

// With "Editor" 7 and no user 7 in "Users" the answer is 0 although the property is still stored;
// LockFile then writes over it.
uint32_t HCabinetLogic::GetLockingEditor(HObject* file)
{
    const uint32_t editor = file->GetProperty("Editor")->GetDWord();
    auto* users = InterfaceOf<HCollection>(GetGeneralSystem()->GetObject("Users"));
    return editor != 0 && users && users->GetByID(editor) ? editor : 0;
}

int HCabinetLogic::LockFile(uint32_t fileID)
{
    const uint32_t userID = RequireLoginUserID();
    if (!IsLockEnabled())
        return 0;
    HTarget* file = GetFileOutsideTrash(fileID);
    CheckFileFullAccess(file);
    // A valid editor refuses the lock even when it is the acting user: locking twice throws.
    if (GetLockingEditor(file) != 0)
        HTHROW(HQVException, kLocked);
    file->SetProperty("Editor", userID);
    return 1;
}

int HCabinetLogic::UnlockFile(uint32_t fileID)
{
    const uint32_t userID = RequireLoginUserID();
    HTarget* file = GetFileOutsideTrash(fileID);
    // The lock's holder may remove it without full access; anyone else needs that right.
    if (GetLockingEditor(file) != userID)
        CheckFileFullAccess(file);
    file->RemoveProperty("Editor");
    return 1;
}

uint32_t HCabinetLogic::ModifyFileSubject(uint32_t fileID, const char* subject, const char* group)
{
    RequireLoginUser();
    HTarget* file = GetFileOutsideTrash(fileID);
    CheckFileFullAccess(file);
    HSharedFolder* folder = GetFileFolder(file);
    const bool hidden = IsHiddenFolder(folder);
    // Hidden files may share names. In a shared folder an empty subject is checked by the file
    // name that will then be shown, and saving an unchanged title passes because the file's own ID
    // is ignored.
    if (!hidden)
        CheckDuplicateName(FolderFiles(folder), subject, TextOf(file, "FileName").c_str(), file->GetID());
    file->SetProperty("Subject", subject ? subject : "");
    StampFileModifier(file, group);
    AddFileLog(file, "Rename", "", group);
    if (!hidden)
        NotifyFileChanged(file, false);
    return file->GetID();
}
