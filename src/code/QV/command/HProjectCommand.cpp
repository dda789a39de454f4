// The command object "Project" (see HProjectCommand.h): the method table,
// and the methods on projects, themes, tasks, items, links, milestones,
// access and the CSV import.
#include "QV/command/HProjectCommand.h"

#include <string>
#include <vector>

#include "QV/command/ProjectCommandValues.h"
#include "QV/server/HCGIArgs.h"
#include "QV/server/HFileItem.h"
#include "QVObject/common/CsvRowImport.h"
#include "QVObject/project/ProjectAccess.h"
#include "QVObject/project/ProjectChanges.h"
#include "QVObject/project/ProjectCsvImport.h"
#include "QVObject/project/ProjectEntry.h"
#include "QVObject/project/ProjectItems.h"
#include "QVObject/project/ProjectLogo.h"
#include "QVObject/project/ProjectMarks.h"
#include "QVObject/project/ProjectProgress.h"
#include "QVObject/project/ProjectTree.h"
#include "script/ScriptNames.h"

using namespace ProjectCommandValues;

namespace {

// The id of the project the request names.
uint32_t Pid()
{
    return RequestParameter("PID").GetDWord();
}

int32_t IntParameter(const char* name)
{
    return RequestParameter(name).GetInt();
}

} // namespace

HProjectCommand::HProjectCommand() = default;
HProjectCommand::~HProjectCommand() = default;

const HValue* HProjectCommand::Call(const char* method, HArgs& args)
{
    static const HCommandMethod<HProjectCommand> table[] = {
        {"CanModifyTaskState", 0, &HProjectCommand::CanModifyTaskState},
        {"Update", 0, &HProjectCommand::Update},
        {"Entry", 0, &HProjectCommand::Entry},
        {"Modify", 0, &HProjectCommand::Modify},
        {"Delete", 0, &HProjectCommand::Delete},
        {"Finish", 0, &HProjectCommand::Finish},
        {"Resume", 0, &HProjectCommand::Resume},
        {"ModifyManager", 0, &HProjectCommand::ModifyManager},
        {"EntryTheme", 0, &HProjectCommand::EntryTheme},
        {"ModifyTheme", 0, &HProjectCommand::ModifyTheme},
        {"DeleteTheme", 0, &HProjectCommand::DeleteTheme},
        {"EntryTask", 0, &HProjectCommand::EntryTask},
        {"ModifyTask", 0, &HProjectCommand::ModifyTask},
        {"DeleteTask", 0, &HProjectCommand::DeleteTask},
        {"StartTask", 0, &HProjectCommand::StartTask},
        {"FinishTask", 0, &HProjectCommand::FinishTask},
        {"SetTaskStatus", 0, &HProjectCommand::SetTaskStatus},
        {"AddItem", 0, &HProjectCommand::AddItem},
        {"ModifyItem", 0, &HProjectCommand::ModifyItem},
        {"DeleteItem", 0, &HProjectCommand::DeleteItem},
        {"AddComment", 0, &HProjectCommand::AddComment},
        {"DeleteComment", 0, &HProjectCommand::DeleteComment},
        {"AddDocument", 0, &HProjectCommand::AddDocument},
        {"ModifyDocument", 0, &HProjectCommand::ModifyDocument},
        {"DeleteDocument", 0, &HProjectCommand::DeleteDocument},
        {"SetDocumentNotify", 0, &HProjectCommand::SetDocumentNotify},
        {"LockDocument", 0, &HProjectCommand::LockDocument},
        {"ReleaseDocument", 0, &HProjectCommand::ReleaseDocument},
        {"ClearDraft", 0, &HProjectCommand::ClearDraft},
        {"SetDraft", 0, &HProjectCommand::SetDraft},
        {"CopyDraft", 0, &HProjectCommand::CopyDraft},
        {"InitDraft", 0, &HProjectCommand::InitDraft},
        {"AddLink", 0, &HProjectCommand::AddLink},
        {"ModifyLink", 0, &HProjectCommand::ModifyLink},
        {"DeleteLink", 0, &HProjectCommand::DeleteLink},
        {"AddMilestone", 0, &HProjectCommand::AddMilestone},
        {"ModifyMilestone", 0, &HProjectCommand::ModifyMilestone},
        {"DeleteMilestone", 0, &HProjectCommand::DeleteMilestone},
        {"SetLogo", 0, &HProjectCommand::SetLogo},
        {"SetMessage", 0, &HProjectCommand::SetMessage},
        {"SetUserMemo", 0, &HProjectCommand::SetUserMemo},
        {"LimitPath", 0, &HProjectCommand::LimitPath},
        {"GetPathSelect", 3, &HProjectCommand::GetPathSelect},
        {"SetPersonalView", 0, &HProjectCommand::SetPersonalView},
        {"Read", 0, &HProjectCommand::Read},
        {"IsAccessRead", 0, &HProjectCommand::IsAccessRead},
        {"IsAccessModify", 0, &HProjectCommand::IsAccessModify},
        {"IsAccessManage", 0, &HProjectCommand::IsAccessManage},
        {"ImportCSV", 0, &HProjectCommand::ImportCSV},
        {"AdjustDate", 0, &HProjectCommand::AdjustDate},
        {"CreateSearch", 0, &HProjectCommand::CreateSearch},
        {"DestroySearch", 1, &HProjectCommand::DestroySearch},
        {"GetPathString", 1, &HProjectCommand::GetPathString},
        {"GetParentProject", 1, &HProjectCommand::GetParentProject},
        {"GetDocNotifyString", 1, &HProjectCommand::GetDocNotifyString},
        {"GetTaskMembersString", 1, &HProjectCommand::GetTaskMembersString},
        {"GetProjectSearch", 0, &HProjectCommand::GetProjectSearch},
        {"PushObject", 1, &HProjectCommand::PushObject},
        {"PopObject", 0, &HProjectCommand::PopObject},
        {"DeleteAll", 0, &HProjectCommand::DeleteAll},
        {"IsModifiedContents", 2, &HProjectCommand::IsModifiedContents},
        {"SortItems", 2, &HProjectCommand::SortItems},
        {"EnumItems", 5, &HProjectCommand::EnumItems},
        {"ChangeMemberOrder", 2, &HProjectCommand::ChangeMemberOrder},
        {"SimpleReply", 0, &HProjectCommand::SimpleReply},
    };
    return DispatchCommand(*this, table, method, args);
}

