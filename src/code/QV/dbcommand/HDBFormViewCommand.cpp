// The method table, the choice of the layout and the form-view edits.
#include "QV/dbcommand/HDBFormViewCommand.h"

#include <string>
#include <vector>

#include "QV/dbcommand/DBCommandAccess.h"
#include "QV/dbcommand/HDBVantoConditionFormatParameter.h"
#include "QV/dbcommand/HDBVantoFormParameters.h"
#include "QV/server/HCGIArgs.h"
#include "QVObject/common/FormPost.h"
#include "QVObject/db/access/DBDesignRight.h"
#include "QVObject/db/access/HDBAccess.h"
#include "QVObject/db/calc/DBCalcFields.h"
#include "QVObject/db/catalogue/DBNavigation.h"
#include "QVObject/db/fields/HDBField.h"
#include "QVObject/db/fields/HDBFieldDefs.h"
#include "QVObject/db/formats/DBConditionFormatLookups.h"
#include "QVObject/db/formats/HDBConditionFormats.h"
#include "QVObject/db/forms/DBFormViewSettings.h"
#include "QVObject/db/forms/HDBFieldLayoutFormatParameter.h"
#include "QVObject/db/forms/HDBFormView.h"
#include "QVObject/db/links/HDBDefault.h"
#include "QVObject/db/search/DBCollectionWalk.h"
#include "QVObject/db/views/HDBViewFormatFieldChecker.h"
#include "TXTools/process/HException.h"
#include "TXTools/strings/ZeroTerminatedText.h"
#include "objects/model/HCollection.h"
#include "objects/model/ObjectLookup.h"

namespace {

constexpr int kFormViewRefused = 13852;
constexpr int kNoFormViewUsable = 13853;

uint32_t RequestDID()
{
    return RequestParameterID("DID");
}

bool IsAll(const HValue& value)
{
    const char* text = value.GetText();
    return text && StrICmp(text, "all") == 0;
}

// Missing list or form view: false, or HServerException 501 when strict;
// else whether its access admits the logged-in user.
bool IsFormViewUsable(uint32_t did, uint32_t id, bool strict)
{
    HDBFormViews* views = FindFormViewsByDID(did);
    HDBFormView* view = views ? views->GetFormView(id) : nullptr;
    if (!view) {
        if (strict)
            HTHROW(HServerException, 501);
        return false;
    }
    return view->IsDenied() == 0;
}

// The request's form view; HServerException 501 without one.
HDBFormView* RequestFormView()
{
    return RequireFormView(GetDatabaseInner(RequestDID(), 0), RequestParameterID("FVID"));
}

// The record-information kind of a name (1 to 5), 0 for another.
uint32_t InfoKind(const HValue& column)
{
    const int32_t kind = HDBConditionFormat::GetRecordInfoItem(column.GetText());
    return kind >= 1 && kind <= 5 ? static_cast<uint32_t>(kind) : 0;
}

// One column's format from the form: a name an item's, a number a field's
// (HServerException 501 when no field has it).
void SetColumnFormat(HDBFormView* view, const HValue& column, HDBFieldLayoutFormatParameter& reader)
{
    if (column.GetTag() == HValue::kString) {
        view->SetInfoFormat(InfoKind(column), ReadFieldLayoutFormat(reader));
        return;
    }
    HDBField* field = FindField(GetDatabaseInner(RequestDID(), 0), column.GetDWord());
    if (!field)
        HTHROW(HServerException, 501);
    view->SetFieldFormat(field, ReadFieldLayoutFormat(reader));
}

std::vector<uint32_t> NonZero(const std::vector<uint32_t>& ids)
{
    std::vector<uint32_t> out;
    for (uint32_t id : ids)
        if (id)
            out.push_back(id);
    return out;
}

constexpr HDBConditionLookups kCreating{&GetOrCreateFormViewFieldFormatConditions,
                                        &GetOrCreateFormViewInfoFormatConditions};
constexpr HDBConditionLookups kExisting{&GetFormViewFieldFormatConditions, &GetFormViewInfoFormatConditions};

HDBConditionFormats* ConditionsOfRequest(bool create)
{
    return FindRequestConditions("FVID", create ? kCreating : kExisting);
}

void RequireConditionEdit()
{
    RequireFormPost();
    RequireDesignRight(RequestDID());
}

}  // namespace

