// Form folders, forms, items, routes and managers of the command object
// "WorkFlow". The definitions change only for a workflow manager (or the
// administrator) from a posted form with the session's key, and the
// managers only for the administrator so: checked here before the logic
// runs, whatever the page that calls it checked.
#include "QV/command/HWorkFlowCommand.h"

#include <string>
#include <vector>

#include "QV/server/HCGIArgs.h"
#include "QV/system/root/HQVErrorList.h"
#include "QV/system/root/HQVSystem.h"
#include "QVObject/common/FormPost.h"
#include "QVObject/workflow/WorkFlowAccess.h"
#include "QVObject/workflow/WorkFlowDefinitions.h"
#include "QVObject/workflow/WorkFlowFormExport.h"
#include "QVObject/workflow/WorkFlowFormImport.h"
#include "QVObject/workflow/WorkFlowFormItems.h"
#include "QVObject/workflow/WorkFlowManagers.h"
#include "QVObject/workflow/WorkFlowRouteTemplates.h"
#include "TXTools/process/HException.h"
#include "objects/model/HTarget.h"
#include "objects/shell/StoredFilePaths.h"

namespace {

constexpr auto ID = RequestParameterID;
constexpr auto Int = RequestParameterInt;
constexpr auto Text = RequestParameterText;
constexpr auto IDs = RequestParameterIDs;

constexpr int kNotFound = 501;
constexpr int kMissingValue = 10204;
constexpr int kNoFile = 10302;
constexpr int kNotManager = 16308;
constexpr int kNotFolderManager = 16330;

// Who may change the definitions: a workflow manager, from the posted form.
void RequireDefinitionChange()
{
    RequireWorkFlowLogin();
    RequireWorkFlowManager();
    RequireWorkFlowFormPost();
}

// The request parameter must be present and not empty (10204).
std::string RequiredText(const char* name)
{
    std::string text = Text(name);
    if (text.empty())
        HTHROW(HServerException, kMissingValue);
    return text;
}

bool IsIntegerArg(HArgs& args, int index)
{
    return CommandArg(args, index).GetTag() == HValue::kInteger;
}

// Arguments 0 to count-1 are all given and integer-typed.
bool IntegerArgs(HArgs& args, int count)
{
    if (args.GetCount() < count)
        return false;
    for (int i = 0; i < count; ++i)
        if (!IsIntegerArg(args, i))
            return false;
    return true;
}

// The step page's rule and default handlers; 10204 when "Type" names none.
struct StepDefaults {
    int32_t parallelType = 0;
    std::vector<int32_t> userIDs;
    int32_t force = 0;
};

StepDefaults ParseStepDefaults()
{
    StepDefaults defaults;
    if (!ParseDefaultUsers(GetRequestArgs(), defaults.parallelType, defaults.userIDs, defaults.force))
        HTHROW(HServerException, kMissingValue);
    return defaults;
}

// "TitleIDSel": a position in the root's step names, given and not empty.
int32_t RequiredNameIndex()
{
    if (RequestParameter("TitleIDSel").IsEmpty() || Text("TitleIDSel").empty())
        HTHROW(HServerException, kMissingValue);
    return Int("TitleIDSel");
}

// Each rejected row of an import on the page's error list.
void ReportRejectedRows(const std::vector<HCsvRowFailure>& failures)
{
    auto* errors = static_cast<HQVErrorList*>(GetQVSystem()->GetObject("Errors"));
    for (const HCsvRowFailure& failure : failures)
        errors->AddEntry(failure.row, failure.code, failure.label.c_str());
}

} // namespace

const HValue* HWorkFlowCommand::FolderAdd(HArgs&)
{
    RequireDefinitionChange();
    const std::string name = RequiredText("Name");
    return CommandInt(static_cast<int32_t>(AddFolder(name.c_str(), IDs("FID"), IDs("Managers"))));
}

const HValue* HWorkFlowCommand::FolderModify(HArgs&)
{
    RequireDefinitionChange();
    const std::string name = RequiredText("Name");
    ModifyFolder(ID("ID"), name.c_str(), IDs("FID"), IDs("Managers"));
    return CommandNull();
}

const HValue* HWorkFlowCommand::FolderDelete(HArgs&)
{
    RequireDefinitionChange();
    DeleteFolder(ID("ID"));
    return CommandNull();
}

