// The record view page's rules and their print form. The print form keeps
// the screen form's rule layout and changes only how sizes and colours are
// written.
#include "QVObject/db/styles/HDBRecordViewCSSViewer.h"

#include <string>

#include "QVObject/db/fields/HDBFieldDefs.h"
#include "QVObject/db/formats/HDBConditionFormats.h"
#include "QVObject/db/forms/HDBFormView.h"
#include "QVObject/db/search/DBCollectionWalk.h"
#include "QVObject/db/styles/DBCSSFieldType.h"
#include "QVObject/db/styles/HDBCSSClassName.h"

namespace {

// Gives a record-information item the field type whose default styling it shares, so that
// WriteRules can treat items and fields alike. Creation and modification times, for example, are
// both styled as kDateTime. An unlisted kind gets 255, which is not kText and so gets no monospace
// font.
int32_t InfoKindType(uint32_t kind)
{
    switch (kind) {
    case HDBFormView::kRNumber: return HDBFieldDefs::kNumber;
    case HDBFormView::kCTime:
    case HDBFormView::kMTime: return HDBFieldDefs::kDateTime;
    case HDBFormView::kCreator:
    case HDBFormView::kModifier: return HDBFieldDefs::kString;
    default: return 255;
    }
}


} // namespace

// Gathers what WriteRules needs for a field. Conditions are looked up only when the form view has
// an entry for the field, so a null m_formView gives a null entry, no conditions and layout 0, and
// the defaults are written.
void HDBRecordViewCSSViewer::WriteCSS(HDBField* field, const char* prefix)
{
    HObject* entry = m_formView ? m_formView->FindFieldFormat(field) : nullptr;
    HDBConditionFormats* conditions = entry ? m_formView->GetFieldFormatConditions(field) : nullptr;
    const int32_t layout = m_formView ? Int(m_formView, "Layout") : 0;
    HDBCSSClassName& names = GetCSSClassName();
    // The value class is copied: the condition names are formatted from the
    // same buffer.
    const std::string valueClass = names.GetValueClass(field);
    WriteRules(prefix, GetStyledFieldType(field), entry, conditions, valueClass.c_str(),
               names.GetFieldNameID(field), layout,
               [&](HObject* condition) { return names.GetValueCondClass(field, condition); });
}

// Same path as WriteCSS, but the layout is passed as 0: the form view's Layout does not force
// nowrap on the name cells of information items, and their own NoWrap setting decides.
void HDBRecordViewCSSViewer::WriteInfoCSS(uint32_t kind, const char* prefix)
{
    HObject* entry = m_formView ? m_formView->GetInfoFormat(kind) : nullptr;
    HDBConditionFormats* conditions = entry ? m_formView->GetInfoFormatConditions(kind) : nullptr;
    HDBCSSClassName& names = GetCSSClassName();
    WriteRules(prefix, InfoKindType(kind), entry, conditions, names.GetInfoValueClass(kind),
               names.GetInfoFieldNameID(kind), 0,
               [&](HObject* condition) { return names.GetInfoValueCondClass(kind, condition); });
}

// Writes the value rule, then the name rule, then the condition rules. Each condition rule starts
// again from the type defaults, so it is complete without the value rule. The Put methods are
// virtual, which lets the print form change the declarations while this layout stays the same.
void HDBRecordViewCSSViewer::WriteRules(const char* prefix, int32_t type, HObject* entry,
                                        HDBConditionFormats* conditions, const char* valueClass,
                                        const char* fieldNameID, int32_t layout,
                                        const std::function<const char*(HObject*)>& condClass)
{
    const bool hasValueClass = *valueClass != '\0';
    if (hasValueClass && BeginRule(prefix, '.', valueClass)) {
        PutTypeValueStyle(type);
        if (entry)
            PutValueStyle(entry);
        else
            PutFontSize(0);
        EndRule();
    }
    // The name rule does not depend on the value class or on the entry. With a null entry
    // PutFieldNameStyle falls back to the default heading.
    if (BeginRule(prefix, '#', fieldNameID)) {
        PutFieldNameStyle(entry, layout);
        EndRule();
    }
    if (!entry || !hasValueClass)
        return;
    EveryCollectionMember(conditions, [&](HObject* member) {
        auto* condition = dynamic_cast<HDBConditionFormat*>(member);
        // When BeginRule returns false no rule is open, so neither the body nor EndRule may
        // follow.
        if (!condition || !BeginRule(prefix, '.', condClass(condition)))
            return;
        PutTypeValueStyle(type);
        PutCondValueStyle(entry, condition);
        EndRule();
    });
}

// These defaults must come before the stored settings: within one rule a later declaration of the
// same property wins. A stored BgColor of #ffeeee therefore replaces the white written here, while
// an empty one writes nothing and leaves it white.
void HDBRecordViewCSSViewer::PutTypeValueStyle(int32_t type)
{
    PutBgColor("#ffffff");
    PutAlign("left");
    if (type == HDBFieldDefs::kText) {
        PutVAlign("top");
        PutMonospaceFont();
    } else if (IsUnwrappedFieldType(type)) {
        PutNoWrap();
    }
}

