// Requests and approvals of the command object "WorkFlow": composing a
// request in the session's draft, sending it, acting on the step that waits
// for the user, stopping, deleting and re-routing requests, and the queries
// of who acts now. Each method gathers its inputs and makes one call of the
// workflow logic, which checks who may read or change the request. What
// changes a running request or deletes one also needs the session's form
// post, so that another site cannot make a user's browser approve or stop.
#include <string>
#include <vector>

#include "QV/command/HWorkFlowCommand.h"
#include "QV/server/HCGIArgs.h"
#include "QVObject/common/FormPost.h"
#include "QVObject/common/LoginUserID.h"
#include "QVObject/workflow/HWorkFlowWork.h"
#include "QVObject/workflow/WorkFlowBoxes.h"
#include "QVObject/workflow/WorkFlowCompose.h"
#include "QVObject/workflow/WorkFlowDelete.h"
#include "QVObject/workflow/WorkFlowHandle.h"
#include "QVObject/workflow/WorkFlowItemValues.h"
#include "QVObject/workflow/WorkFlowMembers.h"
#include "QVObject/workflow/WorkFlowRoute.h"
#include "QVObject/workflow/WorkFlowSearches.h"
#include "QVObject/workflow/WorkFlowSend.h"
#include "QVObject/workflow/WorkFlowStore.h"
#include "TXTools/process/HException.h"
#include "objects/model/ObjectLookup.h"
#include "objects/model/SharedValues.h"
#include "objects/shell/HGeneralSystem.h"
#include "script/ScriptObjectSupport.h"

namespace {

// Besides things that are not there, this code also answers malformed arguments, such as an
// unknown box name or an id that is not an integer in WorkRemove.
constexpr int kNotFound = 501;
constexpr int kNotAdministrator = 10104;
constexpr int kBadValue = 10201;
constexpr int kValueMissing = 10204;
constexpr int kRouteChangeNotAllowed = 16321;
constexpr int kDefaultNameCount = 3;

constexpr auto ID = RequestParameterID;
constexpr auto Int = RequestParameterInt;

// True as soon as the parameter was sent, even with an empty value. That suits submit buttons,
// where the name alone tells which one was pressed; Given below also asks for a value.
bool Present(const char* name)
{
    return GetRequestArgs().Find(name) != nullptr;
}

bool Given(const char* name)
{
    return !RequestParameter(name).IsEmpty();
}

// Tests the argument's type and converts nothing, so the text "12" is not an integer here. The
// methods check this before they call IntegerArgID.
bool IsInteger(HArgs& args, int index)
{
    return CommandArg(args, index).GetTag() == HValue::kInteger;
}

// Needs IsInteger to have passed for the same index. A negative integer turns into a large
// unsigned id through the cast.
uint32_t IntegerArgID(HArgs& args, int index)
{
    return static_cast<uint32_t>(CommandArg(args, index).GetInt());
}

// Hands over the vector's own storage as pointer and count, so each caller keeps the vector in a
// named local until the workflow call has returned.
HWorkFlowUploads Uploads(const std::vector<HUploadedFile*>& files)
{
    return HWorkFlowUploads(files.data(), files.size());
}

// The request parameter of that name set to the value, added when absent.
void SetParameter(const char* name, const HValue& value)
{
    GetRequestArgs().FindOrAdd(name)->GetValue() = value;
}

// A change of a running request, or its deletion, by the logged-in user
// from a form of this site.
void RequireLoginPost()
{
    RequireLoginUserID();
    RequireFormPost();
}

// The route changes share their checks: allowed by the root, the request
// and step named, the new handler given.
void CheckMemberChange(bool needsMember)
{
    // The order decides which error a page sees: login, then the root's permission, then the ids,
    // then the new handler. "MID" is asked for when a handler is replaced; adding one has no
    // member to name.
    RequireLoginUserID();
    if (!IsRouteChangeAllowed())
        HTHROW(HWorkFlowException, kRouteChangeNotAllowed);
    if (!Given("WID") || !Given("TID") || (needsMember && !Given("MID")))
        HTHROW(HServerException, kNotFound);
    if (!Given("NewUser"))
        HTHROW(HServerException, kValueMissing);
}

// The answer is a pointer, so the value is first stored in the script result, which is still there
// after the return. Pointing at the parameter could leave the caller with a value that is already
// gone.
const HValue* ItemValueAnswer(const HValue& value)
{
    if (value.IsEmpty())
        return CommandNull();
    return &(GetScriptResult() = value);
}

} // namespace

