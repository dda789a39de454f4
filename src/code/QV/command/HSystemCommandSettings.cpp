// The command object "System": the installation's settings (see
// HSystemCommand.h). The settings logic checks the administrator's posted
// form itself; the maintenance window, which lives in a file of the batch
// layer, is checked here before the file is touched.
#include "QV/command/HSystemCommand.h"

#include <cstring>
#include <vector>

#include "QV/batch/BatchJobFiles.h"
#include "QV/batch/MaintenanceFile.h"
#include "QV/server/ArgumentLookups.h"
#include "QV/server/HCGIArgs.h"
#include "QV/server/HMimeTypeTable.h"
#include "QV/server/HMultiPart.h"
#include "QV/system/root/HQVSystem.h"
#include "QV/system/settings/HSystemLogic.h"
#include "objects/model/HCollection.h"
#include "QVObject/common/FormPost.h"
#include "QVObject/common/LoginUserID.h"
#include "QVObject/common/SimpleReplyOptions.h"
#include "TXTools/collections/HDWordArray.h"
#include "TXTools/files/FileOperations.h"
#include "TXTools/files/PathChecks.h"
#include "TXTools/strings/ZeroTerminatedText.h"
#include "script/HScript.h"

namespace {

// Reads and writes of the maintenance file in these methods share this one value, so a change
// applies to setting, cancelling and showing the window alike.
constexpr int kMaintenanceRetrySeconds = 10;

HBasicString<> Text(const char* name)
{
    return HBasicString<>(RequestParameter(name).GetString());
}

HBasicString<> TrimmedText(const char* name)
{
    HBasicString<> text = Text(name);
    text.Trim();
    return text;
}

// Asks for the parameter's presence and not for its value, so "Cancel=0" and "Delete=0" count as
// given. A form has to leave the field out to mean no.
bool HasParameter(const char* name)
{
    return HasRequestParameter(name);
}

HUploadedFile* UploadedFile(const char* field)
{
    return GetMultiPart().Find(field);
}

HBasicString<> MaintenanceFolder()
{
    HBasicString<> folder;
    GetMaintenanceDataFolder(folder);
    return folder;
}

// Puts the value among the request's own parameters, replacing one already there. A page that
// reads the parameter afterwards finds it as if the form had sent it.
void SetIntegerParameter(const char* name, int32_t value)
{
    GetRequestArgs().FindOrAdd(name)->GetValue().SetInt(value);
}

// Hour 24 is allowed with minute 0 alone, so that a window can end at midnight: 24:00 passes,
// 24:01 and 23:60 do not. The -1 that InitMaintenanceTime starts from fails as well.
bool IsTimeOfDay(int hour, int minute)
{
    return (hour >= 0 && hour <= 23 && minute >= 0 && minute < 60) || (hour == 24 && minute == 0);
}

// The pages shown in a frame of their own, without the footer notice.
constexpr const char* kFramePages[] = {"ToDoCalendar",  "SchedulePrint", "TimeCardPrint",   "MailCommand",
                                       "MailPrint",     "MailForwardView", "WorkFlowPrint", "ReportView",
                                       "ReportPrint",   "PopupCalendar", "InlineFile"};

} // namespace

// The image may be null when none was uploaded, and Delete counts by being present, unlike the
// start menu's Delete, which has to be a nonzero number.
const HValue* HSystemCommand::SetCompanyInformation(HArgs&)
{
    HSystemLogic::SetCompanyInformation(GetRequestArgs(), UploadedFile("ImageFile"), HasParameter("Delete"));
    return CommandNull();
}

const HValue* HSystemCommand::SetMaintenanceTime(HArgs&)
{
    RequireAdministratorPost();
    const HBasicString<> folder = MaintenanceFolder();
    // Cancelling has three outcomes. If no command can be read, the file is written with false. If
    // the command's task is still running, the task is told to stop and the file is not written
    // here. If a command is there but its task no longer runs, the file is written with true.
    if (HasParameter("Cancel")) {
        HBasicString<> command;
        if (!ReadMaintCommand(folder.GetText(), command, kMaintenanceRetrySeconds))
            WriteMaintFile(folder.GetText(), false, kMaintenanceRetrySeconds);
        else if (IsSystemTaskRunning(command.GetText()))
            // The window stays until the task ends it.
            StopSystemTask(command.GetText(), 0);
        else
            WriteMaintFile(folder.GetText(), true, kMaintenanceRetrySeconds);
        return CommandNull();
    }
    // A window that a batch job holds is left alone (SetMaintWindow answers
    // false); bad times throw 10405, 10406 or 10414.
    SetMaintWindow(folder.GetText(), RequestParameter("SetHour").GetInt(), RequestParameter("SetMinute").GetInt(),
                   RequestParameter("EndHour").GetInt(), RequestParameter("EndMinute").GetInt(),
                   Text("Text").GetText(), nullptr, kMaintenanceRetrySeconds, false);
    return CommandNull();
}

