// Folders, subscriptions, limits and tree checks of the command object "File".
// Every method needs a signed-in user (the cabinet logic refuses a guest with
// 10102); reads of a folder need its read right (10103), changes the rights
// the cabinet logic asks for. What touches the whole cabinet (forced
// subscriptions, emptying a folder, the tree check and its repair) is the
// administrator's, and what changes rights, limits or deletes shared data
// needs the session's posted form as well.
#include "QV/command/HFileCommand.h"

#include <cstdint>
#include <string>

#include "QV/server/HCGIArgs.h"
#include "QVObject/cabinet/CabinetClasses.h"
#include "QVObject/cabinet/HCabinetLogic.h"
#include "QVObject/common/FormPost.h"
#include "QVObject/common/LoginUserID.h"
#include "TXTools/process/HException.h"
#include "TXTools/strings/TextChecks.h"
#include "objects/model/HMap.h"
#include "objects/model/HTarget.h"
#include "objects/model/ObjectLookup.h"
#include "objects/shell/HGeneralSystem.h"

namespace {

constexpr int kMissingArgument = 301;
constexpr int kBadInput = 10204;
constexpr int kGroupFolderGone = 14907;
constexpr int kPathLoops = 14923;
constexpr int kRootAccessWithoutAll = 14925;

// With "GID" set and "FID" 0 the group's folder, which must still be
// available: a deleted group's empty folder is not made again.
void CheckGroupFolder(uint32_t groupID, uint32_t folderID)
{
    if (groupID != 0 && folderID == 0 && !HCabinetLogic::IsAvailableGroupFolder(groupID))
        HTHROW(HQVException, kGroupFolderGone);
}

// The folder the request's "GID" and "FID" select: "FID" when not 0, else
// the group's folder, else the root folder.
uint32_t SelectedFolderID()
{
    const uint32_t groupID = RequestParameterID("GID");
    const uint32_t folderID = RequestParameterID("FID");
    CheckGroupFolder(groupID, folderID);
    return HCabinetLogic::ResolveFolderID(groupID, folderID);
}

// The group id of a text "G<digits>"; false for anything else.
bool ParseGroupID(const std::string& text, uint32_t& groupID)
{
    if (text.size() < 2 || text.size() > 11 || text[0] != 'G' || !IsDigits(text.c_str() + 1))
        return false;
    const uint64_t value = std::stoull(text.substr(1));
    if (value > INT32_MAX)
        return false;
    groupID = static_cast<uint32_t>(value);
    return true;
}

// The new parent of ModifyFolder's "PID": 0 keeps the parent, "G<id>" is
// that group's folder, any other value a folder id (0 the root folder).
uint32_t RequestedParentID()
{
    const HValue& parent = RequestParameter("PID");
    const char* text = parent.GetString();
    if (parent.IsEmpty() || !text || !*text)
        return 0;
    uint32_t groupID = 0;
    if (ParseGroupID(text, groupID)) {
        CheckGroupFolder(groupID, 0);
        return HCabinetLogic::GetGroupFolder(groupID)->GetID();
    }
    // Any other text is no folder: read as 0 it would move the folder to
    // the root.
    if (parent.GetTag() != HValue::kInteger && !IsDigits(text))
        HTHROW(HServerException, kBadInput);
    return HCabinetLogic::GetFolder(parent.GetDWord())->GetID();
}

// The group's folder when the cabinet has one; a question makes none.
HSharedFolder* FindGroupFolder(uint32_t groupID)
{
    auto* groups = InterfaceOf<HMap>(HCabinetLogic::GetRoot()->GetRelation("Groups", RELATION_MAP, nullptr));
    HValue key;
    key.SetInt(static_cast<int32_t>(groupID));
    return dynamic_cast<HSharedFolder*>(groups ? groups->Lookup(key) : nullptr);
}

// A number, or a text of decimal digits, as a page passes an id: anything
// else would read as 0, the root folder.
bool IsNumberArgument(HArgs& args, int index)
{
    const HValue& value = CommandArg(args, index);
    return value.GetTag() == HValue::kInteger || (value.GetTag() == HValue::kString && IsDigits(value.GetString()));
}

// The folder of a script argument, when it is one of the cabinet's.
HSharedFolder* FolderArgument(HArgs& args, int index)
{
    return dynamic_cast<HSharedFolder*>(CommandArgStoredObject(args, index));
}

// The tree check's outcome in the system settings: -1 for a broken tree,
// else the time of the request that found it sound or repaired it.
void RecordHierarchyCheck(bool broken)
{
    HGeneralSystem* system = GetGeneralSystem();
    HObject* config = system->GetObject("Config");
    if (!config)
        HTHROW(HServerException, 501);
    HValue value;
    if (broken)
        value.SetInt(-1);
    else
        value.SetTimeStamp(system->GetRequestTime());
    config->SetProperty("CheckHierarchy", value);
}

void SetAnswerParameter(const HBasicString<>& name, bool value)
{
    if (name.IsEmpty())
        return;
    GetRequestArgs().FindOrAdd(name.GetText())->GetValue().SetInt(value ? 1 : 0);
}

}  // namespace