const HValue* HWorkFlowCommand::WorkCreate(HArgs&)
{
    RequireLoginUserID();
    const std::vector<HUploadedFile*> files = GetUploadedFiles();
    ::WorkCreate(GetRequestArgs(), Uploads(files));
    return CommandNull();
}

const HValue* HWorkFlowCommand::WorkDelete(HArgs&)
{
    RequireLoginUserID();
    ::WorkDelete(ID("WID"), true, true, true);
    return CommandNull();
}

const HValue* HWorkFlowCommand::WorkRemove(HArgs& args)
{
    RequireLoginUserID();
    // Fewer than two arguments is a call with nothing to do, not an error; a wrong box or id below
    // does throw.
    if (args.GetCount() < 2)
        return CommandNull();
    const HBasicString<> box = CommandArgText(args, 0);
    // The flag doubles as the choice of box: "Recept" gives true, "Sent" gives false, in any
    // letter case. Any other name must be refused below, or it would be taken for "Sent".
    const bool recept = CompareTextNoCase(box.GetText(), "Recept") == 0;
    if ((!recept && CompareTextNoCase(box.GetText(), "Sent") != 0) || !IsInteger(args, 1))
        HTHROW(HServerException, kNotFound);
    ::WorkRemove(IntegerArgID(args, 1), recept);
    return CommandNull();
}

const HValue* HWorkFlowCommand::DraftWorkRemove(HArgs& args)
{
    RequireLoginUserID();
    // An empty argument does nothing, while one that is present but no integer throws 501. The
    // order matters, since an empty value would fail the integer test too.
    if (CommandArgIsEmpty(args, 0))
        return CommandNull();
    if (!IsInteger(args, 0))
        HTHROW(HServerException, kNotFound);
    ::DraftWorkRemove(IntegerArgID(args, 0));
    return CommandNull();
}

const HValue* HWorkFlowCommand::WorkCancel(HArgs&)
{
    // Drops the draft being composed in the session; a request already sent is stopped through
    // WorkStop instead.
    RequireLoginUserID();
    ClearWorkDraft();
    return CommandNull();
}

const HValue* HWorkFlowCommand::WorkModify(HArgs& args)
{
    RequireLoginUserID();
    // The flag passed on is the argument reversed: 0 passes true, any other number false.
    // WorkRouteAll turns its argument round in the same way.
    const std::vector<HUploadedFile*> files = GetUploadedFiles();
    ::WorkModify(GetRequestArgs(), Uploads(files), CommandArgInt(args, 0) == 0);
    return CommandNull();
}

const HValue* HWorkFlowCommand::WorkRouteAll(HArgs& args)
{
    RequireLoginUserID();
    ::WorkRouteAll(GetRequestArgs(), CommandArgInt(args, 0) == 0);
    return CommandNull();
}

const HValue* HWorkFlowCommand::WorkCheck(HArgs&)
{
    RequireLoginUserID();
    ::WorkCheck();
    return CommandNull();
}

const HValue* HWorkFlowCommand::WorkSend(HArgs&)
{
    RequireLoginPost();
    ::WorkSend();
    return CommandNull();
}

const HValue* HWorkFlowCommand::WorkReSend(HArgs&)
{
    RequireLoginPost();
    ::WorkReSend();
    return CommandNull();
}

const HValue* HWorkFlowCommand::WorkDraft(HArgs&)
{
    RequireLoginUserID();
    ::WorkDraft();
    return CommandNull();
}