const HValue* HWorkFlowCommand::FormAdd(HArgs&)
{
    RequireDefinitionChange();
    const std::string name = RequiredText("Name");
    return CommandInt(static_cast<int32_t>(AddForm(name.c_str(), ID("Folder"), Text("Explain").c_str())));
}

const HValue* HWorkFlowCommand::FormCopy(HArgs&)
{
    RequireDefinitionChange();
    const std::string name = RequiredText("Name");
    return CommandInt(
        static_cast<int32_t>(CopyForm(ID("ID"), name.c_str(), ID("Folder"), Text("Explain").c_str())));
}

const HValue* HWorkFlowCommand::FormInfo(HArgs&)
{
    RequireDefinitionChange();
    const std::string name = RequiredText("Name");
    ModifyForm(ID("ID"), name.c_str(), ID("Folder"), Text("Explain").c_str());
    return CommandNull();
}

const HValue* HWorkFlowCommand::FormMemo(HArgs&)
{
    RequireDefinitionChange();
    SetFormDetail(ID("ID"), Text("Detail").c_str());
    return CommandNull();
}

const HValue* HWorkFlowCommand::FormDelete(HArgs& args)
{
    RequireDefinitionChange();
    if (!IsIntegerArg(args, 0))
        return CommandInt(0);
    return CommandInt(DeleteForm(CommandArgID(args, 0)));
}

const HValue* HWorkFlowCommand::FormSubject(HArgs&)
{
    RequireDefinitionChange();
    SetFormSubject(ID("ID"), Text("Default").c_str(), Text("Comment").c_str(), RequestParameter("Necessary"));
    return CommandNull();
}

const HValue* HWorkFlowCommand::FormOrder(HArgs& args)
{
    RequireDefinitionChange();
    if (!IntegerArgs(args, 3))
        return CommandFalse();
    return CommandBoolean(MoveForm(CommandArgInt(args, 0) == 1, CommandArgID(args, 2), CommandArgID(args, 1)));
}

const HValue* HWorkFlowCommand::ItemAdd(HArgs&)
{
    RequireDefinitionChange();
    return CommandInt(static_cast<int32_t>(AddItem(ID("ID"), Text("Type").c_str(), GetRequestArgs())));
}

const HValue* HWorkFlowCommand::ItemModify(HArgs&)
{
    RequireDefinitionChange();
    ModifyItem(ID("ID"), ID("IID"), Text("Type").c_str(), GetRequestArgs());
    return CommandNull();
}

const HValue* HWorkFlowCommand::ItemCopy(HArgs&)
{
    RequireDefinitionChange();
    HObject* first = CopyItems(ID("ID"), Text("Suffix").c_str(), GetRequestArgs());
    return first ? CommandInt(static_cast<int32_t>(first->GetID())) : CommandNull();
}

const HValue* HWorkFlowCommand::ItemMove(HArgs&)
{
    RequireDefinitionChange();
    if (!Text("Up").empty())
        MoveItems(true, ID("ID"), GetRequestArgs());
    else if (!Text("Down").empty())
        MoveItems(false, ID("ID"), GetRequestArgs());
    return CommandNull();
}

const HValue* HWorkFlowCommand::TitleDelete(HArgs&)
{
    RequireDefinitionChange();
    return CommandInt(static_cast<int32_t>(DeleteTitle(ID("ID"), ID("TID"))));
}

const HValue* HWorkFlowCommand::Authorize(HArgs& args)
{
    if (!::IsManager())
        HTHROW(HWorkFlowException, kNotManager);
    if (args.GetCount() == 1) {
        const uint32_t folderID = CommandArgID(args, 0);
        if (!CommandArgIsEmpty(args, 0) && folderID != 0 && !::IsFolderManager(folderID))
            HTHROW(HWorkFlowException, kNotFolderManager);
    }
    return CommandNull();
}

const HValue* HWorkFlowCommand::IsManager(HArgs&)
{
    return CommandTruth(::IsManager());
}

const HValue* HWorkFlowCommand::IsFolderManager(HArgs& args)
{
    if (args.GetCount() < 1)
        HTHROW(HServerException, kNotFound);
    const uint32_t folderID = CommandArgID(args, 0);
    if (CommandArgIsEmpty(args, 0) || folderID == 0)
        return CommandTrue();
    return CommandTruth(::IsFolderManager(folderID));
}

const HValue* HWorkFlowCommand::SetManager(HArgs&)
{
    RequireAdministratorPost();
    SetManagers(Int("Authorize"), IDs("Managers"));
    return CommandNull();
}