const HValue* HSystemCommand::InitMaintenanceTime(HArgs&)
{
    // The -1 values stand for times that were not filled in. IsTimeOfDay refuses them, so a file
    // that gives only part of the window sets none of the four time parameters.
    int startHour = -1, startMinute = -1, endHour = -1, endMinute = -1;
    HBasicString<> text;
    const bool read = ReadMaintWindow(MaintenanceFolder().GetText(), startHour, startMinute, endHour, endMinute,
                                      text, kMaintenanceRetrySeconds);
    // All four numbers are set or none, so the form cannot show a new start beside an old end. A
    // window from 22:30 to 24:00 passes; one whose end hour is 25 leaves the parameters as they
    // were.
    if (read && IsTimeOfDay(startHour, startMinute) && IsTimeOfDay(endHour, endMinute)) {
        SetIntegerParameter("SetHour", startHour);
        SetIntegerParameter("SetMinute", startMinute);
        SetIntegerParameter("EndHour", endHour);
        SetIntegerParameter("EndMinute", endMinute);
    }
    // The text is handled apart from the times: it is set even when they are unusable, and is
    // emptied when the read failed, so that no text from the request remains in the form.
    GetRequestArgs().FindOrAdd("Text")->GetValue().SetString(read ? text.GetText() : "");
    return CommandNull();
}

const HValue* HSystemCommand::SetSupportUser(HArgs&)
{
    HDWordArray found;
    GetNumericArgIDs(GetRequestArgs(), found);
    std::vector<uint32_t> ids;
    // The ids are copied because the settings logic takes a pointer and a count. If none were
    // found the count is 0 and the pointer must not be read.
    for (int32_t i = 0; i < found.GetSize(); ++i)
        ids.push_back(found.GetAt(i));
    HSystemLogic::SetSupportUsers(ids.data(), static_cast<int32_t>(ids.size()));
    return CommandNull();
}

const HValue* HSystemCommand::SetSupportInformation(HArgs&)
{
    HSystemLogic::SetSupportInformation(GetRequestArgs());
    return CommandNull();
}

const HValue* HSystemCommand::SetInternetConnection(HArgs&)
{
    return CommandNull();
}

const HValue* HSystemCommand::SetFrameView(HArgs&)
{
    // The page name has to match a whole entry of the list, apart from case. The loop stops at the
    // first match; a page that is not listed leaves the footer's state untouched.
    const HBasicString<> page = Text("Page");
    for (const char* name : kFramePages) {
        if (StrICmp(page.GetText(), name) == 0) {
            GetScript().SetFooterDone();
            break;
        }
    }
    return CommandNull();
}

const HValue* HSystemCommand::SwitchPersonal(HArgs& args)
{
    if (args.GetCount() < 1)
        return CommandFalse();
    // The administrator check throws when it fails. Being inside the try, a refusal reaches the
    // page as false, the same answer as an unknown user or an error while the store is switched.
    try {
        RequireAdministratorSession();
        HQVSystem* system = GetQVSystem();
        const uint32_t userID = CommandArgID(args, 0);
        // An id that names no user gets no personal store made for it.
        HObject* users = system->GetObject("Users");
        // The collection may be missing, and GetByID answers null for an id it does not hold. Both
        // end in false before SwitchPersonalStore is called.
        auto* list = users ? InterfaceOf<HCollection>(users) : nullptr;
        if (!list || !list->GetByID(userID))
            return CommandFalse();
        return CommandBoolean(system->SwitchPersonalStore(userID));
    } catch (...) {
        return CommandFalse();
    }
}

const HValue* HSystemCommand::CloseDatabase(HArgs& args)
{
    const HBasicString<> name = CommandArgText(args, 0);
    return CommandInt(HSystemLogic::CloseStore(name.GetText(), CommandArgID(args, 1)));
}

const HValue* HSystemCommand::ReopenQuadenDatabaseInMemory(HArgs&)
{
    HSystemLogic::ReopenMainStoreInMemory();
    return CommandNull();
}