const HValue* HWorkFlowCommand::WorkHandle(HArgs&)
{
    RequireLoginPost();
    // More than one of these names may arrive in one post; which of them wins is left to
    // ChooseHandleAction.
    const bool approve = Present("Approve");
    const bool reject = Present("Reject");
    const bool confirm = Present("Confirm");
    const bool sendBack = Present("SentBack");
    // The parameters are four bools in the order approve, reject, send back, confirm, which
    // differs from the order of the lines above. The compiler would not notice two of them
    // swapped.
    const HandleAction action = ChooseHandleAction(approve, reject, sendBack, confirm);
    uint32_t agent = 0;
    // An agent counts with "Confirm" alone. Confirm with Agent=1 and UID=7 passes agent 7, the
    // same fields with Approve pass 0, and Confirm with Agent=1 but no UID throws 10204.
    if (confirm && Int("Agent") != 0) {
        if (!Given("UID"))
            HTHROW(HServerException, kValueMissing);
        agent = ID("UID");
    }
    // The three flags are read and passed on whatever the action is.
    DismissFlags dismiss;
    dismiss.resent = Int("ResentConfirm") != 0;
    dismiss.rejected = Int("RejectConfirm") != 0;
    dismiss.cancelled = Int("CancelConfirm") != 0;
    ProcessHandle(ID("WID"), action, RequestParameter("Comment"), agent, dismiss);
    return CommandNull();
}

const HValue* HWorkFlowCommand::WorkFinish(HArgs&)
{
    RequireLoginUserID();
    // "WID" may hold several ids here, unlike in the other methods. With none the call gets a
    // count of 0, and the pointer must then not be read.
    const std::vector<uint32_t> ids = RequestParameterIDs("WID");
    ::WorkFinish(ids.data(), static_cast<int32_t>(ids.size()));
    return CommandNull();
}

const HValue* HWorkFlowCommand::WorkItemValue(HArgs& args)
{
    RequireLoginUserID();
    if (CommandArgIsEmpty(args, 0) || CommandArgIsEmpty(args, 1))
        return CommandNull();
    return ItemValueAnswer(GetWorkItemValue(CommandArgID(args, 0), CommandArgID(args, 1)));
}

const HValue* HWorkFlowCommand::DraftWorkItemValue(HArgs& args)
{
    RequireLoginUserID();
    if (CommandArgIsEmpty(args, 0) || CommandArgIsEmpty(args, 1))
        return CommandNull();
    return ItemValueAnswer(GetDraftItemValue(CommandArgID(args, 0), CommandArgID(args, 1)));
}

const HValue* HWorkFlowCommand::FilesClear(HArgs&)
{
    RequireLoginUserID();
    const std::vector<HUploadedFile*> files = GetUploadedFiles();
    ::FilesClear(GetRequestArgs(), Uploads(files));
    return CommandNull();
}

const HValue* HWorkFlowCommand::FileClear(HArgs&)
{
    RequireLoginUserID();
    const std::vector<HUploadedFile*> files = GetUploadedFiles();
    ::FileClear(GetRequestArgs(), Uploads(files));
    return CommandNull();
}

const HValue* HWorkFlowCommand::AddWorkMember(HArgs&)
{
    CheckMemberChange(false);
    ::AddWorkMember(ID("WID"), ID("TID"), ID("NewUser"), RequestParameter("Comment"));
    return CommandNull();
}

const HValue* HWorkFlowCommand::ChangeWorkMember(HArgs&)
{
    CheckMemberChange(true);
    ::ChangeWorkMember(ID("WID"), ID("TID"), ID("MID"), ID("NewUser"), RequestParameter("Comment"));
    return CommandNull();
}

const HValue* HWorkFlowCommand::WorkStop(HArgs&)
{
    RequireLoginPost();
    CancelWork(ID("WID"), RequestParameter("CancelComment"));
    return CommandNull();
}

