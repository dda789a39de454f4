// The command object "Mail": folders, elements, filters and stored size (see
// HMailCommand.h). Everything here is the login user's own mail: the mail
// logic looks folders, elements and filters up below his personal mail
// object only, so an id of another user's data is simply not found. Long
// deletions stop at the process's deadline and tell the page through a
// request parameter that it should call again.
#include "QV/command/HMailCommand.h"

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "QV/command/RequestForm.h"
#include "QV/server/HCGIArgs.h"
#include "QVObject/common/HFolder.h"
#include "QVObject/common/LoginUserID.h"
#include "QVObject/mail/HMailSearchCollection.h"
#include "QVObject/mail/MailDeleteLog.h"
#include "QVObject/mail/MailElements.h"
#include "QVObject/mail/MailFilters.h"
#include "QVObject/mail/MailFolders.h"
#include "QVObject/mail/MailSettings.h"
#include "QVObject/mail/MailSizes.h"
#include "TXTools/logs/HLogger.h"
#include "TXTools/process/HException.h"
#include "TXTools/strings/ZeroTerminatedText.h"
#include "objects/shell/HServerServices.h"

namespace {

constexpr int kNotFound = 501;
constexpr int kBadFilterFolder = 10204;

// The operation log of mail deletions: level 2, application "Mail", event
// "Delete"; nothing in hosted mode, where the maker keeps no such log.
void WriteDeleteRecord(const char* module, const char* subModule, const char* eventClass, const char* detail,
                       const char* text)
{
    HServerServices* server = GetServer();
    if (server && server->IsCloudMode())
        return;
    HLogger::GetInstance().WriteEx(2, module, subModule, eventClass, detail, text);
}

const bool g_deleteLogBound = (GetMailLogHooks().writeOperationLog = &WriteDeleteRecord, true);

// The request parameter of that name (added when missing) set to the flag.
void SetResultParameter(const std::string& name, bool flag)
{
    if (name.empty())
        return;
    GetRequestArgs().FindOrAdd(name.c_str())->GetValue().SetInt(flag ? 1 : 0);
}

// The target folder of a filter form: "FID" must name one (an empty value
// or -1 is a form without a folder).
uint32_t FilterFolder()
{
    RequireLoginUserID();
    const HValue& value = RequestParameter("FID");
    if (value.IsEmpty() || (value.GetTag() == HValue::kInteger && value.GetInt() == -1))
        HTHROW(HServerException, kBadFilterFolder);
    return ResolveMailFolder(value, true);
}

// Whether the argument names the special folder: its key as text (ASCII
// case ignored), or its id as an integer.
const HValue* IsSpecialFolder(HArgs& args, const char* key, HFolder* (*folder)())
{
    const HValue& value = CommandArg(args, 0);
    if (value.GetTag() == HValue::kString)
        return CommandBoolean(value.GetText() && StrICmp(value.GetText(), key) == 0);
    if (value.GetTag() == HValue::kInteger)
        return CommandBoolean(value.GetDWord() == folder()->GetID());
    return CommandFalse();
}

// A byte count as a page takes it: an integer while it fits in one, else
// its decimal text, so that no size is cut to 2147483647 or wraps.
const HValue* CommandByteCount(uint64_t bytes)
{
    if (bytes <= static_cast<uint64_t>(std::numeric_limits<int32_t>::max()))
        return CommandInt(static_cast<int32_t>(bytes));
    return CommandText(std::to_string(bytes).c_str());
}

} // namespace

const HValue* HMailCommand::Add(HArgs&)
{
    const HBasicString<> name(RequestParameter("Name").GetString());
    const HBasicString<> memo(RequestParameter("Memo").GetString());
    const uint32_t id = AddMailFolder(name.GetText(), memo.GetText(), RequestParameter("PID").GetDWord());
    return CommandInt(static_cast<int32_t>(id));
}

const HValue* HMailCommand::Modify(HArgs&)
{
    const HBasicString<> name(RequestParameter("Name").GetString());
    const HBasicString<> memo(RequestParameter("Memo").GetString());
    const uint32_t folderID = ResolveMailFolder(RequestParameter("FID"), true);
    ModifyMailFolder(folderID, name.GetText(), memo.GetText(), RequestParameter("PID").GetDWord());
    return CommandNull();
}

