// The method table, the choice of the view to show and the view edits.
#include "QV/dbcommand/HDBViewCommand.h"

#include <string>
#include <vector>

#include "QV/dbcommand/DBCommandAccess.h"
#include "QV/server/HCGIArgs.h"
#include "QVObject/common/FormPost.h"
#include "QVObject/db/access/HDBAccess.h"
#include "QVObject/db/catalogue/DBNavigation.h"
#include "QVObject/db/links/HDBDefault.h"
#include "QVObject/db/links/HDBScripts.h"
#include "QVObject/db/search/DBCollectionWalk.h"
#include "QVObject/db/views/DBViewFormatSettings.h"
#include "QVObject/db/views/DBViewSettings.h"
#include "QVObject/db/views/HDBView.h"
#include "TXTools/process/HException.h"
#include "TXTools/strings/ZeroTerminatedText.h"

namespace {

// Both codes travel in an HQVException. The first answers a request that names a view, or "all",
// which may not be shown; the second means that the search for a view to fall back on found none.
constexpr int kViewRefused = 13751;
constexpr int kNoViewUsable = 13753;

uint32_t RequestDID()
{
    return RequestParameterID("DID");
}

bool IsAll(const HValue& value)
{
    // GetText can yield null, so it is tested before StrICmp reads it. Case is ignored: "ALL" and
    // "all" both count.
    const char* text = value.GetText();
    return text && StrICmp(text, "all") == 0;
}

// Missing view list or view: false, or HServerException 501 when strict;
// else whether the view admits the logged-in user.
bool IsViewUsable(uint32_t did, uint32_t viewID, bool strict)
{
    // A database without a view list and a list without this view both leave view null, so one
    // test covers the two cases.
    HDBViews* views = FindViewsByDID(did);
    HDBView* view = views ? views->GetView(viewID) : nullptr;
    if (!view) {
        if (strict)
            HTHROW(HServerException, 501);
        return false;
    }
    // IsDenied answers zero for a user who is admitted, hence the comparison. The strict flag goes
    // on to it as well.
    return view->IsDenied(strict) == 0;
}

// Searches in a fixed order: the default view, then "all", then the first listed view that admits
// the user. With default 5 refused, "all" not allowed and views 2 and 7 of which only 7 admits the
// user, the result is 7. A view comes back as an integer and "all" as text, so callers must expect
// both.
const HValue* FirstUsableView(uint32_t did)
{
    const uint32_t preferred = GetDefaultVID(did);
    // Zero means that no default is set. The lenient check passes over a default that no longer
    // exists instead of ending the request with 501.
    if (preferred && IsViewUsable(did, preferred, false))
        return CommandInt(static_cast<int32_t>(preferred));
    if (IsAllViewAllowedByDID(did))
        return CommandText("all");
    if (HDBViews* views = FindViewsByDID(did)) {
        // The ids are gathered first because IsViewUsable looks the view list up again; that way
        // the checks run after the walk has ended, and the loop can stop at the first hit.
        std::vector<uint32_t> ids;
        EveryCollectionMember(views, [&](HObject* member) { ids.push_back(member->GetID()); });
        for (uint32_t id : ids)
            if (IsViewUsable(did, id, false))
                return CommandInt(static_cast<int32_t>(id));
    }
    HTHROW(HQVException, kNoViewUsable);
}

}  // namespace

