// The rights of folders and files as their managers set them, and the acting
// user's own view settings and read times (see HCabinetLogic.h).
#include "QVObject/cabinet/CabinetClasses.h"
#include "QVObject/cabinet/HCabinetLogic.h"
#include "QVObject/common/FormPost.h"
#include "QVObject/common/LoginUserID.h"
#include "QVObject/myfolder/FolderTree.h"
#include "TXTools/process/HException.h"
#include "objects/access/AccessArguments.h"
#include "objects/shell/HGeneralSystem.h"
#include "objects/model/HMap.h"
#include "objects/model/HRecord.h"
#include "objects/model/HTarget.h"
#include "objects/model/HValueItem.h"
#include "objects/model/ObjectLookup.h"

namespace {

constexpr int kServerError = 101;
constexpr int kDenied = 10103;
constexpr int32_t kReadMarkSeconds = 2678400;
// Below the hidden root: the application folder, the keyed folder and
// anything an application makes below that.
constexpr int kHiddenLevels = 8;

// Hidden folders and files hold the rights their application gave them,
// which say who may use the object, not who decides about it: there a
// rights change through the pages is for the owner (the user whose
// "Personal" folder holds it, or who added the file) and the
// administrator, who holds no rights there; never for the hidden root.
// HServerException 10102 for a guest, 10103 for anybody else.
void RequireHiddenRightsOwner(HSharedFolder* folder, uint32_t fileOwnerID)
{
    const uint32_t userID = RequireLoginUserID();
    if (folder == HCabinetLogic::GetHiddenRoot())
        HTHROW(HServerException, kDenied);
    if (GetGeneralSystem()->IsAdmin() || (fileOwnerID != 0 && fileOwnerID == userID))
        return;
    HSharedFolder* personal = HCabinetLogic::FindHiddenFolder("Personal", userID);
    for (int level = 0; personal && folder && level < kHiddenLevels; ++level) {
        if (folder == personal)
            return;
        folder = dynamic_cast<HSharedFolder*>(ParentFolder(folder));
    }
    HTHROW(HServerException, kDenied);
}

bool IsRecentStamp(const HValue* value, int32_t now)
{
    return value->GetTag() == HValue::kTimeStamp && value->GetTimeStamp() >= now - kReadMarkSeconds &&
           value->GetTimeStamp() <= now;
}

}  // namespace

int HCabinetLogic::SetFolderAccess(uint32_t folderID, const HProperties& parameters)
{
    HSharedFolder* folder = GetFolder(folderID);
    const bool hidden = IsHiddenFolder(folder);
    if (hidden)
        RequireHiddenRightsOwner(folder, 0);
    if (!hidden || !GetGeneralSystem()->IsAdmin())
        CheckFolderFullAccess(folder);
    RequireFormPost();
    SetAccessFromArgs(folder, nullptr, parameters);
    HSharedFolder::ForgetResolvedAccess();
    return 1;
}

int HCabinetLogic::SetFileAccess(uint32_t fileID, const HProperties& parameters)
{
    HTarget* file = GetFileOutsideTrash(fileID);
    const bool hidden = IsHiddenFolder(GetFileFolder(file));
    if (hidden)
        RequireHiddenRightsOwner(GetFileFolder(file), file->GetProperty("UID")->GetDWord());
    if (!hidden || !GetGeneralSystem()->IsAdmin())
        CheckFileFullAccess(file);
    RequireFormPost();
    SetAccessFromArgs(file, nullptr, parameters);
    return 1;
}

void HCabinetLogic::SetViewOption(uint32_t folderID, const char* view, const char* iconSize)
{
    HTarget* config = GetPersonalConfig();
    HMap* folders = InterfaceOf<HMap>(GetChildObject(config, "Folders", IFACE_MAP, "DWordMap"));
    HValue key;
    key.SetInt(static_cast<int32_t>(folderID));
    if (!folders->Lookup(key)) {
        HObject* entry = CreateObjectByClassName(HTarget::kClassName, config);
        if (!folders->Add(key, entry))
            HTHROW(HServerException, kServerError);
    }
    HObject* entry = folders->Lookup(key);
    if (!entry)
        HTHROW(HServerException, kServerError);
    if (view && *view)
        entry->SetProperty("View", view);
    if (iconSize && *iconSize)
        entry->SetProperty("IconSize", iconSize);
}

// The record keeps its keys in the order they were set, so the first is the
// oldest read and the trim stops at the first recent one.
void HCabinetLogic::UpdateAccessTime(uint32_t fileID)
{
    HTarget* config = GetPersonalConfig();
    auto* read = InterfaceOf<HRecord>(GetChildObject(config, "Read", IFACE_RECORD, "Record"));
    const int32_t now = GetGeneralSystem()->GetRequestTime();
    read->RemoveValue(fileID);
    while (!read->IsValueListEmpty()) {
        const HRecord::ValueList& values = read->GetValueList();
        const uint32_t oldest = HRecord::ValueList::ItemAt(values.GetHeadPosition())->GetNumber();
        if (IsRecentStamp(read->GetValue(oldest), now))
            break;
        read->RemoveValue(oldest);
    }
    read->SetValue(fileID, HValue().SetTimeStamp(now));
}

int HCabinetLogic::CompareDWord(uint32_t a, uint32_t b)
{
    return a < b ? -1 : (a > b ? 1 : 0);
}