const HValue* HProjectCommand::CanModifyTaskState(HArgs& args)
{
    if (args.GetCount() < 2)
        return CommandFalse();
    return CommandBoolean(HProjectLogic::CanModifyTaskState(CommandArgID(args, 0), CommandArgID(args, 1)));
}

const HValue* HProjectCommand::Update(HArgs&)
{
    HProjectLogic::Touch(Pid());
    return CommandNull();
}

const HValue* HProjectCommand::Entry(HArgs&)
{
    const uint32_t pid = HProjectLogic::EntryProject(GetRequestArgs(), PageDate("SetDate"), PageDate("EndDate"),
                                                     FirstUpload());
    return CommandInt(static_cast<int32_t>(pid));
}

const HValue* HProjectCommand::Modify(HArgs&)
{
    HFileItem* upload = RequestParameter("File").IsEmpty() ? nullptr : FirstUpload();
    HProjectLogic::ModifyProject(Pid(), GetRequestArgs(), PageDate("SetDate"), PageDate("EndDate"), upload);
    return CommandNull();
}

const HValue* HProjectCommand::Delete(HArgs&)
{
    HProjectLogic::DeleteProject(Pid());
    return CommandNull();
}

const HValue* HProjectCommand::Finish(HArgs&)
{
    HProjectLogic::Finish(Pid());
    return CommandNull();
}

const HValue* HProjectCommand::Resume(HArgs&)
{
    HProjectLogic::Resume(Pid());
    return CommandNull();
}

const HValue* HProjectCommand::ModifyManager(HArgs& args)
{
    if (args.GetCount() >= 2)
        HProjectLogic::ModifyManager(CommandArgID(args, 0), CommandArgID(args, 1));
    return CommandNull();
}

const HValue* HProjectCommand::EntryTheme(HArgs&)
{
    const uint32_t id =
        HProjectLogic::EntryTheme(Pid(), GetRequestArgs(), PageDate("SetDate"), PageDate("EndDate"));
    return CommandInt(static_cast<int32_t>(id));
}

const HValue* HProjectCommand::ModifyTheme(HArgs&)
{
    HProjectLogic::ModifyTheme(Pid(), RequestParameter("AID").GetDWord(), GetRequestArgs(), PageDate("SetDate"),
                               PageDate("EndDate"));
    return CommandNull();
}

const HValue* HProjectCommand::DeleteTheme(HArgs&)
{
    HProjectLogic::DeleteTheme(Pid(), RequestParameter("AID").GetDWord());
    return CommandNull();
}

const HValue* HProjectCommand::EntryTask(HArgs&)
{
    const uint32_t pid = Pid();
    const uint32_t id =
        HProjectLogic::EntryTask(pid, GetRequestArgs(), PageDate("SetDate"), PageDate("EndDate"), true);
    // The page shows the new task: the node it went under stays open.
    HProjectLogic::OpenFolder(pid, RequestParameter("Pos").GetDWord());
    return CommandInt(static_cast<int32_t>(id));
}

const HValue* HProjectCommand::ModifyTask(HArgs&)
{
    HProjectLogic::ModifyTask(Pid(), RequestParameter("TID").GetDWord(), GetRequestArgs(), PageDate("SetDate"),
                              PageDate("EndDate"), PageDate("Start"), PageDate("Finish"));
    return CommandNull();
}

const HValue* HProjectCommand::DeleteTask(HArgs&)
{
    HProjectLogic::DeleteTask(Pid(), RequestParameter("TID").GetDWord());
    return CommandNull();
}