const HValue* HDBFormViewCommand::Call(const char* method, HArgs& args)
{
    static const HCommandMethod<HDBFormViewCommand> table[] = {
        {"IsNoWrapValue", 0, &HDBFormViewCommand::IsNoWrapValue},
        {"IsNoWrapFieldName", 0, &HDBFormViewCommand::IsNoWrapFieldName},
        {"GetTagClassName", 0, &HDBFormViewCommand::GetTagClassName},
        {"CheckFieldLayoutID", 0, &HDBFormViewCommand::CheckFieldLayoutID},
        {"RecordViewCSS", 0, &HDBFormViewCommand::RecordViewCSS},
        {"RecordViewPrintCSS", 0, &HDBFormViewCommand::RecordViewPrintCSS},
        {"RecordEditCSS", 0, &HDBFormViewCommand::RecordEditCSS},
        {"Add", 0, &HDBFormViewCommand::Add},
        {"Modify", 0, &HDBFormViewCommand::Modify},
        {"Copy", 0, &HDBFormViewCommand::Copy},
        {"Delete", 0, &HDBFormViewCommand::Delete},
        {"SetName", 0, &HDBFormViewCommand::SetName},
        {"MaxCellSize", 0, &HDBFormViewCommand::MaxCellSize},
        {"IsRightmostField", 0, &HDBFormViewCommand::IsRightmostField},
        {"AddField", 0, &HDBFormViewCommand::AddField},
        {"RemoveField", 0, &HDBFormViewCommand::RemoveField},
        {"Format", 0, &HDBFormViewCommand::Format},
        {"AddCondFormat", 0, &HDBFormViewCommand::AddCondFormat},
        {"ModifyCondFormat", 0, &HDBFormViewCommand::ModifyCondFormat},
        {"DeleteCondFormat", 0, &HDBFormViewCommand::DeleteCondFormat},
        {"CopyCondFormat", 0, &HDBFormViewCommand::CopyCondFormat},
        {"SetAccess", 0, &HDBFormViewCommand::SetAccess},
        {"SetFormatsFlag", 0, &HDBFormViewCommand::SetFormatsFlag},
        {"SetFormats", 0, &HDBFormViewCommand::SetFormats},
        {"SetDivider", 0, &HDBFormViewCommand::SetDivider},
    };
    return DispatchCommand(*this, table, method, args);
}

const HValue* HDBFormViewCommand::CheckFieldLayoutID(HArgs& args)
{
    const uint32_t did = RequestDID();
    const HValue& requested = CommandArg(args, 0);
    if (requested.IsEmpty()) {
        const uint32_t preferred = GetDefaultFVID(did);
        if (preferred && IsFormViewUsable(did, preferred, false))
            return CommandInt(static_cast<int32_t>(preferred));
        if (IsAllFieldLayoutAllowedByDID(did))
            return CommandText("all");
        std::vector<uint32_t> ids;
        EveryCollectionMember(FindFormViewsByDID(did), [&](HObject* member) { ids.push_back(member->GetID()); });
        for (uint32_t id : ids)
            if (IsFormViewUsable(did, id, false))
                return CommandInt(static_cast<int32_t>(id));
        HTHROW(HQVException, kNoFormViewUsable);
    }
    if (IsAll(requested)) {
        if (!IsAllFieldLayoutAllowedByDID(did))
            HTHROW(HQVException, kFormViewRefused);
        return CommandText("all");
    }
    if (!IsFormViewUsable(did, requested.GetDWord(), true))
        HTHROW(HQVException, kFormViewRefused);
    return CommandInt(requested.GetInt());
}