const HValue* HMailCommand::Delete(HArgs& args)
{
    const uint32_t folderID = RequestParameter("FID").GetDWord();
    const char* operation =
        IsMailTrashFolder(folderID) || !IsMailTrashUsed() ? "DeleteFolderMail" : "MoveFolderMailToTrash";
    std::string text;
    MailFolderLogText(folderID, true, text);
    bool remaining = false;
    if (!DeleteMailFolder(folderID, &remaining))
        return CommandNull();
    const HBasicString<> result = CommandArgText(args, 1);
    SetResultParameter(result.GetText() ? result.GetText() : "", remaining);
    if (!text.empty())
        AppendRemainLogText(text, remaining);
    WriteMailDeleteLog(operation, text);
    return CommandNull();
}

const HValue* HMailCommand::DeleteAllElements(HArgs& args)
{
    if (args.GetCount() < 4)
        return CommandFalse();
    const uint32_t folderID = ResolveMailFolder(CommandArg(args, 0), false);
    if (!folderID)
        return CommandNull();
    const bool withSubfolders = CommandArgInt(args, 1) != 0;
    const char* operation =
        IsMailTrashFolder(folderID) || !IsMailTrashUsed() ? "DeleteFolderMail" : "MoveFolderMailToTrash";
    std::string text;
    MailFolderLogText(folderID, withSubfolders, text);
    bool remaining = false;
    // Argument 2 (delete the subfolders) is not passed on: emptying keeps
    // every folder and only takes out their mails.
    if (!EmptyMailFolder(folderID, withSubfolders, true, &remaining))
        return CommandFalse();
    const HBasicString<> result = CommandArgText(args, 3);
    SetResultParameter(result.GetText() ? result.GetText() : "", remaining);
    if (!text.empty())
        AppendRemainLogText(text, remaining);
    WriteMailDeleteLog(operation, text);
    return CommandTrue();
}

const HValue* HMailCommand::MoveElements(HArgs&)
{
    const uint32_t folderID = ResolveMailFolder(RequestParameter("PID"), true);
    GetMailFolder(folderID);
    MoveMailElements(RequestParameterIDs("EID"), folderID);
    CleanMailTrash();
    return CommandNull();
}

const HValue* HMailCommand::DeleteElements(HArgs& args)
{
    const bool asSpam = CommandArgInt(args, 1) != 0;
    std::string result, remainder;
    if (args.GetCount() >= 4) {
        const HBasicString<> first = CommandArgText(args, 2), second = CommandArgText(args, 3);
        result = first.GetText() ? first.GetText() : "";
        remainder = second.GetText() ? second.GetText() : "";
    }
    CleanMailTrash();
    std::vector<uint32_t> ids = RequestParameterIDs("EID");
    bool remaining = false;
    if (!DeleteMailElements(ids, &remaining, asSpam))
        return CommandNull();
    SetResultParameter(result, remaining);
    if (remaining && !remainder.empty()) {
        for (uint32_t id : ids)
            GetRequestArgs().Add(remainder.c_str())->GetValue().SetInt(static_cast<int32_t>(id));
    }
    return CommandNull();
}

const HValue* HMailCommand::GetSearch(HArgs&)
{
    return CommandObject(&GetMailSearch());
}

const HValue* HMailCommand::Subscribe(HArgs&)
{
    const std::vector<std::string> texts = RequestParameterTexts("FID");
    std::vector<std::string> keys;
    for (const char* key : {"inbox", "sent", "unsent"}) {
        for (const std::string& text : texts) {
            if (StrICmp(text.c_str(), key) == 0) {
                keys.emplace_back(key);
                break;
            }
        }
    }
    std::vector<uint32_t> ids;
    for (uint32_t id : RequestParameterIDs("FID")) {
        if (id != 0)
            ids.push_back(id);
    }
    SetMailSubscribeSet(keys, ids);
    return CommandNull();
}

const HValue* HMailCommand::SubscribeFolder(HArgs&)
{
    HFolder* folder = GetMailFolder(ResolveMailFolder(RequestParameter("FID"), true));
    SetMailFolderSubscribe(folder, true, RequestParameter("SubFolder").GetInt() != 0);
    return CommandNull();
}

const HValue* HMailCommand::UnsubscribeFolder(HArgs&)
{
    HFolder* folder = GetMailFolder(ResolveMailFolder(RequestParameter("FID"), true));
    SetMailFolderSubscribe(folder, false, RequestParameter("SubFolder").GetInt() != 0);
    return CommandNull();
}

const HValue* HMailCommand::IsSubscribedFolder(HArgs& args)
{
    if (args.GetCount() < 1)
        return CommandFalse();
    return CommandBoolean(IsMailFolderSubscribed(ResolveMailFolder(CommandArg(args, 0), true)));
}