// A method can be called by name through Call only if it has a row here, so a new one needs a row
// besides its declaration. The two rows with 3 are the methods that take the database id as
// argument 0 and read arguments 0 to 2; the others take the database from the request's "DID".
const HValue* HDBViewCommand::Call(const char* method, HArgs& args)
{
    static const HCommandMethod<HDBViewCommand> table[] = {
        {"CheckViewID", 0, &HDBViewCommand::CheckViewID},
        {"IsUsableView", 0, &HDBViewCommand::IsUsableView},
        {"IsNoWrapFieldName", 0, &HDBViewCommand::IsNoWrapFieldName},
        {"RecordListCSS", 0, &HDBViewCommand::RecordListCSS},
        {"RecordListCondCSS", 0, &HDBViewCommand::RecordListCondCSS},
        {"RecordListPrintCSS", 0, &HDBViewCommand::RecordListPrintCSS},
        {"RecordListPrintCondCSS", 0, &HDBViewCommand::RecordListPrintCondCSS},
        {"CategoryFieldCSS", 0, &HDBViewCommand::CategoryFieldCSS},
        {"CategoryFieldPrintCSS", 0, &HDBViewCommand::CategoryFieldPrintCSS},
        {"Add", 0, &HDBViewCommand::Add},
        {"Modify", 0, &HDBViewCommand::Modify},
        {"Copy", 0, &HDBViewCommand::Copy},
        {"SetName", 0, &HDBViewCommand::SetName},
        {"Delete", 0, &HDBViewCommand::Delete},
        {"Format", 0, &HDBViewCommand::Format},
        {"SetAllView", 0, &HDBViewCommand::SetAllView},
        {"SetAccess", 0, &HDBViewCommand::SetAccess},
        {"AddField", 0, &HDBViewCommand::AddField},
        {"RemoveField", 0, &HDBViewCommand::RemoveField},
        {"AddCondFormat", 0, &HDBViewCommand::AddCondFormat},
        {"ModifyCondFormat", 0, &HDBViewCommand::ModifyCondFormat},
        {"DeleteCondFormat", 0, &HDBViewCommand::DeleteCondFormat},
        {"CopyCondFormat", 0, &HDBViewCommand::CopyCondFormat},
        {"SetFormatsFlag", 0, &HDBViewCommand::SetFormatsFlag},
        {"SetFormats", 0, &HDBViewCommand::SetFormats},
        {"GetStartDate", 0, &HDBViewCommand::GetStartDate},
        {"GetCalendarRecordIDArray", 0, &HDBViewCommand::GetCalendarRecordIDArray},
        {"GetCalendarListRecordIDArray", 0, &HDBViewCommand::GetCalendarListRecordIDArray},
        {"SetCalendarView", 0, &HDBViewCommand::SetCalendarView},
        {"SetCategoryView", 0, &HDBViewCommand::SetCategoryView},
        {"IsEnableCategoryField", 0, &HDBViewCommand::IsEnableCategoryField},
        {"ExistEnableCategoryField", 0, &HDBViewCommand::ExistEnableCategoryField},
        {"InlineStyle", 0, &HDBViewCommand::InlineStyle},
        {"RowCondFormatCSS", 0, &HDBViewCommand::RowCondFormatCSS},
        {"RowCondFormatPrintCSS", 0, &HDBViewCommand::RowCondFormatPrintCSS},
        {"AddRowCondFormat", 0, &HDBViewCommand::AddRowCondFormat},
        {"ModifyRowCondFormat", 0, &HDBViewCommand::ModifyRowCondFormat},
        {"CopyRowCondFormat", 0, &HDBViewCommand::CopyRowCondFormat},
        {"DeleteRowCondFormat", 3, &HDBViewCommand::DeleteRowCondFormat},
        {"GetHitRowCondClass", 3, &HDBViewCommand::GetHitRowCondClass},
    };
    return DispatchCommand(*this, table, method, args);
}

// Settles on a view in three ways: the view argument if given, else the view of the script in
// argument 1, else FirstUsableView. Only the last way looks for a substitute; a view that was
// asked for, directly or through a script, is either shown or refused with an exception.
const HValue* HDBViewCommand::CheckViewID(HArgs& args)
{
    const uint32_t did = RequestDID();
    const HValue& requested = CommandArg(args, 0);
    bool all = IsAll(requested);
    uint32_t candidate = requested.GetDWord();
    if (requested.IsEmpty()) {
        if (CommandArgIsEmpty(args, 1))
            return FirstUsableView(did);
        HDBScripts* scripts = FindScriptsByDID(did);
        HDBScript* script = scripts ? scripts->GetScript(CommandArgID(args, 1)) : nullptr;
        if (!script)
            HTHROW(HServerException, 501);
        // A script whose view is 0 stands for "all". It still has to pass the "all" check below,
        // just as a script with view 12 goes on to the check of view 12.
        candidate = script->GetView();
        all = candidate == 0;
    }
    // This test comes before candidate is used, since the number read from the text "all" or from
    // a script without a view names no view.
    if (all) {
        if (!IsAllViewAllowedByDID(did))
            HTHROW(HQVException, kViewRefused);
        return CommandText("all");
    }
    // The strict check has already thrown 501 for a view that does not exist, so 13751 here means
    // a view that exists but does not admit the user.
    if (!IsViewUsable(did, candidate, true))
        HTHROW(HQVException, kViewRefused);
    return CommandInt(static_cast<int32_t>(candidate));
}

// Asks the same questions as CheckViewID but answers false where that one throws, which lets a
// page test a view without ending the request. An empty argument gets no fallback to a script or a
// default.
const HValue* HDBViewCommand::IsUsableView(HArgs& args)
{
    const uint32_t did = RequestDID();
    if (IsAll(CommandArg(args, 0)))
        return CommandBoolean(IsAllViewAllowedByDID(did));
    return CommandBoolean(IsViewUsable(did, CommandArgID(args, 0), false));
}

