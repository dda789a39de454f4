// The record list pages' rules. A column is a field or a record-information
// item; both go through the same column writers, which differ only in the
// entry and the names they are given.
#include "QVObject/db/styles/HDBRecordListCSSViewer.h"

#include "QVObject/db/fields/HDBFieldDefs.h"
#include "QVObject/db/formats/HDBConditionFormats.h"
#include "QVObject/db/formats/HDBRowConditionFormats.h"
#include "QVObject/db/search/DBCollectionWalk.h"
#include "QVObject/db/styles/DBCSSFieldType.h"
#include "QVObject/db/styles/HDBCSSClassName.h"
#include "QVObject/db/views/HDBView.h"

namespace {

// Gives record-information items a field type, so that PutTypeValueStyle can treat both kinds of
// column alike. An unknown kind becomes -1 and ends in that method's default branch.
int32_t InfoKindType(uint32_t kind)
{
    switch (kind) {
    case HDBView::kRNumber: return HDBFieldDefs::kNumber;
    case HDBView::kCTime:
    case HDBView::kMTime: return HDBFieldDefs::kDateTime;
    case HDBView::kCreator:
    case HDBView::kModifier: return HDBFieldDefs::kString;
    default: return -1;
    }
}

} // namespace

// Null is stored as "", which PutAlign drops, so such columns get no text-align from their type.
void HDBRecordListCSSViewer::SetAlignments(const char* number, const char* calc)
{
    m_numberAlign = number ? number : "";
    m_calcAlign = calc ? calc : "";
}

// Collects all that the column writers need, so they never have to ask whether the column is a
// field or an information item.
HDBRecordListCSSViewer::Column HDBRecordListCSSViewer::FieldColumn(HDBField* field)
{
    HDBCSSClassName& names = GetCSSClassName();
    HObject* entry = m_view ? m_view->FindFieldFormat(field) : nullptr;
    // Without a view the entry is null as well, so testing the entry also guards the m_view access
    // on the next line. The last member is a function because a condition's class name can only be
    // formed once the condition is known; its reference to names stays valid, as that object is
    // shared and static.
    return {entry,
            entry ? m_view->GetFieldFormatConditions(field) : nullptr,
            GetStyledFieldType(field),
            names.GetValueClass(field),
            names.GetFieldNameID(field),
            names.GetFooterClass(field),
            [field, &names](HObject* condition) { return names.GetValueCondClass(field, condition); }};
}

// For an unknown kind the class and id names are empty, so the column writers produce no rules for
// it.
HDBRecordListCSSViewer::Column HDBRecordListCSSViewer::InfoColumn(uint32_t kind)
{
    HDBCSSClassName& names = GetCSSClassName();
    HObject* entry = m_view ? m_view->GetInfoFormat(kind) : nullptr;
    return {entry,
            entry ? m_view->GetInfoFormatConditions(kind) : nullptr,
            InfoKindType(kind),
            names.GetInfoValueClass(kind),
            names.GetInfoFieldNameID(kind),
            names.GetInfoFooterClass(kind),
            [kind, &names](HObject* condition) { return names.GetInfoValueCondClass(kind, condition); }};
}

// Writes the plain rules only; the conditional ones need a separate WriteColumnCondCSS. The value
// cell is addressed by class, the field name and footer by id.
void HDBRecordListCSSViewer::WriteColumnCSS(const Column& column, int32_t noBackground, const char* prefix)
{
    if (BeginRule(prefix, '.', column.valueClass.c_str())) {
        PutValueRuleBody(column.type, column.entry, nullptr);
        EndRule();
    }
    WriteNameAndFooter(column, noBackground, prefix);
}

// Kept apart from the value rule so that the category writer can put its own value rule in front
// of the same two rules.
void HDBRecordListCSSViewer::WriteNameAndFooter(const Column& column, int32_t noBackground, const char* prefix)
{
    if (BeginRule(prefix, '#', column.fieldNameID.c_str())) {
        PutFieldNameStyle(column.entry, noBackground);
        EndRule();
    }
    if (BeginRule(prefix, '#', column.footerID.c_str())) {
        PutFooterStyle(column.entry);
        EndRule();
    }
}

// Walks the column's condition formats and hands each one that has a class name to the visitor. A
// column without an entry has none to visit.
void HDBRecordListCSSViewer::EveryCondition(const Column& column,
                                            const std::function<void(HDBConditionFormat*, const char*)>& visit)
{
    if (!column.entry)
        return;
    EveryCollectionMember(column.conditions, [&](HObject* member) {
        // Members of other types are skipped and do not end the walk.
        auto* condition = dynamic_cast<HDBConditionFormat*>(member);
        if (!condition)
            return;
        // The name sits in a buffer the next call overwrites, so the visitor must use it before it
        // returns and may not keep the pointer.
        const char* name = column.condClass(condition);
        if (*name)
            visit(condition, name);
    });
}

