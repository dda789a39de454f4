// Drafts, lists and helpers of the command object "WorkFlow": the editing
// drafts of a request and of a route step, the box searches, the managers'
// paging over every request, the user's forward setting and the formatting
// and checking helpers of the workflow pages.
#include "QV/command/HWorkFlowCommand.h"

#include <string>
#include <vector>

#include "QV/server/HCGIArgs.h"
#include "QVObject/common/FormPost.h"
#include "QVObject/common/IdVectors.h"
#include "QVObject/workflow/WorkFlowAccess.h"
#include "QVObject/workflow/WorkFlowCompose.h"
#include "QVObject/workflow/WorkFlowMail.h"
#include "QVObject/workflow/WorkFlowNumbers.h"
#include "QVObject/workflow/WorkFlowRouteTemplates.h"
#include "QVObject/workflow/WorkFlowSearches.h"
#include "QVObject/workflow/WorkFlowStore.h"
#include "TXTools/process/HException.h"
#include "TXTools/strings/ZeroTerminatedText.h"
#include "objects/model/HCollection.h"
#include "objects/model/HIterator.h"
#include "objects/model/HTarget.h"
#include "objects/model/ObjectLookup.h"
#include "objects/shell/HGeneralSystem.h"
#include "script/ScriptNames.h"

namespace {

constexpr int kNotFound = 501;
// Fraction digits a shown number has at most.
constexpr int32_t kMaxPrecision = 9;

std::string Text(const char* name)
{
    return RequestParameterText(name);
}

// The default handlers the step page submitted: for a Serial step its one
// "DefUser" (0, the omitted handler, or an existing user); for the others
// the omitted handler alone when the name "0" is set, else every user
// whose id is set as a name.
std::vector<int32_t> SubmittedDefaults(const std::string& type)
{
    std::vector<int32_t> ids;
    if (StrICmp(type.c_str(), "Serial") == 0) {
        const std::vector<HValue> users = RequestParameterValues("DefUser");
        if (users.empty() || users.front().IsEmpty() || IsEmptyText(users.front().GetString()))
            return ids;
        const uint32_t id = users.front().GetDWord();
        if (id == 0 || SystemCollectionHolds("Users", id))
            ids.push_back(static_cast<int32_t>(id));
        return ids;
    }
    if (LookupValue("0").GetInt() != 0)
        return {0};
    auto* users = InterfaceOf<HCollection>(GetGeneralSystem()->GetObject("Users"));
    for (HIterator* each = users ? users->GetIterator() : nullptr; each && each->HasNext();)
        if (HObject* user = each->GetNext())
            if (LookupValue(std::to_string(user->GetID()).c_str()).GetInt() != 0)
                ids.push_back(static_cast<int32_t>(user->GetID()));
    return ids;
}

// The value's text in the request parameter list, added when absent.
void SetRequestParameter(const char* name, int32_t value)
{
    GetRequestArgs().FindOrAdd(name)->GetValue().SetInt(value);
}

} // namespace

const HValue* HWorkFlowCommand::ValueToString(HArgs& args)
{
    int32_t precision = args.GetCount() > 1 ? CommandArgInt(args, 1) : -1;
    if (precision > kMaxPrecision)
        precision = kMaxPrecision;
    const bool separators = args.GetCount() > 2 ? CommandArgInt(args, 2) != 0 : true;
    std::string text;
    ::ValueToString(CommandArg(args, 0), precision, separators, text);
    return CommandText(text.c_str());
}

const HValue* HWorkFlowCommand::DateCheck(HArgs& args)
{
    const bool named = args.GetCount() == 2;
    const std::string startName = named ? CommandArgText(args, 0).GetText() : "StartDate";
    const std::string endName = named ? CommandArgText(args, 1).GetText() : "EndDate";
    // Each text is copied: the text form of a date value lasts only until
    // the next one is made.
    const std::string start = LookupValue(startName.c_str()).GetString();
    const std::string end = LookupValue(endName.c_str()).GetString();
    CheckDateRange(start.c_str(), end.c_str());
    return CommandNull();
}

