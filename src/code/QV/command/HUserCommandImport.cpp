// The User command's user import: the uploaded file read and written by the
// users logic, its report handed to the page through the root's "Errors".
#include "QV/command/HUserCommand.h"

#include "QV/system/root/HQVErrorList.h"
#include "QV/system/root/HQVSystem.h"
#include "QV/system/users/HUserLogic.h"
#include "QV/system/users/UserCsvImport.h"
#include "TXTools/process/HException.h"
#include "objects/shell/HFileActions.h"
#include "objects/shell/StoredFilePaths.h"

namespace {

constexpr int kNoFile = 10302;

void Report(const HUserImportReport& report, bool complete)
{
    auto* errors = static_cast<HQVErrorList*>(GetQVSystem()->GetObject("Errors"));
    errors->SetImportReport(report.rows, complete);
    for (const HCsvRowFailure& note : report.notes)
        errors->AddEntry(note.row, note.code, note.label.c_str());
}

} // namespace

const HValue* HUserCommand::ImportCSV(HArgs&)
{
    // Checked before the file is looked at, so a refused import leaves it.
    HUserLogic::RequireUserAdministration();
    HBasicString<> path;
    if (!AppendFilePathName(path, "Quaden") || !AppendFilePathName(path, "User"))
        HTHROW(HServerException, kNoFile);
    const HBasicString<> encoding(RequestParameter("fencoding").GetString());
    HUserImportReport report;
    try {
        ImportUserCSV(path.GetText(), encoding.GetText(), RequestParameter("ItemName").GetInt() != 0, report);
    } catch (...) {
        Report(report, false);
        throw;
    }
    Report(report, true);
    GetQVSystem()->GetFileActions().QueueFileRemove(path.GetText());
    return CommandNull();
}