void HDBRecordListCSSViewer::WriteColumnCondCSS(const Column& column, const char* prefix)
{
    EveryCondition(column, [&](HDBConditionFormat* condition, const char* name) {
        // The result needs no test, because EveryCondition passes on only names that are not
        // empty.
        BeginRule(prefix, '.', name);
        PutValueRuleBody(column.type, column.entry, condition);
        EndRule();
    });
}

// Writes bare declarations, without selector or braces. Part 0 is the value, 1 the field name and
// 2 the footer; another number writes nothing. The condition matters only for part 0, and
// noBackground only for part 1.
void HDBRecordListCSSViewer::WriteColumnPart(const Column& column, int32_t part, int32_t noBackground,
                                             HDBConditionFormat* condition)
{
    switch (part) {
    case 0: PutValueRuleBody(column.type, column.entry, condition); break;
    case 1: PutFieldNameStyle(column.entry, noBackground); break;
    case 2: PutFooterStyle(column.entry); break;
    default: break;
    }
}

void HDBRecordListCSSViewer::WriteCSS(HDBField* field, int32_t noBackground, const char* prefix)
{
    WriteColumnCSS(FieldColumn(field), noBackground, prefix);
}

void HDBRecordListCSSViewer::WriteCondCSS(HDBField* field, const char* prefix)
{
    WriteColumnCondCSS(FieldColumn(field), prefix);
}

void HDBRecordListCSSViewer::WriteInfoCSS(uint32_t kind, int32_t noBackground, const char* prefix)
{
    WriteColumnCSS(InfoColumn(kind), noBackground, prefix);
}

void HDBRecordListCSSViewer::WriteInfoCondCSS(uint32_t kind, const char* prefix)
{
    WriteColumnCondCSS(InfoColumn(kind), prefix);
}

void HDBRecordListCSSViewer::WriteFieldPart(HDBField* field, int32_t part, int32_t noBackground,
                                            HDBConditionFormat* condition)
{
    WriteColumnPart(FieldColumn(field), part, noBackground, condition);
}

void HDBRecordListCSSViewer::WriteInfoPart(uint32_t kind, int32_t part, int32_t noBackground,
                                           HDBConditionFormat* condition)
{
    WriteColumnPart(InfoColumn(kind), part, noBackground, condition);
}

// Row formats belong to the view and not to a column, so this is called once per sheet and not per
// field.
void HDBRecordListCSSViewer::WriteRowCondCSS(const char* prefix)
{
    if (!m_view)
        return;
    EveryCollectionMember(m_view->GetRowConditionFormats(), [&](HObject* member) {
        auto* rowCondition = dynamic_cast<HDBRowConditionFormat*>(member);
        // A row format that fails CheckAlive gets no rule.
        if (rowCondition && rowCondition->CheckAlive())
            WriteRowCondRule(rowCondition, prefix);
    });
}

// Sets the defaults of the type. They open the rule, and in CSS the later of two equal properties
// wins, so whatever the format writes afterwards overrides them.
void HDBRecordListCSSViewer::PutTypeValueStyle(int32_t type)
{
    switch (type) {
    case HDBFieldDefs::kNumber:
        PutAlign(m_numberAlign.c_str());
        PutMonospaceFont();
        PutNoWrap();
        break;
    // These two may wrap, unlike the number and date types.
    case HDBFieldDefs::kBoolean:
    case HDBFieldDefs::kNumbering:
        PutAlign("left");
        PutMonospaceFont();
        break;
    case HDBFieldDefs::kDate:
    case HDBFieldDefs::kTime:
    case HDBFieldDefs::kDateTime:
        PutAlign("left");
        PutMonospaceFont();
        PutNoWrap();
        break;
    case HDBFieldDefs::kImage:
        PutNoWrap();
        PutMonospaceFont();
        break;
    case HDBFieldDefs::kCalc:
        PutAlign(m_calcAlign.c_str());
        PutMonospaceFont();
        PutNoWrap();
        break;
    // Text types, and -1 for a type that could not be found, get only the font: they wrap and keep
    // the inherited alignment.
    default: PutMonospaceFont(); break;
    }
}

// Writes only what the entry sets. A missing "Cell" or "Style" is null, reads as "" and 0, and so
// adds nothing.
void HDBRecordListCSSViewer::PutValueStyle(HObject* entry)
{
    HObject* cell = Child(entry, "Cell");
    PutBgColor(Text(cell, "BgColor"));
    PutAlign(Text(cell, "Align"));
    PutVAlign(Text(cell, "VAlign"));
    // The setting can only add: a stored 0 does not take back the nowrap that the type has already
    // written.
    if (Int(cell, "NoWrap"))
        PutNoWrap();
    if (HObject* font = Child(entry, "Font")) {
        PutFontSize(Int(font, "Size"));
        PutColor(Text(font, "Color"));
    } else {
        // The same 100% that a "Font" without a "Size" gives.
        PutFontSize(0);
    }
    HObject* style = Child(entry, "Style");
    // Flags that are off are left out here, while the conditional rules write them as normal.
    if (Int(style, "Bold"))
        PutBold(1);
    if (Int(style, "Italic"))
        PutItalic(1);
    if (Int(style, "Underline"))
        PutUnderline(1);
}