const HValue* HWorkFlowCommand::GetDraftTop(HArgs&)
{
    return CommandObject(GetWorkDraftRoot());
}

const HValue* HWorkFlowCommand::GetWorkDraft(HArgs&)
{
    return CommandObject(GetEditingWork());
}

const HValue* HWorkFlowCommand::GetTitleDraft(HArgs&)
{
    return CommandObject(::GetTitleDraft());
}

const HValue* HWorkFlowCommand::CheckWorkDraft(HArgs&)
{
    return CommandBoolean(HasWorkDraft());
}

const HValue* HWorkFlowCommand::ClearTitleDraft(HArgs&)
{
    ::ClearTitleDraft();
    return CommandNull();
}

const HValue* HWorkFlowCommand::FormDraftSetDefUser(HArgs& args)
{
    if (args.GetCount() < 2)
        HTHROW(HServerException, kNotFound);
    const int32_t userID = CommandArgInt(args, 1);
    SetTitleDraftDefUser(userID >= 0, CommandArgText(args, 0).GetText(), userID);
    return CommandNull();
}

const HValue* HWorkFlowCommand::SetFormDraft(HArgs& args)
{
    const bool hasNameIndex = args.GetCount() > 0 && !CommandArgIsEmpty(args, 0);
    const std::string type = Text("Type");
    const std::vector<int32_t> ids = SubmittedDefaults(type);
    const bool omittedOnly = ids.size() == 1 && ids.front() == 0;
    const int32_t force = !ids.empty() && !omittedOnly ? RequestParameterInt("ForceUseDefault") : 0;
    SetTitleDraft(type.c_str(), Text("TitleName").c_str(), hasNameIndex,
                  hasNameIndex ? CommandArg(args, 0) : HValue::GetNullValue(), ids, force);
    return CommandNull();
}

const HValue* HWorkFlowCommand::CreateListSearchTemporary(HArgs&)
{
    EnsurePersonalListSearch();
    return CommandNull();
}

const HValue* HWorkFlowCommand::CompareAsString(HArgs& args)
{
    return CommandInt(
        CompareTextNoCase(CommandArgText(args, 0).GetText(), CommandArgText(args, 1).GetText()));
}

const HValue* HWorkFlowCommand::GetListIndex(HArgs& args)
{
    RequireWorkFlowManager();
    if (args.GetCount() < 2)
        HTHROW(HServerException, kNotFound);
    int32_t previous = -1;
    int32_t next = -1;
    const bool listed = ::GetListIndex(CommandArgInt(args, 0), CommandArgInt(args, 1), previous, next);
    SetRequestParameter("Prev", previous);
    SetRequestParameter("Next", next);
    return CommandBoolean(listed);
}

const HValue* HWorkFlowCommand::CheckSpace(HArgs& args)
{
    RequireWorkFlowLogin();
    if (args.GetCount() < 1)
        return CommandFalse();
    return CommandBoolean(IsBlankText(CommandArgText(args, 0).GetText()));
}

const HValue* HWorkFlowCommand::GetSearch(HArgs& args)
{
    if (CommandArg(args, 0).GetTag() != HValue::kString)
        return CommandNull();
    HObject* search = ::GetSearch(CommandArg(args, 0).GetString());
    return search ? CommandObject(search) : CommandNull();
}

const HValue* HWorkFlowCommand::SetUserNotifyForward(HArgs&)
{
    // Where the workflow mails go is changed only from the user's own form.
    RequireWorkFlowLogin();
    RequireFormPost();
    ::SetUserNotifyForward(RequestParameterInt("WFNotifyForward"), Text("WFNotifyForwardType").c_str(),
                           Text("WFNotifyForwardAddress").c_str());
    return CommandNull();
}