const HValue* HDBViewCommand::Add(HArgs&)
{
    RequireFormPost();
    return CommandInt(static_cast<int32_t>(AddView(RequestDID(), RequestParameterText("Name").c_str())));
}

// Changes many columns of one view: adds "AID", removes "RID", then moves the added ones down.
// Columns 1, 2, 3 with AID 4, 5 and RID 2 become 1, 3, 4, 5. Removal runs after adding, so a
// column named in both lists is taken out again.
const HValue* HDBViewCommand::Modify(HArgs&)
{
    RequireFormPost();
    const uint32_t did = RequestDID();
    const uint32_t viewID = RequestParameterID("VID");
    // Kept in a vector because the list is walked twice, once to add and once to order.
    const std::vector<HValue> added = RequestParameterValues("AID");
    for (const HValue& column : added)
        AddViewField(did, viewID, column);
    for (const HValue& column : RequestParameterValues("RID"))
        RemoveViewField(did, viewID, column);
    // The added columns end the list in the order the form sent them.
    for (const HValue& column : added)
        MoveViewFieldToBottom(did, viewID, column.GetDWord());
    return CommandNull();
}

const HValue* HDBViewCommand::Copy(HArgs&)
{
    RequireFormPost();
    return CommandInt(static_cast<int32_t>(CopyView(RequestDID(), RequestParameterID("VID"))));
}

const HValue* HDBViewCommand::SetName(HArgs&)
{
    RequireFormPost();
    SetViewName(RequestDID(), RequestParameterID("VID"), RequestParameterText("Name").c_str());
    return CommandNull();
}

const HValue* HDBViewCommand::Delete(HArgs&)
{
    RequireFormPost();
    DeleteView(RequestDID(), RequestParameterID("VID"));
    return CommandNull();
}

const HValue* HDBViewCommand::Format(HArgs&)
{
    RequireFormPost();
    // The column stays an HValue because it can be a name or a field id, and a conversion to a
    // number would lose the name. The settings themselves are read from the request's arguments as
    // a whole.
    const HValue column = RequestParameter("FID");
    SetViewFormat(RequestDID(), RequestParameterID("VID"), column, GetRequestArgs());
    return CommandNull();
}

// The free function of the same name does the work. The leading :: is needed, because inside the
// class the plain name finds this method.
const HValue* HDBViewCommand::SetAllView(HArgs&)
{
    RequireFormPost();
    ::SetAllView(RequestDID(), RequestParameterInt("InlineEdit"));
    return CommandNull();
}

// One request can set the access of several views, listed in "VIDs". The lambda tells the shared
// helper which collection of the database holds them.
const HValue* HDBViewCommand::SetAccess(HArgs&)
{
    RequireFormPost();
    SetAccessOfRequestTargets("VIDs", "View", [](HObject* inner) -> HObject* { return FindViews(inner); });
    return CommandNull();
}

namespace {

// The counterpart of Modify: one column, "FID", in many views. Change is called with database,
// view and column, the form that AddViewField and RemoveViewField share. Zero ids are skipped, so
// 3, 0, 8 changes views 3 and 8; an empty list returns before anything else is read.
template <class Change>
void ChangeColumnOfViews(const char* viewsParameter, Change change)
{
    const std::vector<uint32_t> viewIDs = RequestParameterIDs(viewsParameter);
    if (viewIDs.empty())
        return;
    const uint32_t did = RequestDID();
    const HValue column = RequestParameter("FID");
    for (uint32_t viewID : viewIDs)
        if (viewID)
            change(did, viewID, column);
}

}  // namespace

const HValue* HDBViewCommand::AddField(HArgs&)
{
    RequireFormPost();
    ChangeColumnOfViews("AVID", &AddViewField);
    return CommandNull();
}

const HValue* HDBViewCommand::RemoveField(HArgs&)
{
    RequireFormPost();
    ChangeColumnOfViews("RVID", &RemoveViewField);
    return CommandNull();
}

const HValue* HDBViewCommand::SetFormats(HArgs&)
{
    RequireFormPost();
    SetViewFormats(RequestDID(), RequestParameterID("VID"), GetRequestArgs());
    return CommandNull();
}

// This query and the next change nothing, so they ask for no form post. Both reach the free
// function of their own name through ::.
const HValue* HDBViewCommand::IsEnableCategoryField(HArgs& args)
{
    return CommandBoolean(::IsEnableCategoryField(RequestDID(), CommandArgID(args, 0)));
}

const HValue* HDBViewCommand::ExistEnableCategoryField(HArgs&)
{
    return CommandBoolean(::ExistEnableCategoryField(RequestDID()));
}