const HValue* HFileCommand::AddFolder(HArgs&)
{
    RequireLoginUser();
    const uint32_t parentID = SelectedFolderID();
    const std::string name = RequestParameterText("Name");
    const std::string memo = RequestParameterText("Memo");
    return CommandInt(static_cast<int32_t>(HCabinetLogic::CreateFolder(name.c_str(), memo.c_str(), parentID, false)));
}

const HValue* HFileCommand::ModifyFolder(HArgs&)
{
    RequireLoginUser();
    const uint32_t parentID = RequestedParentID();
    const std::string name = RequestParameterText("Name");
    const std::string memo = RequestParameterText("Memo");
    HCabinetLogic::ModifyFolder(RequestParameterID("FID"), name.c_str(), memo.c_str(), parentID);
    return CommandNull();
}

const HValue* HFileCommand::ModifyFolderMemo(HArgs&)
{
    RequireLoginUser();
    const uint32_t folderID = SelectedFolderID();
    HCabinetLogic::ModifyFolderMemo(folderID, RequestParameterText("Memo").c_str());
    return CommandNull();
}

const HValue* HFileCommand::DeleteFolder(HArgs&)
{
    HCabinetLogic::DeleteFolder(RequestParameterID("FID"));
    return CommandNull();
}

const HValue* HFileCommand::GetFolder(HArgs&)
{
    RequireLoginUser();
    const uint32_t folderID = RequestParameterID("FID");
    const uint32_t groupID = RequestParameterID("GID");
    HSharedFolder* folder = nullptr;
    if (folderID != 0) {
        folder = dynamic_cast<HSharedFolder*>(HCabinetLogic::GetFoldersSet()->GetByID(folderID));
    } else if (groupID != 0) {
        folder = FindGroupFolder(groupID);
    } else {
        folder = HCabinetLogic::GetRootFolder();
    }
    if (!folder)
        return CommandObject(nullptr);
    HCabinetLogic::CheckFolderReadAccess(folder);
    return CommandObject(folder);
}

const HValue* HFileCommand::GetHiddenFolder(HArgs& args)
{
    RequireLoginUser();
    HSharedFolder* folder =
        HCabinetLogic::FindHiddenFolder(CommandArgText(args, 0).GetText(), CommandArgID(args, 1));
    if (!folder)
        return CommandObject(nullptr);
    HCabinetLogic::CheckFolderReadAccess(folder);
    return CommandObject(folder);
}

const HValue* HFileCommand::ConvertGroupID(HArgs& args)
{
    const HBasicString<> text = CommandArgText(args, 0);
    uint32_t groupID = 0;
    if (!ParseGroupID(text.GetText() ? text.GetText() : "", groupID))
        return CommandNull();
    return CommandInt(static_cast<int32_t>(groupID));
}

const HValue* HFileCommand::IsAvailableGroupFolder(HArgs& args)
{
    RequireLoginUser();
    return CommandTruth(HCabinetLogic::IsAvailableGroupFolder(CommandArgID(args, 0)));
}

const HValue* HFileCommand::GetFormattedFolderTotalSize(HArgs& args)
{
    RequireLoginUser();
    const uint32_t folderID = CommandArgID(args, 0);
    HCabinetLogic::CheckFolderReadAccess(HCabinetLogic::GetFolder(folderID));
    return CommandText(HCabinetLogic::GetFormattedFolderSize(folderID, CommandArgInt(args, 1) != 0));
}

const HValue* HFileCommand::GetFormattedTrushTotalSize(HArgs&)
{
    RequireLoginUser();
    return CommandText(HCabinetLogic::GetFormattedTrashSize());
}

// A recount of every folder's totals is the whole cabinet's: the
// administrator's.
const HValue* HFileCommand::NormalizeTotalSizeAll(HArgs&)
{
    RequireAdministratorID();
    HCabinetLogic::NormalizeTotalSizeAll();
    return CommandTrue();
}

const HValue* HFileCommand::IsTotalSizeNormalized(HArgs& args)
{
    RequireLoginUser();
    const uint32_t groupID = CommandArgID(args, 0);
    const uint32_t folderID = CommandArgID(args, 1);
    HSharedFolder* folder = folderID == 0 && groupID != 0 ? FindGroupFolder(groupID)
                                                          : HCabinetLogic::ResolveFolder(0, folderID);
    if (!folder)
        return CommandFalse();
    HCabinetLogic::CheckFolderReadAccess(folder);
    return CommandBoolean(HCabinetLogic::IsTotalSizeNormalized(folder));
}

