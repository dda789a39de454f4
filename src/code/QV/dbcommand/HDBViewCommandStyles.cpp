// The view command's style sheets: the rules the record list pages embed
// for a column, its condition formats and the row formats, on screen and
// in print.
#include "QV/dbcommand/HDBViewCommand.h"

#include "QV/server/HBrowserDetection.h"
#include "QVObject/db/calc/DBCalcFields.h"
#include "QVObject/db/catalogue/DBNavigation.h"
#include "QVObject/db/fields/HDBField.h"
#include "QVObject/db/formats/HDBConditionFormats.h"
#include "QVObject/db/styles/HDBRecordListCSSViewer.h"
#include "QVObject/db/views/HDBView.h"
#include "TXTools/strings/ZeroTerminatedText.h"

namespace {

// The view of the argument in the request's database; null without one.
HDBView* ArgView(HArgs& args, int index)
{
    // The database comes from the request, only the view from the arguments. The style methods
    // write nothing when this returns null.
    HDBViews* views = FindViewsByDID(RequestParameterID("DID"));
    return views ? views->GetView(CommandArgID(args, index)) : nullptr;
}

// A column argument: a record-information kind for a name, else a field
// (null when no field has the id).
struct Column {
    // Either isInfo is set and kind counts, or field counts. With neither, the column is unknown
    // and no rule is written for it.
    bool isInfo = false;
    uint32_t kind = 0;
    HDBField* field = nullptr;
};

Column ArgColumn(HArgs& args, int index)
{
    Column column;
    // The type of the value decides, not its content: the text "12" is taken as a
    // record-information name, the integer 12 as a field id.
    const HValue& value = CommandArg(args, index);
    if (value.GetTag() == HValue::kString) {
        column.isInfo = true;
        column.kind = static_cast<uint32_t>(HDBConditionFormat::GetRecordInfoItem(value.GetText()));
    } else {
        column.field = FindField(GetDatabaseInner(RequestParameterID("DID"), 1), value.GetDWord());
    }
    return column;
}

// The column's rules, written by the one viewer that fits.
template <class Write>
void WriteColumn(HDBRecordListCSSViewer& viewer, const Column& column, Write write)
{
    // The single guard for unknown columns, so that the writers below can use field without
    // testing it.
    if (column.isInfo || column.field)
        write(viewer, column);
}

// The viewer is taken by reference to the screen class, so the print viewer can be passed as well
// and both media share this choice between information and field rules.
void WriteListCSS(HDBRecordListCSSViewer& viewer, const Column& column, int32_t layout, const char* prefix)
{
    WriteColumn(viewer, column, [&](HDBRecordListCSSViewer& v, const Column& c) {
        if (c.isInfo)
            v.WriteInfoCSS(c.kind, layout, prefix);
        else
            v.WriteCSS(c.field, layout, prefix);
    });
}

// The same choice for the rules of the column's conditions, which take no layout.
void WriteListCondCSS(HDBRecordListCSSViewer& viewer, const Column& column, const char* prefix)
{
    WriteColumn(viewer, column, [&](HDBRecordListCSSViewer& v, const Column& c) {
        if (c.isInfo)
            v.WriteInfoCondCSS(c.kind, prefix);
        else
            v.WriteCondCSS(c.field, prefix);
    });
}

// Print settings from the arguments from first: points, colour, palette.
HDBRecordListPrintCSSViewer PrintViewer(HDBView* view, HArgs& args, int first)
{
    // Three arguments in a row: first = 2 reads 2, 3 and 4, after a view and a column; the row
    // formats have no column argument and start at 1.
    return HDBRecordListPrintCSSViewer(view, CommandArgInt(args, first), CommandArgInt(args, first + 1),
                                       CommandArgInt(args, first + 2));
}

}  // namespace

// For the two old browsers the answer is true unless the view holds a format for the column's name
// that says otherwise. Other browsers get null before any argument is read.
const HValue* HDBViewCommand::IsNoWrapFieldName(HArgs& args)
{
    const HBrowserDetection& browser = HBrowserDetection::ForRequest();
    if (!browser.IsNS4() && !browser.IsMSIE5())
        return CommandNull();
    const HValue& requested = CommandArg(args, 0);
    const char* text = requested.GetText();
    // "all" and an empty argument name no single view whose format could be read.
    if (requested.IsEmpty() || (text && StrICmp(text, "all") == 0))
        return CommandTrue();
    HDBView* view = ArgView(args, 0);
    const Column column = view ? ArgColumn(args, 1) : Column{};
    // The order of the tests matters: view is tested before it is used, and an unknown column ends
    // with no entry.
    HObject* entry = !view                ? nullptr
                     : column.isInfo      ? view->GetInfoFormat(column.kind)
                     : column.field       ? view->FindFieldFormat(column.field)
                                          : nullptr;
    HObject* name = entry ? entry->GetObject("FieldName") : nullptr;
    if (!name)
        return CommandTrue();
    // Here a "FieldName" format exists but may lack "NoWrap"; that counts as false, whereas a
    // missing "FieldName" format gave true above.
    return CommandBoolean(!name->GetProperty("NoWrap")->IsEmpty() && name->GetProperty("NoWrap")->GetInt() != 0);
}