// The format is written last so that its settings win. It holds no alignment, so the heading stays
// centred.
void HDBRecordListCSSViewer::PutFieldNameStyle(HObject* entry, int32_t noBackground)
{
    PutBold(1);
    PutAlign("center");
    PutFieldNameFormatStyle(entry, noBackground);
}

void HDBRecordListCSSViewer::PutFooterStyle(HObject*)
{
    // The footer's text is hidden: it takes the colour of its background.
    PutNoWrap();
    PutBgColor("#cccccc");
    PutColor("#cccccc");
}

// The type's defaults come first, then one of three bodies: the condition's style, the entry's
// style, or plain 100% size when there is neither. A condition without an entry adds nothing to
// the type's defaults.
void HDBRecordListCSSViewer::PutValueRuleBody(int32_t type, HObject* entry, HDBConditionFormat* condition)
{
    PutTypeValueStyle(type);
    if (condition) {
        if (entry)
            PutCondValueStyle(entry, condition);
    } else if (entry) {
        PutValueStyle(entry);
    } else {
        PutFontSize(0);
    }
}

// Repeats the cell's layout because the type's defaults, just written into this same rule, may
// have set text-align; without the repetition a number column centred by its format would lose
// that in cells where the condition applies.
void HDBRecordListCSSViewer::PutCondValueStyle(HObject* entry, HDBConditionFormat* condition)
{
    PutLayout(Child(entry, "Cell"));
    PutBgColor(condition->GetBgColor());
    PutColor(condition->GetColor());
    PutFontSize(condition->GetSize());
    // Bold, italic and underline are written even when off, so that a condition can undo what the
    // value rule switched on.
    PutBold(condition->GetBold());
    PutItalic(condition->GetItalic());
    PutUnderline(condition->GetUnderline());
}

// noBackground leaves out only the background colour; size, text colour and wrapping are written
// all the same.
void HDBRecordListCSSViewer::PutFieldNameFormatStyle(HObject* entry, int32_t noBackground)
{
    if (HObject* fieldName = Child(entry, "FieldName")) {
        // A missing or malformed colour becomes the default grey, so the heading has a background
        // unless noBackground is set.
        if (!noBackground)
            PutBgColor(ColorOr(Text(fieldName, "BgColor"), "#cccccc"));
        PutFontSize(Int(fieldName, "Size"));
        PutColor(Text(fieldName, "Color"));
        // It is enough that the setting is stored: a stored 0 also gives nowrap.
        if (Has(fieldName, "NoWrap"))
            PutNoWrap();
        return;
    }
    if (!noBackground)
        PutBgColor("#cccccc");
    // Without a "FieldName" format the heading always stays on one line.
    PutNoWrap();
    PutFontSize(0);
}

void HDBRecordListCSSViewer::WriteRowCondRule(HDBRowConditionFormat* rowCondition, const char* prefix)
{
    // The result needs no test: the name is "record-cond-" and an id, and therefore never empty.
    BeginRule(prefix, '.', GetCSSClassName().GetCondClass(rowCondition));
    PutBgColor(Text(rowCondition, "BgColor"));
    // A missing "Font" gives no colour and 100% size, and a missing "Style" switches all three
    // flags to normal.
    HObject* font = Child(rowCondition, "Font");
    PutColor(Text(font, "Color"));
    PutFontSize(Int(font, "Size"));
    HObject* style = Child(rowCondition, "Style");
    PutBold(Int(style, "Bold"));
    PutItalic(Int(style, "Italic"));
    PutUnderline(Int(style, "Underline"));
    EndRule();
}

// Writes the conditional rules in the same call, unlike the record list, where WriteCondCSS is
// called for them.
void HDBCategoryFieldCSSViewer::WriteCSS(HDBField* field, int32_t noBackground, const char* prefix)
{
    const Column column = FieldColumn(field);
    if (BeginRule(prefix, '.', column.valueClass.c_str())) {
        PutTypeValueStyle(column.type);
        HObject* entry = column.entry;
        // An entry with none of these four parts counts as unformatted and gets the light grey
        // default. One part is enough: an entry with only "FieldName" goes to PutValueStyle, which
        // then writes just the 100% size and no background.
        if (Child(entry, "Cell") || Child(entry, "Font") || Child(entry, "Style") || Child(entry, "FieldName")) {
            PutValueStyle(entry);
        } else {
            PutBgColor("#f0f0f0");
            PutFontSize(0);
        }
        EndRule();
    }
    WriteNameAndFooter(column, noBackground, prefix);
    // Comes after the value rule, because with equally specific selectors the later rule wins and
    // a condition has to override the plain style.
    WriteColumnCondCSS(column, prefix);
}

