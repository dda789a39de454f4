// The command object "MyFolder" (see HMyFolderCommand.h). Folder values
// are resolved as the mail folders' are: an id, 0 or empty for the Inbox,
// or the name of a special folder. Sizes are 64-bit from the store to the
// answer, so that memo totals past 2 GB compare and divide right.
#include "QV/command/HMyFolderCommand.h"

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "QV/command/ImportCSVFile.h"
#include "QV/server/HCGIArgs.h"
#include "QVObject/common/FormPost.h"
#include "QVObject/common/HFolder.h"
#include "QVObject/common/LoginUserID.h"
#include "QVObject/myfolder/HMyFolderSearchCollection.h"
#include "QVObject/myfolder/MyFolderElements.h"
#include "QVObject/myfolder/MyFolderFilters.h"
#include "QVObject/myfolder/MyFolderLookups.h"
#include "QVObject/myfolder/MyFolders.h"
#include "TXTools/process/HException.h"

namespace {

constexpr int kNotFound = 501;
constexpr int kBadInput = 10204;
constexpr int kMaxMemoLimitRows = 100000;

// The request's parameters as the folder logic reads a form: by name.
class HRequestForm : public HObject {
public:
    const HValue* GetProperty(const char* name) override { return &RequestParameter(name); }
};

HBasicString<> ParameterText(const char* name)
{
    return HBasicString<>(RequestParameter(name).GetString());
}

// A deletion of the user's own data: a guest meets the login's refusal
// first, anybody else needs the session's posted form.
void RequireOwnFormPost()
{
    RequireLoginUser();
    RequireFormPost();
}

// The request parameter of that name set to true or false (added when
// missing); nothing for an empty name.
void SetResultParameter(const HBasicString<>& name, bool value)
{
    if (name.IsEmpty())
        return;
    GetRequestArgs().FindOrAdd(name.GetText())->GetValue().SetInt(value ? 1 : 0);
}

const HValue* CommandCount(int64_t count)
{
    constexpr int64_t kMost = std::numeric_limits<int32_t>::max();
    return CommandInt(static_cast<int32_t>(count > kMost ? kMost : count));
}

// Whether a listed element stands for a message: the Trash's clean-up then
// also takes message elements.
bool ListsMessage(const std::vector<uint32_t>& ids)
{
    for (uint32_t id : ids) {
        if (IsMessageElement(FindMyFolderElement(id)))
            return true;
    }
    return false;
}

// The target folder of a filter form: required, then resolved strictly.
uint32_t FilterFolder()
{
    const HValue& folder = RequestParameter("FID");
    if (folder.IsEmpty() || std::string(folder.GetString()) == "-1")
        HTHROW(HServerException, kBadInput);
    return ResolveMyFolder(folder, true);
}

}  // namespace