void HDBRecordViewCSSViewer::PutValueStyle(HObject* entry)
{
    PutBgColor(Text(entry, "BgColor"));
    PutAlign(Text(entry, "Align"));
    PutVAlign(Text(entry, "VAlign"));
    if (Int(entry, "NoWrap"))
        PutNoWrap();
    PutFontSize(Int(entry, "Size"));
    PutColor(Text(entry, "Color"));
    if (Int(entry, "Bold"))
        PutBold(1);
    if (Int(entry, "Italic"))
        PutItalic(1);
    if (Int(entry, "Underline"))
        PutUnderline(1);
}

// Layout comes from the entry, but colours, size and font marks come from the condition. The
// entry's own colour and size are not carried over to the conditional rule.
void HDBRecordViewCSSViewer::PutCondValueStyle(HObject* entry, HDBConditionFormat* condition)
{
    PutLayout(entry);
    PutBgColor(condition->GetBgColor());
    PutColor(condition->GetColor());
    PutFontSize(condition->GetSize());
    if (condition->GetBold())
        PutBold(1);
    if (condition->GetItalic())
        PutItalic(1);
    if (condition->GetUnderline())
        PutUnderline(1);
}

void HDBRecordViewCSSViewer::PutFieldNameStyle(HObject* entry, int32_t layout)
{
    PutBold(1);
    if (HObject* fieldName = Child(entry, "FieldName"))
        PutFieldNameFormatStyle(fieldName, layout);
    else
        PutDefaultFieldNameStyle();
}

void HDBRecordViewCSSViewer::PutDefaultFieldNameStyle()
{
    PutAlign("left");
    PutBgColor("#cccccc");
    PutFontSize(0);
}

// An unusable stored background or alignment falls back to the same grey and left that
// PutDefaultFieldNameStyle uses. A nonzero forceNoWrap, which is the form view's Layout, overrides
// a NoWrap of 0 in the format.
void HDBRecordViewCSSViewer::PutFieldNameFormatStyle(HObject* fieldName, int32_t forceNoWrap)
{
    PutBgColor(ColorOr(Text(fieldName, "BgColor"), "#cccccc"));
    PutAlign(AlignOr(Text(fieldName, "Align"), "left"));
    PutVAlign(Text(fieldName, "VAlign"));
    if (forceNoWrap || Int(fieldName, "NoWrap"))
        PutNoWrap();
    PutFontSize(Int(fieldName, "Size"));
    PutColor(Text(fieldName, "Color"));
}

// The point size has to be written here, because the print form's PutFontSize is empty and the
// base methods therefore set no size.
void HDBRecordViewPrintCSSViewer::PutTypeValueStyle(int32_t type)
{
    PutFontSizePt(m_points);
    HDBRecordViewCSSViewer::PutTypeValueStyle(type);
}

void HDBRecordViewPrintCSSViewer::PutValueStyle(HObject* entry)
{
    PutLayout(entry, "left");
    // With any m_color other than 1 the stored colours are dropped and the white from
    // PutTypeValueStyle stands.
    if (m_color != 1)
        return;
    PutPrintBgColor(Text(entry, "BgColor"));
    PutColor(Text(entry, "Color"));
}

// Without colour printing a conditional value gets the entry's layout and nothing from the
// condition itself.
void HDBRecordViewPrintCSSViewer::PutCondValueStyle(HObject* entry, HDBConditionFormat* condition)
{
    PutLayout(entry, "left");
    if (m_color != 1)
        return;
    PutPrintBgColor(condition->GetBgColor());
    PutColor(condition->GetColor());
}

void HDBRecordViewPrintCSSViewer::PutFieldNameStyle(HObject* entry, int32_t layout)
{
    PutBold(1);
    PutFontSizePt(m_points);
    if (HObject* fieldName = Child(entry, "FieldName")) {
        PutFieldNameFormatStyle(fieldName, layout);
        return;
    }
    PutAlign("left");
    PutPrintBgColor("#cccccc");
}

void HDBRecordViewPrintCSSViewer::PutFieldNameFormatStyle(HObject* fieldName, int32_t forceNoWrap)
{
    PutLayout(fieldName, "left");
    // Adds the forced nowrap only when the format does not ask for it, leaving the format's own
    // NoWrap to PutLayout.
    if (forceNoWrap && !Int(fieldName, "NoWrap"))
        PutNoWrap();
    // Headings keep their grey background even when stored colours are not printed, and that grey
    // still goes through the palette setting.
    if (m_color != 1) {
        PutPrintBgColor("#cccccc");
        return;
    }
    PutPrintBgColor(ColorOr(Text(fieldName, "BgColor"), "#cccccc"));
    PutColor(Text(fieldName, "Color"));
}

// An empty or malformed colour writes nothing, as PutBgColor does.
void HDBRecordViewPrintCSSViewer::PutPrintBgColor(const char* color)
{
    // The print form's backgrounds pass through here, except the default white of
    // PutTypeValueStyle, which the base class writes directly with PutBgColor.
    PutPaletteBgColor(color, m_palette);
}
