// The command object "Task" (see HDBTaskCommand.h).
#include "QV/dbcommand/HDBTaskCommand.h"

#include <string>

#include "QV/server/HCGIArgs.h"
#include "QVObject/common/FormPost.h"
#include "QVObject/db/calc/DBCalcFields.h"
#include "QVObject/db/catalogue/DBNavigation.h"
#include "QVObject/db/fields/HDBField.h"
#include "QVObject/db/index/DBIndexRebuild.h"
#include "QVObject/db/tasks/HDBActivityRowSet.h"
#include "QVObject/db/tasks/DBTaskLists.h"
#include "QVObject/db/tasks/DBTaskSettings.h"
#include "QVObject/db/tasks/DBTaskSteps.h"
#include "TXTools/process/HException.h"
#include "objects/shell/HUploadedFile.h"
#include "TXTools/strings/ZeroTerminatedText.h"

namespace {

constexpr int kSameStartAndDeadline = 10201;

uint32_t RequestDID()
{
    return RequestParameterID("DID");
}

// The upload of the form's "File" input, when one came.
HUploadedFile* UploadNamedFile()
{
    for (HUploadedFile* file : HCommandBase::GetUploadedFiles()) {
        if (StrICmp(file->GetPartName(), "File") == 0)
            return file;
    }
    return nullptr;
}

} // namespace

const HValue* HDBTaskCommand::Call(const char* method, HArgs& args)
{
    static const HCommandMethod<HDBTaskCommand> table[] = {
        {"SetEnable", 0, &HDBTaskCommand::SetEnable},
        {"SetDisable", 0, &HDBTaskCommand::SetDisable},
        {"SetFinish", 0, &HDBTaskCommand::SetFinish},
        {"SetResume", 0, &HDBTaskCommand::SetResume},
        {"CreateTaskField", 3, &HDBTaskCommand::CreateTaskField},
        {"SetTaskDetail", 0, &HDBTaskCommand::SetTaskDetail},
        {"Handle", 0, &HDBTaskCommand::Handle},
        {"ModifyStatusDetail", 0, &HDBTaskCommand::ModifyStatusDetail},
        {"SetStatusOptions", 0, &HDBTaskCommand::SetStatusOptions},
        {"SetStatusDefault", 0, &HDBTaskCommand::SetStatusDefault},
        {"SetWorkerOptions", 0, &HDBTaskCommand::SetWorkerOptions},
        {"SetWorkerDefault", 0, &HDBTaskCommand::SetWorkerDefault},
        {"GetTaskDatabases", 0, &HDBTaskCommand::GetTaskDatabases},
        {"GetTaskCount", 2, &HDBTaskCommand::GetTaskCount},
        {"GetTaskCountByDate", 3, &HDBTaskCommand::GetTaskCountByDate},
        {"GetActivityRowSet", 0, &HDBTaskCommand::GetActivityRowSet},
    };
    return DispatchCommand(*this, table, method, args);
}

const HValue* HDBTaskCommand::SetEnable(HArgs& args)
{
    RequireFormPost();
    const uint32_t did = RequestDID();
    HDBTaskFieldIDs fields;
    fields.worker = RequestParameterID("Worker");
    fields.status = RequestParameterID("Status");
    fields.subject = RequestParameterID("Subject");
    fields.starting = RequestParameterID("Starting");
    fields.deadline = RequestParameterID("Deadline");
    if (fields.starting != 0 && fields.starting == fields.deadline)
        HTHROW(HServerException, kSameStartAndDeadline);
    const bool keep = CommandArgInt(args, 0) != 0;
    SetupTasks(did, fields, true);
    SetTaskDisplayOptions(did, 1, 0);
    if (!keep) {
        SetTaskWorkersFromRequest(did, GetRequestArgs());
        SetTaskStatusesFromRequest(did, GetRequestArgs());
    }
    // The task lists search these fields by their indexes.
    HObject* inner = GetDatabaseInner(did, 0);
    for (uint32_t fid : {fields.worker, fields.status, fields.starting, fields.deadline}) {
        HDBField* field = fid ? FindField(inner, fid) : nullptr;
        if (field && field->GetProperty("ValidIndex")->GetInt() == 0)
            RebuildFieldIndex(did, fid);
    }
    return CommandNull();
}