const HValue* HProjectCommand::StartTask(HArgs&)
{
    HProjectLogic::StartTask(Pid(), RequestParameter("TID").GetDWord());
    return CommandNull();
}

const HValue* HProjectCommand::FinishTask(HArgs&)
{
    HProjectLogic::FinishTask(Pid(), RequestParameter("TID").GetDWord());
    return CommandNull();
}

const HValue* HProjectCommand::SetTaskStatus(HArgs&)
{
    HProjectLogic::SetTaskStatus(Pid(), RequestParameter("TID").GetDWord(), !RequestParameter("Late").IsEmpty());
    return CommandNull();
}

const HValue* HProjectCommand::AddItem(HArgs&)
{
    const uint32_t id = HProjectLogic::AddItem(Pid(), Text("Name").GetText(), Text("Type").GetText(),
                                               IntParameter("Cols"), IntParameter("Rows"));
    return CommandInt(static_cast<int32_t>(id));
}

const HValue* HProjectCommand::ModifyItem(HArgs&)
{
    HProjectLogic::ModifyItem(Pid(), RequestParameter("IID").GetDWord(), Text("Name").GetText(),
                              Text("Type").GetText(), IntParameter("Cols"), IntParameter("Rows"));
    return CommandNull();
}

const HValue* HProjectCommand::DeleteItem(HArgs&)
{
    HProjectLogic::DeleteItem(Pid(), RequestParameter("IID").GetDWord());
    return CommandNull();
}

const HValue* HProjectCommand::AddLink(HArgs&)
{
    const uint32_t id = HProjectLogic::AddLink(Pid(), Text("Name").GetText(), Text("URL").GetText(),
                                               !RequestParameter("Blank").IsEmpty());
    return CommandInt(static_cast<int32_t>(id));
}

const HValue* HProjectCommand::ModifyLink(HArgs&)
{
    HProjectLogic::ModifyLink(Pid(), RequestParameter("LID").GetDWord(), Text("Name").GetText(),
                              Text("URL").GetText(), !RequestParameter("Blank").IsEmpty());
    return CommandNull();
}

const HValue* HProjectCommand::DeleteLink(HArgs&)
{
    HProjectLogic::DeleteLink(Pid(), RequestParameter("LID").GetDWord());
    return CommandNull();
}

const HValue* HProjectCommand::AddMilestone(HArgs&)
{
    const uint32_t id = HProjectLogic::AddMilestone(Pid(), PageDate("SetDate"), Text("Name").GetText(),
                                                    Text("Memo").GetText());
    return CommandInt(static_cast<int32_t>(id));
}

const HValue* HProjectCommand::ModifyMilestone(HArgs&)
{
    HProjectLogic::ModifyMilestone(Pid(), RequestParameter("MID").GetDWord(), PageDate("MDate"),
                                   PageDate("SetDate"), Text("Name").GetText(), Text("Memo").GetText());
    return CommandNull();
}

const HValue* HProjectCommand::DeleteMilestone(HArgs&)
{
    HProjectLogic::DeleteMilestone(Pid(), RequestParameter("MID").GetDWord(), PageDate("MDate"));
    return CommandNull();
}

const HValue* HProjectCommand::SetLogo(HArgs&)
{
    HProjectLogic::SetLogo(Pid(), FirstUpload());
    return CommandNull();
}

const HValue* HProjectCommand::SetMessage(HArgs&)
{
    HProjectLogic::SetMessage(Pid(), Text("Memo").GetText());
    return CommandNull();
}

const HValue* HProjectCommand::SetUserMemo(HArgs&)
{
    HProjectLogic::SetUserMemo(Pid(), RequestParameter("ID").GetDWord(), Text("Memo").GetText());
    return CommandNull();
}

const HValue* HProjectCommand::IsAccessRead(HArgs&)
{
    return CommandTruth(HProjectLogic::IsAccessible(Pid()));
}

const HValue* HProjectCommand::IsAccessModify(HArgs&)
{
    return CommandTruth(HProjectLogic::IsAccessModify(Pid()));
}

const HValue* HProjectCommand::IsAccessManage(HArgs&)
{
    return CommandTruth(HProjectLogic::IsAccessManage(Pid()));
}

const HValue* HProjectCommand::ImportCSV(HArgs&)
{
    std::vector<HCsvRowFailure> failures;
    return CommandInt(static_cast<int32_t>(HProjectLogic::ImportCSV(GetRequestArgs(), failures)));
}

const HValue* HProjectCommand::AdjustDate(HArgs& args)
{
    if (args.GetCount() < 3)
        return CommandFalse();
    const HDate date = PageDate(CommandArgText(args, 0).GetText());
    const HDate low = PageDate(CommandArgText(args, 1).GetText());
    const HDate high = PageDate(CommandArgText(args, 2).GetText());
    if (date.Compare(low) < 0)
        return CommandDate(low);
    if (date.Compare(high) > 0)
        return CommandDate(high);
    return CommandDate(date);
}

const HValue* HProjectCommand::DeleteAll(HArgs&)
{
    HProjectLogic::DeleteAllProjects();
    return CommandNull();
}