const HValue* HMyFolderCommand::Call(const char* method, HArgs& args)
{
    static const HCommandMethod<HMyFolderCommand> table[] = {
        {"Add", 0, &HMyFolderCommand::Add},
        {"Modify", 0, &HMyFolderCommand::Modify},
        {"Delete", 2, &HMyFolderCommand::Delete},
        {"Subscribe", 0, &HMyFolderCommand::Subscribe},
        {"SubscribeFolder", 0, &HMyFolderCommand::SubscribeFolder},
        {"UnsubscribeFolder", 0, &HMyFolderCommand::UnsubscribeFolder},
        {"IsSubscribedFolder", 0, &HMyFolderCommand::IsSubscribedFolder},
        {"GetFolder", 0, &HMyFolderCommand::GetFolder},
        {"DeleteAllElements", 0, &HMyFolderCommand::DeleteAllElements},
        {"MoveElements", 0, &HMyFolderCommand::MoveElements},
        {"DeleteElements", 1, &HMyFolderCommand::DeleteElements},
        {"RemoveElement", 0, &HMyFolderCommand::RemoveElement},
        {"IsSubscribedElement", 0, &HMyFolderCommand::IsSubscribedElement},
        {"AddMemo", 0, &HMyFolderCommand::AddMemo},
        {"ModifyMemo", 0, &HMyFolderCommand::ModifyMemo},
        {"GetMemoSizeKB", 0, &HMyFolderCommand::GetMemoSizeKB},
        {"GetMemoTotalSizeMB", 0, &HMyFolderCommand::GetMemoTotalSizeMB},
        {"AddFilter", 0, &HMyFolderCommand::AddFilter},
        {"ModifyFilter", 0, &HMyFolderCommand::ModifyFilter},
        {"DeleteFilter", 0, &HMyFolderCommand::DeleteFilter},
        {"TestFilter", 1, &HMyFolderCommand::TestFilter},
        {"GetSearch", 0, &HMyFolderCommand::GetSearch},
        {"GetMemoUserLimit", 0, &HMyFolderCommand::GetMemoUserLimit},
        {"SetMemoLimit", 1, &HMyFolderCommand::SetMemoLimit},
        {"SetMemoUserLimit", 2, &HMyFolderCommand::SetMemoUserLimit},
        {"AddMemoUserLimit", 0, &HMyFolderCommand::AddMemoUserLimit},
        {"CheckMemoLimit", 0, &HMyFolderCommand::CheckMemoLimit},
        {"ImportCSV", 0, &HMyFolderCommand::ImportCSV},
        {"SetTrash", 0, &HMyFolderCommand::SetTrash},
        {"CanUseTrash", 0, &HMyFolderCommand::CanUseTrash},
    };
    return DispatchCommand(*this, table, method, args);
}

const HValue* HMyFolderCommand::Add(HArgs&)
{
    const HBasicString<> name = ParameterText("Name");
    const HBasicString<> memo = ParameterText("Memo");
    return CommandInt(static_cast<int32_t>(
        AddMyFolder(name.GetText(), memo.GetText(), RequestParameter("PID").GetDWord())));
}

const HValue* HMyFolderCommand::Modify(HArgs&)
{
    const HBasicString<> name = ParameterText("Name");
    const HBasicString<> memo = ParameterText("Memo");
    const uint32_t id = ResolveMyFolder(RequestParameter("FID"), true);
    ModifyMyFolder(id, name.GetText(), memo.GetText(), RequestParameter("PID").GetDWord());
    return CommandNull();
}

const HValue* HMyFolderCommand::Delete(HArgs& args)
{
    RequireOwnFormPost();
    const bool purge = CommandArgInt(args, 0) != 0;
    const HBasicString<> result = CommandArgText(args, 1);
    bool timedOut = false;
    if (::DeleteMyFolder(RequestParameter("FID").GetDWord(), purge, &timedOut))
        SetResultParameter(result, timedOut);
    return CommandNull();
}

const HValue* HMyFolderCommand::Subscribe(HArgs&)
{
    SetMyFolderSubscribeSet(RequestParameterTexts("FID"), RequestParameterIDs("FID"));
    return CommandNull();
}

const HValue* HMyFolderCommand::SubscribeFolder(HArgs&)
{
    HFolder* folder = GetMyFolder(ResolveMyFolder(RequestParameter("FID"), true));
    SetMyFolderSubscribe(folder, true, RequestParameter("SubFolder").GetInt() != 0);
    return CommandNull();
}

const HValue* HMyFolderCommand::UnsubscribeFolder(HArgs&)
{
    HFolder* folder = GetMyFolder(ResolveMyFolder(RequestParameter("FID"), true));
    SetMyFolderSubscribe(folder, false, RequestParameter("SubFolder").GetInt() != 0);
    return CommandNull();
}

const HValue* HMyFolderCommand::IsSubscribedFolder(HArgs& args)
{
    if (args.GetCount() < 1)
        return CommandFalse();
    return CommandBoolean(IsMyFolderSubscribed(ResolveMyFolder(CommandArg(args, 0), true)) != 0);
}