const HValue* HDBFormViewCommand::Add(HArgs&)
{
    RequireFormPost();
    return CommandInt(static_cast<int32_t>(CreateFormView(RequestDID(), RequestParameterText("Name").c_str())));
}

const HValue* HDBFormViewCommand::Modify(HArgs&)
{
    RequireFormPost();
    const uint32_t did = RequestDID();
    const uint32_t id = RequestParameterID("FVID");
    const std::vector<HValue> items = RequestParameterValues("AID");
    const std::vector<std::string> shown = RequestParameterTexts("AItem");
    const std::vector<std::string> hidden = RequestParameterTexts("RItem");
    SetFormViewFields(did, id, items);
    const auto pointers = [](const std::vector<std::string>& texts) {
        std::vector<const char*> out;
        for (const std::string& text : texts)
            out.push_back(text.c_str());
        return out;
    };
    if (!shown.empty())
        ModifyFormViewInfoFields(did, id, pointers(shown));
    if (!hidden.empty())
        RemoveFormViewInfoFields(did, id, pointers(hidden));
    if (!items.empty())
        SetFormViewApposeFields(did, id, RequestParameterIDs("Appose"));
    RequireFormView(GetDatabaseInner(did, 0), id)->SetLayout(RequestParameterInt("Layout"));
    return CommandNull();
}

const HValue* HDBFormViewCommand::Copy(HArgs&)
{
    RequireFormPost();
    return CommandInt(static_cast<int32_t>(CopyFormView(RequestDID(), RequestParameterID("FVID"))));
}

const HValue* HDBFormViewCommand::Delete(HArgs&)
{
    RequireFormPost();
    DeleteFormView(RequestDID(), RequestParameterID("FVID"));
    return CommandNull();
}

const HValue* HDBFormViewCommand::SetName(HArgs&)
{
    RequireFormPost();
    SetFormViewName(RequestDID(), RequestParameterID("FVID"), RequestParameterText("Name").c_str());
    return CommandNull();
}

const HValue* HDBFormViewCommand::MaxCellSize(HArgs& args)
{
    if (IsAll(CommandArg(args, 1)))
        return CommandInt(2);
    return CommandInt(GetFormViewMaxCellSize(CommandArgID(args, 0), CommandArgID(args, 1)));
}

const HValue* HDBFormViewCommand::IsRightmostField(HArgs& args)
{
    if (IsAll(CommandArg(args, 2)))
        return CommandTrue();
    return CommandBoolean(IsRightmostFormViewField(CommandArgID(args, 0), CommandArgID(args, 1),
                                                   CommandArgID(args, 2), CommandArgInt(args, 3) != 0));
}

const HValue* HDBFormViewCommand::AddField(HArgs&)
{
    RequireFormPost();
    const std::vector<uint32_t> ids = NonZero(RequestParameterIDs("AFVID"));
    for (uint32_t id : ids)
        AddFormViewField(RequestDID(), id, {RequestParameterID("FID")});
    return CommandNull();
}

const HValue* HDBFormViewCommand::RemoveField(HArgs&)
{
    RequireFormPost();
    const std::vector<uint32_t> ids = NonZero(RequestParameterIDs("RFVID"));
    for (uint32_t id : ids)
        RemoveFormViewField(RequestDID(), id, {RequestParameterID("FID")});
    return CommandNull();
}

const HValue* HDBFormViewCommand::Format(HArgs&)
{
    RequireFormPost();
    HDBVantoFieldLayoutFormatParameter reader;
    SetColumnFormat(RequestFormView(), RequestParameter("FID"), reader);
    return CommandNull();
}

const HValue* HDBFormViewCommand::AddCondFormat(HArgs&)
{
    RequireConditionEdit();
    return CommandInt(static_cast<int32_t>(AddConditionFormatFromRequest(ConditionsOfRequest(true))));
}

const HValue* HDBFormViewCommand::ModifyCondFormat(HArgs& args)
{
    RequireConditionEdit();
    ModifyConditionFormatFromRequest(ConditionsOfRequest(false), CommandArgID(args, 0));
    return CommandNull();
}