const HValue* HMailCommand::GetFolder(HArgs& args)
{
    if (args.GetCount() < 1)
        return CommandFalse();
    const uint32_t folderID = ResolveMailFolder(CommandArg(args, 0), false);
    if (!folderID)
        return CommandNull();
    return CommandObject(GetMailFolder(folderID));
}

const HValue* HMailCommand::GetElementFolderID(HArgs& args)
{
    if (args.GetCount() < 1)
        return CommandFalse();
    return CommandInt(static_cast<int32_t>(GetMailElementFolderId(CommandArgID(args, 0))));
}

const HValue* HMailCommand::IsSystemFolder(HArgs& args)
{
    const uint32_t folderID = ResolveMailFolder(CommandArg(args, 0), true);
    HFolder* folder = FindMailFolder(folderID);
    return CommandBoolean(!folder || IsSpecialMailFolder(folder));
}

const HValue* HMailCommand::IsInbox(HArgs& args)
{
    return IsSpecialFolder(args, "inbox", &GetMailInboxFolder);
}

const HValue* HMailCommand::IsSent(HArgs& args)
{
    return IsSpecialFolder(args, "sent", &GetMailSentFolder);
}

const HValue* HMailCommand::IsUnsent(HArgs& args)
{
    return IsSpecialFolder(args, "unsent", &GetMailUnsentFolder);
}

const HValue* HMailCommand::IsTrash(HArgs& args)
{
    return IsSpecialFolder(args, "trash", &GetMailTrashFolder);
}

const HValue* HMailCommand::AddFilter(HArgs&)
{
    const uint32_t folderID = FilterFolder();
    HRequestForm form;
    return CommandInt(static_cast<int32_t>(AddMailFilter(&form, folderID)));
}

const HValue* HMailCommand::ModifyFilter(HArgs&)
{
    const uint32_t folderID = FilterFolder();
    HRequestForm form;
    ModifyMailFilter(RequestParameter("ID").GetDWord(), &form, folderID);
    return CommandNull();
}

const HValue* HMailCommand::DeleteFilter(HArgs&)
{
    DeleteMailFilter(RequestParameter("ID").GetDWord());
    return CommandNull();
}

const HValue* HMailCommand::ModifyPersonalSpamFilter(HArgs&)
{
    const uint32_t folderID = FilterFolder();
    HRequestForm form;
    ::ModifyPersonalSpamFilter(&form, folderID);
    return CommandNull();
}

const HValue* HMailCommand::GetSpamFilterConditionLimit(HArgs&)
{
    return CommandInt(::GetSpamFilterConditionLimit());
}

const HValue* HMailCommand::IsPersonalSpamFilterValid(HArgs&)
{
    return CommandBoolean(::IsPersonalSpamFilterValid());
}

const HValue* HMailCommand::SetTrash(HArgs&)
{
    SetMailTrashSettings(GetRequestArgs());
    return CommandNull();
}

const HValue* HMailCommand::CanUseTrash(HArgs&)
{
    return CommandBoolean(IsMailTrashUsed());
}

const HValue* HMailCommand::CreateMailSizeIndex(HArgs& args)
{
    BuildMailSizeIndex(CommandArg(args, 0));
    return CommandNull();
}

const HValue* HMailCommand::CheckTotalSize(HArgs& args)
{
    RequireLoginUserID();
    if (args.GetCount() < 1)
        HTHROW(HServerException, kNotFound);
    const int32_t limitMB = CommandArgInt(args, 0);
    if (limitMB < 0)
        return CommandFalse();
    return CommandBoolean(IsWithinMailLimit(static_cast<uint32_t>(limitMB), GetReceptSize(), GetSentSize(),
                                            GetNoteSize(), 0));
}

const HValue* HMailCommand::GetTotalSize(HArgs&)
{
    RequireLoginUserID();
    return CommandByteCount(GetTotalMailSize());
}

const HValue* HMailCommand::GetTotalSizeMB(HArgs&)
{
    RequireLoginUserID();
    constexpr uint64_t kMB = 1048576;
    const uint64_t bytes = GetTotalMailSize();
    const uint64_t megabytes = bytes / kMB + (bytes % kMB != 0 ? 1 : 0);
    return CommandByteCount(megabytes);
}

const HValue* HMailCommand::GetFormattedTotalSize(HArgs&)
{
    RequireLoginUserID();
    return CommandText(FormatTotalMailSize(GetTotalMailSize()).c_str());
}

const HValue* HMailCommand::IsInvalidTotalSize(HArgs&)
{
    RequireLoginUserID();
    return CommandBoolean(NeedsMailSizeNormalize());
}

const HValue* HMailCommand::NormalizeTotalSize(HArgs&)
{
    return CommandBoolean(NormalizeMailSizes());
}