const HValue* HSystemCommand::GetSystemMailConfig(HArgs&)
{
    // The system account's login and sealed passwords are the
    // administrator's to see.
    RequireAdministratorSession();
    return CommandObject(HSystemLogic::GetMailConfig());
}

const HValue* HSystemCommand::SetSystemMailAccount(HArgs&)
{
    HSystemLogic::SetSystemMailAccount(GetRequestArgs());
    return CommandNull();
}

const HValue* HSystemCommand::SetSystemMailAvailable(HArgs&)
{
    // The settings logic receives the flags without their names, so the order here is part of the
    // agreement with SetSystemMailAvailable. Adding or moving a name means changing that function
    // too, along with the three sixes.
    const char* const names[6] = {"TelmemoForward", "ScheduleMail", "ZURL", "ZERIKConfig", "LibraryMail",
                                  "WorkFlowMail"};
    bool flags[6];
    for (int i = 0; i < 6; ++i)
        flags[i] = RequestParameter(names[i]).GetInt() != 0;
    HSystemLogic::SetSystemMailAvailable(flags);
    return CommandNull();
}

const HValue* HSystemCommand::GetSystemMailAccountCode(HArgs&)
{
    HBasicString<> code;
    HSystemLogic::GetSystemMailAccountCode(code);
    return CommandText(code);
}

// Blanks around either address are removed before it is passed on, so a field holding only blanks
// counts as an empty one.
const HValue* HSystemCommand::SetLoginURL(HArgs&)
{
    HSystemLogic::SetLoginURL(TrimmedText("LoginURL").GetText(), TrimmedText("RemoteURL").GetText());
    return CommandNull();
}

const HValue* HSystemCommand::IsOdd(HArgs& args)
{
    // Testing the lowest bit works for negative numbers too: -3 & 1 is 1, whereas -3 % 2 is -1 and
    // would fail a comparison with 1.
    return CommandTruth((CommandArgInt(args, 0) & 1) != 0);
}

const HValue* HSystemCommand::FileExist(HArgs& args)
{
    // A path from a page may come from the request: no ".." component.
    const HBasicString<> path = CommandArgText(args, 0);
    const char* text = path.GetText();
    // The leading slash is left out of the check only, so that "/tmp/a" is checked as "tmp/a";
    // FileExists still gets the full path. An empty path ends in false without a look at the disk.
    const bool checked = *text == '/' ? IsSafePath(text + 1) : IsSafePath(text);
    return CommandTruth(checked && *text && FileExists(text));
}

// Both conditions are needed: the read has to succeed and the command it gives must not be empty.
// A file that can be read but names no command is not batch maintenance.
const HValue* HSystemCommand::IsBatchMaintenance(HArgs&)
{
    HBasicString<> command;
    return CommandTruth(ReadMaintCommand(MaintenanceFolder().GetText(), command, kMaintenanceRetrySeconds) &&
                        !command.IsEmpty());
}

const HValue* HSystemCommand::SetCustomizeJS(HArgs&)
{
    HSystemLogic::SetCustomizeJS(UploadedFile("CustomizeJSFile"), HasParameter("Delete"),
                                 Text("CustomizeJSFileEnable").GetText());
    return CommandNull();
}

const HValue* HSystemCommand::SetLibraryMode(HArgs& args)
{
    HSystemLogic::SetLibraryMode(CommandArgInt(args, 0) != 0);
    return CommandNull();
}

// The check stands before the configuration is looked up, so a refused caller changes nothing. If
// there is no Config object the settings are not applied, and the answer is the same null.
const HValue* HSystemCommand::SetSimpleReplyConfiguration(HArgs&)
{
    RequireAdministratorPost();
    HObject* config = GetQVSystem()->GetObject("Config");
    if (config)
        ApplySimpleReplySettings(config, GetRequestArgs(), false);
    return CommandNull();
}

const HValue* HSystemCommand::GetSimpleReplyName(HArgs&)
{
    // The leading :: is needed. Inside this method the plain name means the member itself, which
    // hides the free function of the same name.
    return CommandText(::GetSimpleReplyName());
}

const HValue* HSystemCommand::IsAllowedMIMEType(HArgs& args)
{
    const HBasicString<> type = CommandArgText(args, 0);
    // What is asked is whether the table lists the type as inline content, so the answer says
    // nothing about whether a file of that type may be uploaded.
    return CommandBoolean(HMimeTypeTable::IsInlineContentType(type.GetText()));
}