const HValue* HDBFormViewCommand::DeleteCondFormat(HArgs& args)
{
    RequireConditionEdit();
    DeleteConditionFormat(ConditionsOfRequest(false), CommandArgID(args, 0));
    return CommandNull();
}

const HValue* HDBFormViewCommand::CopyCondFormat(HArgs& args)
{
    RequireConditionEdit();
    return CommandInt(static_cast<int32_t>(CopyConditionFormat(ConditionsOfRequest(false), CommandArgID(args, 0))));
}

const HValue* HDBFormViewCommand::SetAccess(HArgs&)
{
    RequireFormPost();
    SetAccessOfRequestTargets("FVIDs", "FieldLayout", [](HObject* inner) -> HObject* { return FindFormViews(inner); });
    return CommandNull();
}

const HValue* HDBFormViewCommand::SetFormatsFlag(HArgs&)
{
    const std::vector<HValue> columns = RequestParameterValues("FIDS");
    if (columns.empty())
        return CommandNull();
    using T = HDBFieldDefs;
    HObject* inner = GetDatabaseInner(RequestDID(), 1);
    int32_t comment = 0, dateTime = 0, wrap = 0, size = 0, color = 0, thumbnail = 0;
    const auto mark = [](int32_t& mask, bool applies) { mask |= applies ? 2 : 1; };
    for (const HValue& column : columns) {
        int32_t type = T::kString;
        const bool isField = column.GetTag() != HValue::kString;
        const uint32_t kind = isField ? 0 : InfoKind(column);
        if (isField) {
            HDBField* field = FindField(inner, column.GetDWord());
            if (!field)
                continue;
            type = field->GetType();
        } else {
            type = kind == HDBFormView::kCTime || kind == HDBFormView::kMTime ? T::kDateTime
                   : kind == HDBFormView::kRNumber                            ? T::kNumber
                                                                              : T::kString;
        }
        // The view dialog's table of what applies to which type.
        HDBViewFormatFieldChecker applies;
        applies.CheckType(type);
        mark(comment, isField);
        mark(dateTime, kind == HDBFormView::kCTime || kind == HDBFormView::kMTime);
        mark(wrap, applies.wrap != 0);
        mark(size, applies.size != 0);
        mark(color, applies.color != 0);
        mark(thumbnail, applies.thumbnail != 0);
    }
    const struct {
        const char* parameter;
        int32_t mask;
    } written[] = {{"SetComment", comment}, {"SetDateTimeFormat", dateTime}, {"SetWrap", wrap},
                   {"SetFontSize", size},   {"SetFontColor", color},         {"SetFontStyle", size},
                   {"SetFontUnderLine", color}, {"SetThumbnail", thumbnail}};
    for (const auto& parameter : written)
        if (parameter.mask)
            GetRequestArgs().FindOrAdd(parameter.parameter)->GetValue().SetInt(parameter.mask);
    return CommandNull();
}

const HValue* HDBFormViewCommand::SetFormats(HArgs&)
{
    RequireFormPost();
    HDBFormView* view = RequestFormView();
    HDBVantoFieldLayoutFormatParameter reader;
    for (const HValue& column : RequestParameterValues("FIDS"))
        SetColumnFormat(view, column, reader);
    return CommandNull();
}

const HValue* HDBFormViewCommand::SetDivider(HArgs&)
{
    RequireFormPost();
    RequireDesignRight(RequestDID());
    HDBFormView* view = RequestFormView();
    HObject* divider = InterfaceOf<HCollection>(view->GetDividers())->GetByID(RequestParameterID("FID"));
    if (!divider)
        HTHROW(HServerException, 501);
    const std::string memo = RequestParameterText("Memo");
    const std::string html = RequestParameterText("MemoHtml");
    HDBFormView::SetDivider(divider, RequestParameterInt("DividerType"), memo.c_str(), html.c_str());
    return CommandNull();
}
