// The command object "SampleData" (see HSampleDataCommand.h): the request's
// form handed to the sample data logic and the import driver.
#include "QV/command/HSampleDataCommand.h"

#include <string>
#include <vector>

#include "QV/command/ImportCSVFile.h"
#include "QV/system/root/HQVErrorList.h"
#include "QV/system/root/HQVSystem.h"
#include "QVObject/admin/SampleDataConvert.h"
#include "QVObject/admin/SampleDataTemplates.h"
#include "QVObject/common/FormPost.h"
#include "QVObject/workflow/WorkFlowFormImport.h"
#include "TXTools/process/HException.h"
#include "objects/model/HTarget.h"
#include "objects/shell/StoredFilePaths.h"

namespace {

constexpr int kNotStored = 501;
constexpr int kNoFile = 10302;
constexpr int kSampleRowRejected = 20000;
constexpr int kMaxRows = 100000;

std::string Text(const char* name)
{
    const char* text = RequestParameter(name).GetString();
    return text ? text : "";
}

// The sample import of one kind from the file "Quaden/<kind>".
const HValue* ImportSamples(const char* kind, int (*handler)(const HCsvRow&))
{
    RequireAdministratorPost();
    const std::string encoding = Text("fencoding");
    const int rejected = ImportCSVFile("Quaden", "Quaden", kind, encoding.c_str(),
                                       RequestParameter("ItemName").GetInt() != 0, handler, kMaxRows);
    if (rejected < 0)
        HTHROW(HServerException, kNotStored);
    if (rejected > 0)
        throw kSampleRowRejected;
    return CommandNull();
}

} // namespace

const HValue* HSampleDataCommand::Call(const char* method, HArgs& args)
{
    static const HCommandMethod<HSampleDataCommand> table[] = {
        {"Convert", 0, &HSampleDataCommand::Convert},
        {"SetUserData", 0, &HSampleDataCommand::SetUserData},
        {"ImportCalendar", 0, &HSampleDataCommand::ImportCalendar},
        {"ImportMail", 0, &HSampleDataCommand::ImportMail},
        {"ImportToDo", 0, &HSampleDataCommand::ImportToDo},
        {"ImportPrivateMessage", 0, &HSampleDataCommand::ImportPrivateMessage},
        {"ImportPublicMessage", 0, &HSampleDataCommand::ImportPublicMessage},
        {"ImportUserMemo", 0, &HSampleDataCommand::ImportUserMemo},
        {"ImportWorkFlow", 0, &HSampleDataCommand::ImportWorkFlow},
        {"Delete", 0, &HSampleDataCommand::Delete},
        {"DeleteAll", 0, &HSampleDataCommand::DeleteAll},
    };
    return DispatchCommand(*this, table, method, args);
}

const HValue* HSampleDataCommand::Convert(HArgs&)
{
    RequireAdministratorPost();
    ConvertSampleData(Text("OldName"));
    return CommandNull();
}

const HValue* HSampleDataCommand::SetUserData(HArgs&)
{
    RequireAdministratorPost();
    // "Mail" is part of the form but not stored.
    SetSampleUserData(RequestParameter("LID").GetDWord(), Text("Name"), Text("Company"));
    return CommandNull();
}

const HValue* HSampleDataCommand::ImportCalendar(HArgs&)
{
    return ImportSamples("Calendar", &ImportCalendarRow);
}

const HValue* HSampleDataCommand::ImportMail(HArgs&)
{
    return ImportSamples("Mail", &ImportMailRow);
}

const HValue* HSampleDataCommand::ImportToDo(HArgs&)
{
    return ImportSamples("ToDo", &ImportToDoRow);
}

const HValue* HSampleDataCommand::ImportPrivateMessage(HArgs&)
{
    return ImportSamples("Message", &ImportPrivateMessageRow);
}

const HValue* HSampleDataCommand::ImportPublicMessage(HArgs&)
{
    return ImportSamples("Forum", &ImportPublicMessageRow);
}

const HValue* HSampleDataCommand::ImportUserMemo(HArgs&)
{
    return ImportSamples("UserMemo", &ImportUserMemoRow);
}

const HValue* HSampleDataCommand::ImportWorkFlow(HArgs&)
{
    RequireAdministratorPost();
    HQVSystem& system = *GetQVSystem();
    // A file uploaded earlier in this request is put in place first.
    system.GetFileActions().RunFileActions();
    HBasicString<> path;
    if (!AppendFilePathName(path, "WorkFlow") || !AppendFilePathName(path, "WorkFlow"))
        HTHROW(HServerException, kNoFile);
    std::vector<HCsvRowFailure> failures;
    HTarget* form = nullptr;
    try {
        // The file has no header line, whatever "ItemName" says.
        form = ImportWorkFlowForm(path.GetText(), Text("fencoding").c_str(), failures);
    } catch (...) {
        auto* errors = static_cast<HQVErrorList*>(system.GetObject("Errors"));
        for (const HCsvRowFailure& failure : failures)
            errors->AddEntry(failure.row, failure.code, failure.label.c_str());
        throw;
    }
    if (!form)
        HTHROW(HServerException, kNotStored);
    const uint32_t formID = form->GetID();
    AddSampleWorkFlowForm(formID);
    system.GetFileActions().QueueFileRemove(path.GetText());
    return CommandInt(static_cast<int32_t>(formID));
}

const HValue* HSampleDataCommand::Delete(HArgs&)
{
    RequireAdministratorPost();
    DeleteSampleData(Text("Type"));
    return CommandNull();
}

const HValue* HSampleDataCommand::DeleteAll(HArgs&)
{
    RequireAdministratorPost();
    DeleteAllSampleData();
    return CommandNull();
}
