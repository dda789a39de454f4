// The record edit page's rules: a field that may be written keeps its input
// on one line (radio buttons and check-box lists excepted); one that is
// only shown wraps unless its type or its format says otherwise.
#include "QVObject/db/styles/HDBRecordEditCSSViewer.h"

#include "QVObject/db/fields/HDBField.h"
#include "QVObject/db/fields/HDBFieldDefs.h"
#include "QVObject/db/forms/HDBFormView.h"
#include "QVObject/db/styles/DBCSSFieldType.h"
#include "QVObject/db/styles/HDBCSSClassName.h"

void HDBRecordEditCSSViewer::WriteCSS(HDBField* field)
{
    HObject* entry = m_formView ? m_formView->FindFieldFormat(field) : nullptr;
    HDBCSSClassName& names = GetCSSClassName();
    if (BeginRule(nullptr, '#', names.GetFieldNameID(field))) {
        PutFieldNameStyle(entry);
        EndRule();
    }
    if (BeginRule(nullptr, '.', names.GetValueClass(field))) {
        PutValueStyle(field, entry);
        EndRule();
    }
    if (BeginRule(nullptr, '.', names.GetCommentClass(field))) {
        PutCommentStyle(entry);
        EndRule();
    }
}

void HDBRecordEditCSSViewer::PutFieldNameStyle(HObject* entry)
{
    if (!entry)
        PutFontSize(0);
    else if (Int(Child(entry, "FieldName"), "NoWrap"))
        PutNoWrap();
}

void HDBRecordEditCSSViewer::PutValueStyle(HDBField* field, HObject* entry)
{
    const int32_t type = field->GetType();
    if (field->IsWritable()) {
        if (type != HDBFieldDefs::kRadio && type != HDBFieldDefs::kCheckBoxList)
            PutNoWrap();
        return;
    }
    if (IsUnwrappedFieldType(type) || Int(entry, "NoWrap"))
        PutNoWrap();
    PutFontSize(0);
}

void HDBRecordEditCSSViewer::PutCommentStyle(HObject* entry)
{
    if (HObject* comment = Child(entry, "Comment")) {
        PutFontSize(Int(comment, "Size"));
        PutColor(ColorOr(Text(comment, "Color"), "#000000"));
        return;
    }
    PutFontSize(-1);
    PutColor("green");
}
