// The form-view command's answers for the record pages: wrapping, the class
// of a value cell, and the style rules of the view, print and edit pages.
#include "QV/dbcommand/HDBFormViewCommand.h"

#include "QV/server/HBrowserDetection.h"
#include "QVObject/db/calc/DBCalcFields.h"
#include "QVObject/db/calc/DBCalcResultTypes.h"
#include "QVObject/db/catalogue/DBNavigation.h"
#include "QVObject/db/fields/HDBField.h"
#include "QVObject/db/fields/HDBFieldDefs.h"
#include "QVObject/db/formats/HDBConditionFormats.h"
#include "QVObject/db/forms/HDBFormView.h"
#include "QVObject/db/records/HDBRecord.h"
#include "QVObject/db/search/DBCollectionWalk.h"
#include "QVObject/db/styles/HDBCSSClassName.h"
#include "QVObject/db/styles/HDBRecordEditCSSViewer.h"
#include "QVObject/db/styles/HDBRecordViewCSSViewer.h"
#include "QVObject/db/values/DBValueGetter.h"
#include "TXTools/strings/ZeroTerminatedText.h"

namespace {

using T = HDBFieldDefs;

bool IsNewerBrowser()
{
    const HBrowserDetection& browser = HBrowserDetection::ForRequest();
    return browser.IsNS4() || browser.IsMSIE5();
}

bool IsEmptyOrAll(const HValue& value)
{
    const char* text = value.GetText();
    return value.IsEmpty() || (text && StrICmp(text, "all") == 0);
}

HObject* Inner()
{
    return GetDatabaseInner(RequestParameterID("DID"), 1);
}

HDBFormView* FormViewOf(uint32_t id)
{
    HDBFormViews* views = FindFormViewsByDID(RequestParameterID("DID"));
    return views ? views->GetFormView(id) : nullptr;
}

// A name's record-information kind, 0 for a number or another name.
uint32_t KindOf(const HValue& column)
{
    if (column.GetTag() != HValue::kString)
        return 0;
    const int32_t kind = HDBConditionFormat::GetRecordInfoItem(column.GetText());
    return kind >= 1 && kind <= 5 ? static_cast<uint32_t>(kind) : 0;
}

// True when the entry's "NoWrap" is set; null without an entry.
const HValue* NoWrapOf(HObject* entry)
{
    if (!entry)
        return CommandNull();
    const HValue* noWrap = entry->GetProperty("NoWrap");
    return CommandBoolean(!noWrap->IsEmpty() && noWrap->GetInt() != 0);
}

}  // namespace

const HValue* HDBFormViewCommand::IsNoWrapValue(HArgs& args)
{
    if (!IsNewerBrowser())
        return CommandNull();
    HDBFormView* view = IsEmptyOrAll(CommandArg(args, 0)) ? nullptr : FormViewOf(CommandArgID(args, 0));
    const HValue& column = CommandArg(args, 1);
    if (column.GetTag() == HValue::kString) {
        switch (KindOf(column)) {
        case HDBFormView::kRNumber:
        case HDBFormView::kCTime:
        case HDBFormView::kMTime:
            return CommandTrue();
        case HDBFormView::kCreator:
        case HDBFormView::kModifier:
            return view ? NoWrapOf(view->GetInfoFormat(KindOf(column))) : CommandNull();
        default:
            return CommandNull();
        }
    }
    HDBField* field = FindField(Inner(), column.GetDWord());
    if (!field)
        return CommandNull();
    int32_t type = field->GetType();
    if (type == T::kRelation) {
        HDBFieldValueGetter getter(field);
        HDBField* looked = getter.GetField();
        if (!looked)
            return CommandNull();
        type = looked->GetType();
        if (type == T::kTimeCalc)
            type = GetTimeCalcResultTypeOf(looked);
    } else if (type == T::kTimeCalc) {
        type = GetTimeCalcResultTypeOf(field);
    }
    switch (type) {
    case T::kNumber:
    case T::kDate:
    case T::kTime:
    case T::kDateTime:
    case T::kImage:
    case T::kCalc:
        return CommandTrue();
    default:
        return view ? NoWrapOf(view->FindFieldFormat(field)) : CommandNull();
    }
}