const HValue* HWorkFlowCommand::SetFolderManagerAll(HArgs&)
{
    RequireAdministratorPost();
    UpdateManagers();
    return CommandNull();
}

const HValue* HWorkFlowCommand::ModifyManager(HArgs&)
{
    RequireAdministratorPost();
    ::ModifyManager(ID("UID"), Int("Manager") != 0, IDs("FID"));
    return CommandNull();
}

const HValue* HWorkFlowCommand::FormExportVer(HArgs&)
{
    return CommandText(::FormExportVer());
}

const HValue* HWorkFlowCommand::FormExportItemsLabel(HArgs&)
{
    return CommandText(::FormExportItemsLabel());
}

const HValue* HWorkFlowCommand::FormExportParallelType(HArgs& args)
{
    if (args.GetCount() < 2)
        HTHROW(HServerException, kNotFound);
    return CommandInt(::FormExportParallelType(CommandArgInt(args, 0) == 1, CommandArgInt(args, 1)));
}

const HValue* HWorkFlowCommand::ImportFormCSV(HArgs&)
{
    RequireDefinitionChange();
    HQVSystem& system = *GetQVSystem();
    // A file uploaded earlier in this request is put in place first.
    system.GetFileActions().RunFileActions();
    HBasicString<> path;
    if (!AppendFilePathName(path, "WorkFlow") || !AppendFilePathName(path, "WorkFlow"))
        HTHROW(HServerException, kNoFile);
    std::vector<HCsvRowFailure> failures;
    HTarget* form = nullptr;
    try {
        form = ImportWorkFlowForm(path.GetText(), Text("fencoding").c_str(), failures);
    } catch (...) {
        ReportRejectedRows(failures);
        throw;
    }
    if (!form)
        HTHROW(HServerException, kNotFound);
    system.GetFileActions().QueueFileRemove(path.GetText());
    return CommandInt(static_cast<int32_t>(form->GetID()));
}

const HValue* HWorkFlowCommand::TitleAdd(HArgs& args)
{
    RequireDefinitionChange();
    if (args.GetCount() < 1 || RequestParameter("ID").IsEmpty() || Text("ID").empty())
        HTHROW(HServerException, kNotFound);
    const int32_t nameIndex = RequiredNameIndex();
    RequiredText("Type");
    const StepDefaults defaults = ParseStepDefaults();
    const uint32_t stepID = AddTitle(ID("ID"), CommandArgText(args, 0).GetText(), nameIndex, defaults.parallelType,
                                     defaults.userIDs, defaults.force);
    return stepID != 0 ? CommandInt(static_cast<int32_t>(stepID)) : CommandNull();
}

const HValue* HWorkFlowCommand::TitleModify(HArgs&)
{
    RequireDefinitionChange();
    RequiredText("TitleName");
    const StepDefaults defaults = ParseStepDefaults();
    ModifyTitle(ID("ID"), ID("TID"), Int("TitleIDSel"), defaults.parallelType, defaults.userIDs, defaults.force);
    return CommandNull();
}

const HValue* HWorkFlowCommand::IsDecisionTitle(HArgs& args)
{
    RequireWorkFlowLogin();
    if (!IntegerArgs(args, 2))
        return CommandFalse();
    return CommandBoolean(::IsDecisionTitle(CommandArgID(args, 0), CommandArgID(args, 1)));
}

const HValue* HWorkFlowCommand::ChangeTitleOrder(HArgs& args)
{
    RequireDefinitionChange();
    if (!IntegerArgs(args, 3))
        return CommandFalse();
    return CommandBoolean(MoveTitle(CommandArgInt(args, 0) == 1, CommandArgID(args, 1), CommandArgID(args, 2)));
}

const HValue* HWorkFlowCommand::ManageChangeRouteOrder(HArgs&)
{
    RequireDefinitionChange();
    ReorderTitles(IDs("TID1"), ID("DecisionID"), IDs("TID2"), ID("ID"));
    return CommandNull();
}

const HValue* HWorkFlowCommand::GetTitleDefUsers(HArgs& args)
{
    RequireWorkFlowLogin();
    if (!IntegerArgs(args, 4))
        return CommandFalse();
    const std::string names = ::GetTitleDefUsers(CommandArgID(args, 0), CommandArgID(args, 1),
                                                 CommandArgInt(args, 2) != 0, CommandArgInt(args, 3) != 0);
    return CommandText(names.c_str());
}