const HValue* HMyFolderCommand::GetFolder(HArgs& args)
{
    if (args.GetCount() < 1)
        return CommandFalse();
    const uint32_t id = ResolveMyFolder(CommandArg(args, 0), false);
    if (!id)
        return CommandNull();
    return CommandObject(FindMyFolder(id));
}

const HValue* HMyFolderCommand::DeleteAllElements(HArgs& args)
{
    if (args.GetCount() < 4)
        return CommandFalse();
    RequireOwnFormPost();
    const uint32_t id = ResolveMyFolder(CommandArg(args, 0), false);
    if (!id)
        return CommandNull();
    const bool recurse = CommandArgInt(args, 1) != 0;
    const bool deleteSubFolders = CommandArgInt(args, 2) != 0;
    const HBasicString<> result = CommandArgText(args, 3);
    bool timedOut = false;
    if (!::DeleteAllElements(id, false, recurse, !deleteSubFolders, &timedOut))
        return CommandFalse();
    SetResultParameter(result, timedOut);
    return CommandTrue();
}

const HValue* HMyFolderCommand::MoveElements(HArgs&)
{
    const uint32_t target = ResolveMyFolder(RequestParameter("PID"), true);
    const std::vector<uint32_t> ids = RequestParameterIDs("EID");
    MoveMyFolderElements(ids, target);
    CleanMyFolderTrash(ListsMessage(ids));
    return CommandNull();
}

const HValue* HMyFolderCommand::DeleteElements(HArgs& args)
{
    RequireOwnFormPost();
    const bool purge = CommandArgInt(args, 0) != 0;
    const bool named = args.GetCount() >= 3;
    const HBasicString<> result = named ? CommandArgText(args, 1) : HBasicString<>();
    const HBasicString<> remaining = named ? CommandArgText(args, 2) : HBasicString<>();
    std::vector<uint32_t> ids = RequestParameterIDs("EID");
    CleanMyFolderTrash(ListsMessage(ids));
    bool timedOut = false;
    if (!RemoveMessageElements(ids, purge, &timedOut) || result.IsEmpty())
        return CommandNull();
    SetResultParameter(result, timedOut);
    if (timedOut && !remaining.IsEmpty()) {
        for (uint32_t id : ids)
            GetRequestArgs().Add(remaining.GetText())->GetValue().SetInt(static_cast<int32_t>(id));
    }
    return CommandNull();
}

const HValue* HMyFolderCommand::RemoveElement(HArgs& args)
{
    if (args.GetCount() < 1)
        return CommandFalse();
    RequireOwnFormPost();
    return CommandBoolean(RemoveMyFolderElements(CommandArgID(args, 0), CommandArgInt(args, 1) != 0) != 0);
}

const HValue* HMyFolderCommand::IsSubscribedElement(HArgs& args)
{
    if (args.GetCount() < 1)
        return CommandFalse();
    return CommandBoolean(IsMyFolderElementSubscribed(CommandArgID(args, 0), CommandArgInt(args, 1) != 0) != 0);
}

const HValue* HMyFolderCommand::AddMemo(HArgs&)
{
    const uint32_t folder = ResolveMyFolder(RequestParameter("PID"), true);
    HRequestForm form;
    const HBasicString<> group = ParameterText("Group");
    return CommandInt(
        static_cast<int32_t>(AddMyFolderMemo(&form, folder, RequestParameterIDs("File"), group.GetText())));
}

const HValue* HMyFolderCommand::ModifyMemo(HArgs&)
{
    HRequestForm form;
    const HBasicString<> group = ParameterText("Group");
    ModifyMyFolderMemo(RequestParameter("EID").GetDWord(), &form, RequestParameterIDs("File"), group.GetText());
    return CommandNull();
}

const HValue* HMyFolderCommand::GetMemoSizeKB(HArgs& args)
{
    if (args.GetCount() < 1)
        return CommandInt(0);
    const int64_t size = GetElementTotalSize(CommandArgID(args, 0));
    return CommandCount(size > 0 ? (size + 1023) / 1024 : size);
}

