// The command object "System": CSV imports, uploads and request-parameter
// helpers (see HSystemCommand.h). An import reads the file that an earlier
// request's Upload stored below the file area; Upload never lets the names
// it is given lead anywhere but to one file in its own folder.
#include "QV/command/HSystemCommand.h"

#include <cstring>
#include <string>
#include <vector>

#include "QV/command/ImportCSVFile.h"
#include "QV/server/HCGIArgs.h"
#include "QV/server/HMultiPart.h"
#include "QV/server/ParameterText.h"
#include "QV/system/root/HQVSystem.h"
#include "QV/system/settings/HSystemLogic.h"
#include "QVObject/admin/UserDataImport.h"
#include "QVObject/common/FormPost.h"
#include "QVObject/common/LoginUserID.h"
#include "QVObject/mail/MailAccountImport.h"
#include "TXTools/files/PathChecks.h"
#include "TXTools/process/HException.h"
#include "TXTools/strings/ZeroTerminatedText.h"
#include "objects/model/HVector.h"
#include "objects/shell/HFileActions.h"
#include "objects/shell/StoredFilePaths.h"

namespace {

constexpr int kNotStored = 501;
constexpr int kUnusableName = 10201;
constexpr int kNoUpload = 10302;
constexpr int kMaxImportRows = 100000;
// The longest file name the file systems we run on keep.
constexpr size_t kMaxUploadName = 255;
// The administration's own folder: its import files, and the files of the
// company logo and the custom script that every page loads.
constexpr char kAdministrationFolder[] = "Quaden";

HBasicString<> Text(const char* name)
{
    return HBasicString<>(RequestParameter(name).GetString());
}

bool HeaderFlag()
{
    return RequestParameter("ItemName").GetInt() != 0;
}

int ImportAnswer(int rejected)
{
    if (rejected < 0)
        HTHROW(HServerException, kNotStored);
    return rejected;
}

// One name of an upload's path: a single file name of printable ASCII,
// not "." or "..", no longer than a file system keeps, and not all digits
// (a stored object's file is named by its id, so an upload never replaces
// one).
bool IsUploadName(const char* name)
{
    if (!name || !*name || std::strlen(name) > kMaxUploadName || !IsSafeFileName(name))
        return false;
    return std::strspn(name, "0123456789") != std::strlen(name);
}

} // namespace

const HValue* HSystemCommand::ImportLinkCSV(HArgs&)
{
    // Every row checks the administrator too; checked first, a refused
    // import reads no file.
    RequireAdministratorPost();
    const HBasicString<> encoding = Text("fencoding");
    return CommandInt(ImportAnswer(ImportCSVFile(nullptr, kAdministrationFolder, "Link", encoding.GetText(),
                                                 HeaderFlag(), &HSystemLogic::ImportLinkFields, kMaxImportRows)));
}

const HValue* HSystemCommand::ImportUserData(HArgs&)
{
    RequireAdministratorPost();
    const HBasicString<> encoding = Text("fencoding");
    HCsvRowFailure failure{0, 0};
    RunUserDataImport(RequestParameter("ID").GetDWord(), failure,
                      [&](const std::function<int(const HCsvRow&)>& handler) {
                          ImportAnswer(ImportCSVFile(nullptr, kAdministrationFolder, "UserData", encoding.GetText(),
                                                     false, handler, kMaxImportRows));
                      });
    return CommandNull();
}

const HValue* HSystemCommand::ImportMailAccount(HArgs&)
{
    RequireAdministratorPost();
    const HBasicString<> encoding = Text("fencoding");
    return CommandInt(ImportAnswer(ImportCSVFile(nullptr, kAdministrationFolder, "MailAccount", encoding.GetText(),
                                                 HeaderFlag(), &ImportMailAccountRow, kMaxImportRows)));
}

const HValue* HSystemCommand::ParseParameter(HArgs& args)
{
    const HBasicString<> text = CommandArgText(args, 0);
    SetParametersFromText(std::string_view(text.GetText(), static_cast<size_t>(text.GetLength())),
                          GetRequestArgs());
    return CommandNull();
}

const HValue* HSystemCommand::Upload(HArgs& args)
{
    const HBasicString<> field = CommandArgText(args, 0);
    const HBasicString<> folder = CommandArgText(args, 1);
    const HBasicString<> name = CommandArgText(args, 2);
    const bool perUser = CommandArgInt(args, 3) != 0;
    // An upload replaces what another user may import next: a logged-in
    // user's own posted form, and the administration's folder is the
    // administrator's alone.
    const uint32_t userID = RequireLoginUserID();
    if (StrICmp(folder.GetText(), kAdministrationFolder) == 0)
        RequireAdministratorPost();
    else
        RequireFormPost();
    if (!IsUploadName(folder.GetText()) || !IsUploadName(name.GetText()))
        HTHROW(HServerException, kUnusableName);
    HBasicString<> path;
    const bool made = perUser ? MakeFilePath(path, folder.GetText(), userID, name.GetText()) != 0
                              : AppendFilePathName(path, folder.GetText()) && AppendFilePathName(path, name.GetText());
    if (!made)
        HTHROW(HServerException, kUnusableName);
    HFileItem* upload = GetMultiPart().Find(field.GetText());
    if (!upload)
        HTHROW(HServerException, kNoUpload);
    HFileActions& actions = GetQVSystem()->GetFileActions();
    actions.QueueFileRemove(path.GetText());
    if (!actions.QueueUploadSave(upload, path.GetText()))
        HTHROW(HServerException, kNotStored);
    return CommandNull();
}

const HValue* HSystemCommand::SetIDDraft(HArgs& args)
{
    if (args.GetCount() < 1)
        return CommandInt(0);
    const HBasicString<> name = CommandArgText(args, 0);
    const std::vector<uint32_t> ids = RequestParameterIDs(name.GetText());
    return CommandInt(HSystemLogic::SetAdminIDItems(ids.data(), static_cast<int32_t>(ids.size())));
}

const HValue* HSystemCommand::GetIDDraft(HArgs&)
{
    return CommandObject(HSystemLogic::GetAdminIDItems());
}

const HValue* HSystemCommand::SetCSVItem(HArgs& args)
{
    if (args.GetCount() < 1)
        return CommandInt(0);
    const HBasicString<> name = CommandArgText(args, 0);
    HSystemLogic::SetAdminCSVItems(RequestParameterTexts(name.GetText()));
    return CommandNull();
}

const HValue* HSystemCommand::GetCSVDraft(HArgs&)
{
    return CommandObject(HSystemLogic::GetAdminCSVItems());
}

const HValue* HSystemCommand::GetQueryString(HArgs& args)
{
    HObject* list = CommandArgObject(args, 0);
    auto* values = list ? InterfaceOf<HVector>(list) : nullptr;
    if (!values)
        return CommandNull();
    const HCGIArgs& parameters = GetRequestArgs();
    for (auto position = parameters.GetHeadPosition(); position; position = position->pNext) {
        const HProperty* parameter = HCGIArgs::ItemAt(position);
        const char* name = parameter->GetName().GetText();
        if (StrICmp(name, "Page") == 0 || StrICmp(name, "Submit") == 0 || StrICmp(name, "Group") == 0)
            continue;
        values->Add(HValue().SetString(name));
        values->Add(parameter->GetValue());
    }
    return CommandNull();
}