const HValue* HDBFormViewCommand::IsNoWrapFieldName(HArgs& args)
{
    if (!IsNewerBrowser())
        return CommandNull();
    if (IsEmptyOrAll(CommandArg(args, 0)))
        return CommandTrue();
    HDBFormView* view = FormViewOf(CommandArgID(args, 0));
    if (!view)
        return CommandNull();
    const HValue& column = CommandArg(args, 1);
    HObject* entry = nullptr;
    if (column.GetTag() == HValue::kString) {
        entry = view->GetInfoFormat(KindOf(column));
    } else if (HDBField* field = FindField(Inner(), column.GetDWord())) {
        entry = view->FindFieldFormat(field);
    }
    HObject* name = entry ? entry->GetObject("FieldName") : nullptr;
    return name ? NoWrapOf(name) : CommandNull();
}

const HValue* HDBFormViewCommand::GetTagClassName(HArgs& args)
{
    auto* record = dynamic_cast<HDBRecord*>(CommandArgObject(args, 0));
    if (!record)
        return CommandNull();
    auto* view = dynamic_cast<HDBFormView*>(CommandArgObject(args, 2));
    const HValue& column = CommandArg(args, 1);
    const bool isInfo = column.GetTag() == HValue::kString;
    const uint32_t kind = KindOf(column);
    HDBField* field = isInfo ? nullptr : FindField(Inner(), column.GetDWord());
    HDBCSSClassName& names = GetCSSClassName();
    if (view && (isInfo || field)) {
        HDBConditionFormats* conditions =
            isInfo ? view->GetInfoFormatConditions(kind) : view->GetFieldFormatConditions(field);
        HDBConditionFormat* hit = nullptr;
        EveryCollectionMember(conditions, [&](HObject* member) {
            auto* condition = dynamic_cast<HDBConditionFormat*>(member);
            if (!hit && condition && condition->Match(record))
                hit = condition;
        });
        if (hit)
            return CommandText(isInfo ? names.GetInfoValueCondClass(kind, hit) : names.GetValueCondClass(field, hit));
    }
    if (isInfo)
        return CommandText(names.GetInfoValueClass(kind));
    return field ? CommandText(names.GetValueClass(field)) : CommandNull();
}

const HValue* HDBFormViewCommand::RecordViewCSS(HArgs& args)
{
    HDBRecordViewCSSViewer viewer(FormViewOf(RequestParameterID("FVID")));
    const HValue& column = CommandArg(args, 1);
    if (column.GetTag() == HValue::kString)
        viewer.WriteInfoCSS(KindOf(column), CommandArgText(args, 2).GetText());
    else if (HDBField* field = FindField(Inner(), column.GetDWord()))
        viewer.WriteCSS(field, CommandArgText(args, 2).GetText());
    return CommandNull();
}

const HValue* HDBFormViewCommand::RecordViewPrintCSS(HArgs& args)
{
    HDBRecordViewPrintCSSViewer viewer(FormViewOf(RequestParameterID("FVID")), CommandArgInt(args, 2),
                                       CommandArgInt(args, 3), CommandArgInt(args, 4));
    const HValue& column = CommandArg(args, 1);
    if (column.GetTag() == HValue::kString)
        viewer.WriteInfoCSS(KindOf(column), nullptr);
    else if (HDBField* field = FindField(Inner(), column.GetDWord()))
        viewer.WriteCSS(field, nullptr);
    return CommandNull();
}

const HValue* HDBFormViewCommand::RecordEditCSS(HArgs& args)
{
    const HValue& column = CommandArg(args, 1);
    if (column.GetTag() == HValue::kString)
        return CommandNull();
    if (HDBField* field = FindField(Inner(), column.GetDWord())) {
        HDBRecordEditCSSViewer viewer(FormViewOf(RequestParameterID("FVID")));
        viewer.WriteCSS(field);
    }
    return CommandNull();
}