const HValue* HWorkFlowCommand::GetCurrentTitle(HArgs& args)
{
    const uint32_t userID = RequireLoginUserID();
    // One answer, 0, serves an argument that is no integer, a request that is not there or not
    // readable, and a request with no step for the user.
    const HValue* none = CommandInt(0);
    if (!IsInteger(args, 0))
        return none;
    // A request the user may not read answers as one that does not exist.
    HWorkFlowWork* work = FindWork(IntegerArgID(args, 0));
    if (!work || !IsRequestReadable(work))
        return none;
    HObject* step = FindStepForUser(work->GetObject("Titles"), userID);
    return CommandInt(step ? static_cast<int32_t>(step->GetID()) : 0);
}

const HValue* HWorkFlowCommand::GetCurrentMember(HArgs& args)
{
    const uint32_t userID = RequireLoginUserID();
    // Reset before the arguments are checked, so that a page calling this for several members does
    // not read the flag of an earlier call after an early return.
    SetParameter("ChangedMember", HValue().SetInt(0));
    if (!IsInteger(args, 0) || !IsInteger(args, 1))
        return CommandInt(0);
    bool changed = false;
    bool confirmed = false;
    // The return value has room for the member id alone, so the two flags the call fills travel to
    // the page as request parameters.
    const uint32_t member =
        ::GetCurrentMember(IntegerArgID(args, 0), IntegerArgID(args, 1), userID, changed, confirmed);
    if (changed)
        SetParameter("ChangedMember", HValue().SetInt(1));
    if (confirmed)
        SetParameter("ConfirmedMember", HValue().SetInt(1));
    return CommandInt(static_cast<int32_t>(member));
}

const HValue* HWorkFlowCommand::GetCurrentUserName(HArgs& args)
{
    RequireLoginUserID();
    if (!IsInteger(args, 0))
        return CommandNull();
    // The count is optional: without an integer there, three names are asked for. An explicit 0
    // asks for none and answers null.
    const int count = IsInteger(args, 1) ? CommandArgInt(args, 1) : kDefaultNameCount;
    if (count == 0)
        return CommandNull();
    return CommandText(::GetCurrentUserName(IntegerArgID(args, 0), count).c_str());
}

const HValue* HWorkFlowCommand::IsCurrentUserMyself(HArgs& args)
{
    RequireLoginUserID();
    if (!IsInteger(args, 0))
        return CommandFalse();
    return CommandBoolean(::IsCurrentUserMyself(IntegerArgID(args, 0)));
}

const HValue* HWorkFlowCommand::CheckWorkHandle(HArgs& args)
{
    RequireLoginUserID();
    if (!IsInteger(args, 0))
        return CommandFalse();
    return CommandBoolean(IsInHandleBox(IntegerArgID(args, 0)));
}

const HValue* HWorkFlowCommand::DeleteAllWork(HArgs& args)
{
    if (!GetGeneralSystem()->IsAdmin())
        HTHROW(HServerException, kNotAdministrator);
    // A missing or unreadable date goes on as the none date; DeleteOldWorks has to decide what
    // that means.
    const HDate* date = RequestParameter("DeleteDate").GetDate();
    int32_t more = 0;
    DeleteOldWorks(Int("FID"), date ? *date : HDate::None(), more);
    // The first argument names the request parameter that tells the page whether more is left to
    // delete, so that it can call again. Without a name this is not reported, and the answer is
    // true either way.
    const HBasicString<> name = CommandArgText(args, 0);
    if (!name.IsEmpty())
        SetParameter(name.GetText(), more != 0 ? GetTrueValue() : GetFalseValue());
    return &(GetScriptResult() = GetTrueValue());
}

const HValue* HWorkFlowCommand::TitlesContainsUser(HArgs& args)
{
    if (args.GetCount() < 1)
        return CommandFalse();
    // The request comes from the parameter "WID" but the user from the first argument; a second
    // argument other than 0 sets the flag.
    return CommandBoolean(::TitlesContainsUser(ID("WID"), CommandArgID(args, 0), CommandArgInt(args, 1) != 0));
}