// Sets no alignment for any type, so the number and calc alignments play no part here and cells
// inherit theirs.
void HDBCategoryFieldCSSViewer::PutTypeValueStyle(int32_t type)
{
    PutMonospaceFont();
    if (IsUnwrappedFieldType(type))
        PutNoWrap();
}

// Differs from the record list's heading only in being left-aligned.
void HDBCategoryFieldCSSViewer::PutFieldNameStyle(HObject* entry, int32_t noBackground)
{
    PutBold(1);
    PutAlign("left");
    PutFieldNameFormatStyle(entry, noBackground);
}

void HDBRecordListPrintCSSViewer::PutTypeValueStyle(int32_t type)
{
    // The base defaults contain no font-size, so this one is not overridden by the call below.
    PutFontSizePt(m_points);
    // The class name is needed: an unqualified call would come back to this method and never end.
    HDBRecordListCSSViewer::PutTypeValueStyle(type);
}

// In print the format's font size, bold, italic and underline are not written. The layout always
// is, the colours only when m_color is 1.
void HDBRecordListPrintCSSViewer::PutValueStyle(HObject* entry)
{
    PutLayout(Child(entry, "Cell"));
    if (m_color != 1)
        return;
    PutPrintBgColor(Text(Child(entry, "Cell"), "BgColor"));
    PutColor(Text(Child(entry, "Font"), "Color"));
}

void HDBRecordListPrintCSSViewer::PutFieldNameStyle(HObject* entry, int32_t noBackground)
{
    PutBold(1);
    PutAlign("center");
    PutFieldNameFormatStyle(entry, noBackground);
}

// Neither the entry nor m_color is consulted, so the footer gets its colours even when value cells
// are printed without theirs.
void HDBRecordListPrintCSSViewer::PutFooterStyle(HObject*)
{
    PutNoWrap();
    PutPrintBgColor("#cccccc");
    PutColor("#cccccc");
    PutFontSizePt(m_points);
}

// Takes only the two colours from the condition; its size and its bold, italic and underline flags
// do not reach the printed sheet. With m_color other than 1 a condition changes nothing but
// repeats the cell's layout.
void HDBRecordListPrintCSSViewer::PutCondValueStyle(HObject* entry, HDBConditionFormat* condition)
{
    PutLayout(Child(entry, "Cell"));
    if (m_color != 1)
        return;
    PutPrintBgColor(condition->GetBgColor());
    PutColor(condition->GetColor());
}

void HDBRecordListPrintCSSViewer::PutFieldNameFormatStyle(HObject* entry, int32_t noBackground)
{
    PutFontSizePt(m_points);
    HObject* fieldName = Child(entry, "FieldName");
    // Without colour printing, or without a "FieldName" format, the heading gets the default grey
    // and no text colour of its own.
    if (m_color != 1 || !fieldName) {
        PutPrintBgColor("#cccccc");
        return;
    }
    // The default is put in before the palette is applied, so it is darkened like a stored colour:
    // with palette 1, "#cccccc" is printed as "#969696".
    if (!noBackground)
        PutPrintBgColor(ColorOr(Text(fieldName, "BgColor"), "#cccccc"));
    PutColor(Text(fieldName, "Color"));
}

// Row colours are printed as stored, without the palette.
void HDBRecordListPrintCSSViewer::WriteRowCondRule(HDBRowConditionFormat* rowCondition, const char* prefix)
{
    BeginRule(prefix, '.', GetCSSClassName().GetCondClass(rowCondition));
    // With any other value the rule is still opened and closed, but holds no declarations.
    if (m_color == 1) {
        PutBgColor(Text(rowCondition, "BgColor"));
        PutColor(Text(Child(rowCondition, "Font"), "Color"));
    }
    EndRule();
}

// The printed cells' backgrounds pass through here, so that the palette choice is made in one
// place. With m_palette 1, "#f0f0f0" becomes "#c0c0c0"; otherwise it stays.
void HDBRecordListPrintCSSViewer::PutPrintBgColor(const char* color)
{
    PutPaletteBgColor(color, m_palette);
}

// Left stands as the alignment, since the format style that follows writes no text-align.
void HDBCategoryFieldPrintCSSViewer::PutFieldNameStyle(HObject* entry, int32_t noBackground)
{
    PutBold(1);
    PutAlign("left");
    PutFieldNameFormatStyle(entry, noBackground);
}