const HValue* HFileCommand::SetViewOption(HArgs&)
{
    RequireLoginUser();
    const uint32_t groupID = RequestParameterID("GID");
    const uint32_t folderID = RequestParameterID("fCID");
    if (groupID != 0 && folderID == 0 && !HCabinetLogic::IsAvailableGroupFolder(groupID))
        return CommandNull();
    const uint32_t viewedID = HCabinetLogic::ResolveFolderID(groupID, folderID);
    HCabinetLogic::SetViewOption(viewedID, RequestParameterText("View").c_str(),
                                 RequestParameterText("IconSize").c_str());
    return CommandTrue();
}

const HValue* HFileCommand::SubscribeFolder(HArgs&)
{
    RequireLoginUser();
    HCabinetLogic::SubscribeFolder(SelectedFolderID(), true, RequestParameterInt("Sub") != 0);
    return CommandNull();
}

const HValue* HFileCommand::UnsubscribeFolder(HArgs&)
{
    RequireLoginUser();
    HCabinetLogic::SubscribeFolder(SelectedFolderID(), false, RequestParameterInt("Sub") != 0);
    return CommandNull();
}

// Who must follow a folder is the administrator's decision, which a page
// of another site must not make for him.
const HValue* HFileCommand::AdminSubscribeFolder(HArgs& args)
{
    if (!IsNumberArgument(args, 0) || !IsNumberArgument(args, 1))
        return CommandNull();
    RequireAdministratorPost();
    const uint32_t groupID = CommandArgID(args, 0);
    const uint32_t folderID = CommandArgID(args, 1);
    CheckGroupFolder(groupID, folderID);
    HCabinetLogic::AdminSubscribeFolder(groupID, folderID, GetRequestArgs());
    return CommandNull();
}

// Whether somebody follows a folder is told only to who may read it.
const HValue* HFileCommand::IsSubscribedFolder(HArgs& args)
{
    RequireLoginUser();
    HSharedFolder* folder = FolderArgument(args, 0);
    if (!folder)
        return CommandNull();
    HCabinetLogic::CheckFolderReadAccess(folder);
    return CommandBoolean(HCabinetLogic::IsSubscribedFolder(folder, CommandArgID(args, 1)));
}

const HValue* HFileCommand::IsForceSubscribedFolder(HArgs& args)
{
    RequireLoginUser();
    HSharedFolder* folder = FolderArgument(args, 0);
    if (!folder)
        return CommandNull();
    HCabinetLogic::CheckFolderReadAccess(folder);
    return CommandBoolean(HCabinetLogic::IsForceSubscribed(folder, CommandArgID(args, 1)));
}

const HValue* HFileCommand::SetFolderAccess(HArgs&)
{
    RequireLoginUser();
    const uint32_t folderID = SelectedFolderID();
    if (folderID == HCabinetLogic::GetRootFolder()->GetID() && !GetRequestArgs().Find("All"))
        throw kRootAccessWithoutAll;
    HCabinetLogic::SetFolderAccess(folderID, GetRequestArgs());
    return CommandNull();
}

const HValue* HFileCommand::SetFileLimit(HArgs&)
{
    HCabinetLogic::SetFileLimit(GetRequestArgs());
    return CommandNull();
}

const HValue* HFileCommand::SetAttachFileLimit(HArgs&)
{
    HCabinetLogic::SetAttachFileLimit(GetRequestArgs());
    return CommandNull();
}

const HValue* HFileCommand::ModifyFolderName(HArgs&)
{
    RequireLoginUser();
    const std::string name = RequestParameterText("Name");
    return CommandInt(HCabinetLogic::ModifyFolderName(RequestParameterID("fCID"), name.c_str()));
}

const HValue* HFileCommand::DeleteAll(HArgs& args)
{
    RequireAdministratorPost();
    if (args.GetCount() < 3)
        HTHROW(HServerException, kMissingArgument);
    if (!IsNumberArgument(args, 0) || !IsNumberArgument(args, 1))
        return CommandNull();
    const bool remains =
        HCabinetLogic::DeleteAllFiles(CommandArgID(args, 0), CommandArgInt(args, 1) != 0, true) != 0;
    SetAnswerParameter(CommandArgText(args, 2), remains);
    return CommandBoolean(remains);
}

const HValue* HFileCommand::CheckHierarchy(HArgs&)
{
    RequireAdministratorID();
    const bool broken = HCabinetLogic::CheckHierarchy() != 0;
    RecordHierarchyCheck(broken);
    return CommandTruth(broken);
}

const HValue* HFileCommand::CheckHierarchyToRoot(HArgs& args)
{
    RequireLoginUser();
    if (HCabinetLogic::CheckHierarchyToRoot(HCabinetLogic::GetFolder(CommandArgID(args, 0))))
        HTHROW(HQVException, kPathLoops);
    return CommandNull();
}

const HValue* HFileCommand::RepairHierarchy(HArgs& args)
{
    RequireAdministratorPost();
    if (args.GetCount() < 1)
        HTHROW(HServerException, kMissingArgument);
    if (!IsNumberArgument(args, 0))
        return CommandNull();
    HCabinetLogic::RepairHierarchy(CommandArgID(args, 0));
    RecordHierarchyCheck(false);
    return CommandTrue();
}