const HValue* HDBTaskCommand::SetDisable(HArgs&)
{
    RequireFormPost();
    RemoveTasks(RequestDID());
    return CommandNull();
}

const HValue* HDBTaskCommand::SetFinish(HArgs&)
{
    RequireFormPost();
    SetTasksFinished(RequestDID(), true);
    return CommandNull();
}

const HValue* HDBTaskCommand::SetResume(HArgs&)
{
    RequireFormPost();
    SetTasksFinished(RequestDID(), false);
    return CommandNull();
}

const HValue* HDBTaskCommand::CreateTaskField(HArgs& args)
{
    RequireFormPost();
    const HBasicString<> type = CommandArgText(args, 1);
    const HBasicString<> name = CommandArgText(args, 2);
    const uint32_t fid = AddTaskField(CommandArgID(args, 0), type.GetText(), name.GetText());
    return CommandInt(static_cast<int32_t>(fid));
}

const HValue* HDBTaskCommand::SetTaskDetail(HArgs&)
{
    RequireFormPost();
    SetTaskDisplayOptions(RequestDID(), RequestParameterInt("NotifyAll"), RequestParameterInt("FlowRow") == 0 ? 1 : 0);
    return CommandNull();
}

const HValue* HDBTaskCommand::Handle(HArgs&)
{
    ProceedTask(RequestDID(), RequestParameterInt("RID"), RequestParameterText("NewComment"), GetRequestArgs(),
                UploadNamedFile());
    return CommandNull();
}

const HValue* HDBTaskCommand::ModifyStatusDetail(HArgs&)
{
    RequireFormPost();
    SetStatusFlow(RequestDID(), RequestParameterText("Name"), RequestParameterText("NextStatus"),
                  RequestParameterText("NextWorker"), RequestParameterIDs("AID"));
    return CommandNull();
}

const HValue* HDBTaskCommand::SetStatusOptions(HArgs&)
{
    RequireFormPost();
    SetTaskStatusesFromRequest(RequestDID(), GetRequestArgs());
    return CommandNull();
}

const HValue* HDBTaskCommand::SetStatusDefault(HArgs&)
{
    RequireFormPost();
    SetDefaultStatus(RequestDID(), RequestParameterText("Default"));
    return CommandNull();
}

const HValue* HDBTaskCommand::SetWorkerOptions(HArgs&)
{
    RequireFormPost();
    SetTaskWorkersFromRequest(RequestDID(), GetRequestArgs());
    return CommandNull();
}

const HValue* HDBTaskCommand::SetWorkerDefault(HArgs&)
{
    RequireFormPost();
    SetDefaultWorker(RequestDID(), RequestParameterID("Default"));
    return CommandNull();
}

const HValue* HDBTaskCommand::GetTaskDatabases(HArgs& args)
{
    return CommandObject(::GetTaskDatabases(CommandArgID(args, 0)));
}

const HValue* HDBTaskCommand::GetTaskCount(HArgs& args)
{
    const bool started = args.GetCount() < 3 || CommandArgInt(args, 2) != 0;
    return CommandInt(::GetTaskCount(CommandArgID(args, 0), CommandArgID(args, 1), started));
}

const HValue* HDBTaskCommand::GetTaskCountByDate(HArgs& args)
{
    return CommandInt(CountTasksByDate(CommandArgID(args, 0), CommandArgID(args, 1), CommandArgAnyDate(args, 2)));
}

const HValue* HDBTaskCommand::GetActivityRowSet(HArgs& args)
{
    HDBActivityRowSet* rows = ::GetActivityRowSet(CommandArgID(args, 0));
    return rows ? CommandObject(rows) : CommandNull();
}