const HValue* HMyFolderCommand::GetMemoTotalSizeMB(HArgs&)
{
    return CommandCount(GetMemoTotalSize() / 1048576);
}

const HValue* HMyFolderCommand::AddFilter(HArgs&)
{
    const uint32_t folder = FilterFolder();
    HRequestForm form;
    return CommandInt(static_cast<int32_t>(AddMyFolderFilter(&form, folder)));
}

const HValue* HMyFolderCommand::ModifyFilter(HArgs&)
{
    const uint32_t folder = FilterFolder();
    HRequestForm form;
    ModifyMyFolderFilter(RequestParameter("ID").GetDWord(), &form, folder);
    return CommandNull();
}

const HValue* HMyFolderCommand::DeleteFilter(HArgs&)
{
    RequireOwnFormPost();
    DeleteMyFolderFilter(RequestParameter("ID").GetDWord());
    return CommandNull();
}

const HValue* HMyFolderCommand::TestFilter(HArgs& args)
{
    return CommandObject(FindFilterFolder(GetMyFolderElement(CommandArgID(args, 0))));
}

const HValue* HMyFolderCommand::GetSearch(HArgs&)
{
    RequireLoginUser();
    return CommandObject(&GetMyFolderSearch());
}

const HValue* HMyFolderCommand::GetMemoUserLimit(HArgs&)
{
    return CommandInt(GetUserMemoLimit(RequireLoginUserID()));
}

const HValue* HMyFolderCommand::SetMemoLimit(HArgs& args)
{
    ::SetMemoLimit(CommandArgInt(args, 0));
    return CommandNull();
}

const HValue* HMyFolderCommand::SetMemoUserLimit(HArgs& args)
{
    ::SetMemoUserLimit(CommandArgID(args, 0), CommandArgInt(args, 1));
    return CommandNull();
}

const HValue* HMyFolderCommand::AddMemoUserLimit(HArgs&)
{
    const std::vector<uint32_t> users = RequestParameterIDs("CID");
    if (users.empty())
        return CommandNull();
    // Checked once before the first change, so a refusal leaves every
    // user's limit as it was.
    RequireAdministratorPost();
    for (uint32_t user : users)
        ::SetMemoUserLimit(user, 0);
    return CommandNull();
}

const HValue* HMyFolderCommand::CheckMemoLimit(HArgs& args)
{
    // Megabytes to bytes in 64 bits: 2048 MB and more is a limit like any
    // other, not a wrapped negative count.
    const int64_t megabytes = CommandArgInt(args, 1);
    return CommandInt(IsMemoLimitExceeded(megabytes > 0 ? megabytes << 20 : 0));
}

const HValue* HMyFolderCommand::ImportCSV(HArgs&)
{
    // Every row checks the administrator too; checked first, a refused
    // import reads no file.
    RequireAdministratorPost();
    const HBasicString<> encoding = ParameterText("fencoding");
    const int rejected = ImportCSVFile(
        nullptr, "Quaden", "MemoLimit", encoding.GetText(), RequestParameter("ItemName").GetInt() != 0,
        [](const HCsvRow& row) {
            ImportMemoLimitRow(row);
            return 0;
        },
        kMaxMemoLimitRows);
    if (rejected < 0)
        HTHROW(HServerException, kNotFound);
    return CommandInt(rejected);
}

const HValue* HMyFolderCommand::SetTrash(HArgs&)
{
    const int32_t useTrash = RequestParameter("UseTrash").GetInt();
    const HValue& dusts = RequestParameter("Dusts");
    const int32_t days = dusts.GetInt();
    SetMyFolderTrash(useTrash, dusts.IsEmpty() ? nullptr : &days);
    return CommandNull();
}

const HValue* HMyFolderCommand::CanUseTrash(HArgs&)
{
    return CommandBoolean(IsMyFolderTrashUsed());
}