// Arguments are view, column, layout and prefix. The rules go straight to the page, so the result
// is null whether or not anything was written.
const HValue* HDBViewCommand::RecordListCSS(HArgs& args)
{
    if (HDBView* view = ArgView(args, 0)) {
        HDBRecordListCSSViewer viewer(view);
        WriteListCSS(viewer, ArgColumn(args, 1), CommandArgInt(args, 2), CommandArgText(args, 3).GetText());
    }
    return CommandNull();
}

// There is no layout argument here, so the prefix moves up to argument 2.
const HValue* HDBViewCommand::RecordListCondCSS(HArgs& args)
{
    if (HDBView* view = ArgView(args, 0)) {
        HDBRecordListCSSViewer viewer(view);
        WriteListCondCSS(viewer, ArgColumn(args, 1), CommandArgText(args, 2).GetText());
    }
    return CommandNull();
}

// The print settings take arguments 2 to 4; layout and prefix are fixed at 0 and null.
const HValue* HDBViewCommand::RecordListPrintCSS(HArgs& args)
{
    if (HDBView* view = ArgView(args, 0)) {
        HDBRecordListPrintCSSViewer viewer = PrintViewer(view, args, 2);
        WriteListCSS(viewer, ArgColumn(args, 1), 0, nullptr);
    }
    return CommandNull();
}

// Reads the same arguments as RecordListPrintCSS and writes the rules of the conditions instead.
const HValue* HDBViewCommand::RecordListPrintCondCSS(HArgs& args)
{
    if (HDBView* view = ArgView(args, 0)) {
        HDBRecordListPrintCSSViewer viewer = PrintViewer(view, args, 2);
        WriteListCondCSS(viewer, ArgColumn(args, 1), nullptr);
    }
    return CommandNull();
}

// Only a real field gets category rules; a record-information name leaves field null and writes
// nothing.
const HValue* HDBViewCommand::CategoryFieldCSS(HArgs& args)
{
    HDBView* view = ArgView(args, 0);
    const Column column = ArgColumn(args, 1);
    if (view && column.field) {
        HDBCategoryFieldCSSViewer viewer(view);
        viewer.WriteCSS(column.field, 0, CommandArgText(args, 2).GetText());
    }
    return CommandNull();
}

const HValue* HDBViewCommand::CategoryFieldPrintCSS(HArgs& args)
{
    HDBView* view = ArgView(args, 0);
    const Column column = ArgColumn(args, 1);
    if (view && column.field) {
        HDBCategoryFieldPrintCSSViewer viewer(view, CommandArgInt(args, 2), CommandArgInt(args, 3),
                                              CommandArgInt(args, 4));
        // Set before the rules are written, so that the print rules come out with both alignments
        // at left.
        viewer.SetAlignments("left", "left");
        viewer.WriteCSS(column.field, 0, nullptr);
    }
    return CommandNull();
}

// Argument 2 and argument 4 go to the viewer on either side of the column choice, and argument 3
// is the condition whose look applies. An object of another type, or none, becomes null through
// the cast.
const HValue* HDBViewCommand::InlineStyle(HArgs& args)
{
    if (HDBView* view = ArgView(args, 0)) {
        const Column column = ArgColumn(args, 1);
        auto* condition = dynamic_cast<HDBConditionFormat*>(CommandArgObject(args, 3));
        HDBRecordListCSSViewer viewer(view);
        if (column.isInfo)
            viewer.WriteInfoPart(column.kind, CommandArgInt(args, 2), CommandArgInt(args, 4), condition);
        else if (column.field)
            viewer.WriteFieldPart(column.field, CommandArgInt(args, 2), CommandArgInt(args, 4), condition);
    }
    return CommandNull();
}

// Row formats belong to the view as a whole, so there is no column argument and the prefix is
// argument 1.
const HValue* HDBViewCommand::RowCondFormatCSS(HArgs& args)
{
    if (HDBView* view = ArgView(args, 0)) {
        HDBRecordListCSSViewer viewer(view);
        viewer.WriteRowCondCSS(CommandArgText(args, 1).GetText());
    }
    return CommandNull();
}

const HValue* HDBViewCommand::RowCondFormatPrintCSS(HArgs& args)
{
    if (HDBView* view = ArgView(args, 0)) {
        // The print settings start at argument 1 for the same reason, and no prefix is used.
        HDBRecordListPrintCSSViewer viewer = PrintViewer(view, args, 1);
        viewer.WriteRowCondCSS(nullptr);
    }
    return CommandNull();
}
