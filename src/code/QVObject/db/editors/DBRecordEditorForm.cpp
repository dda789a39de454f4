// The record form's value editor per field type.
#include "QVObject/db/editors/DBRecordEditor.h"
#include "QVObject/db/editors/DBTypedEditorForm.h"
#include "QVObject/db/fields/HDBField.h"
#include "QVObject/db/fields/HDBFieldDefs.h"

// Picks the value editor for a field from its type code and hands the new object to the caller,
// who owns it. Types whose value is read from the submitted form get an editor that holds the
// parameters; calculated and numbering types are built from the field alone, because their value
// does not depend on the form. A type without a case still gets an editor object, so the result is
// never a null pointer.
std::unique_ptr<HDBRecordValueEditor> MakeFormValueEditor(HDBField* field, const HProperties& parameters)
{
    switch (field->GetType()) {
    case HDBFieldDefs::kString:
    case HDBFieldDefs::kText:
    case HDBFieldDefs::kRadio:
    // Four types share this editor, but its ReadInput asks for rich text only when the type is
    // kText.
    case HDBFieldDefs::kSelect: return std::make_unique<HDBVantoRecordStringValueEditor>(field, parameters);
    case HDBFieldDefs::kCheckBoxList: return std::make_unique<HDBVantoRecordCheckBoxListValueEditor>(field, parameters);
    case HDBFieldDefs::kImage: return std::make_unique<HDBVantoRecordImageValueEditor>(field, parameters);
    case HDBFieldDefs::kURL: return std::make_unique<HDBVantoRecordURLValueEditor>(field, parameters);
    case HDBFieldDefs::kUser: return std::make_unique<HDBVantoRecordUserValueEditor>(field, parameters);
    case HDBFieldDefs::kNumber: return std::make_unique<HDBVantoRecordNumberValueEditor>(field, parameters);
    case HDBFieldDefs::kBoolean: return std::make_unique<HDBVantoRecordBooleanValueEditor>(field, parameters);
    case HDBFieldDefs::kDate: return std::make_unique<HDBVantoRecordDateValueEditor>(field, parameters);
    case HDBFieldDefs::kDateTime: return std::make_unique<HDBVantoRecordDateTimeValueEditor>(field, parameters);
    case HDBFieldDefs::kTime: return std::make_unique<HDBVantoRecordTimeValueEditor>(field, parameters);
    case HDBFieldDefs::kTimeSpan: return std::make_unique<HDBVantoRecordTimeSpanValueEditor>(field, parameters);
    case HDBFieldDefs::kFile: return std::make_unique<HDBVantoRecordFileValueEditor>(field, parameters);
    case HDBFieldDefs::kAppAddress:
    case HDBFieldDefs::kAppFile: return std::make_unique<HDBVantoRecordApplicationValueEditor>(field, parameters);
    case HDBFieldDefs::kCountButton: return std::make_unique<HDBVantoRecordCountButtonValueEditor>(field, parameters);
    case HDBFieldDefs::kCalc: return std::make_unique<HDBRecordNumberCalcValueEditor>(field);
    case HDBFieldDefs::kTimeCalc:
    case HDBFieldDefs::kCurTimeCalc: return std::make_unique<HDBRecordTimeCalcValueEditor>(field);
    case HDBFieldDefs::kNumbering: return std::make_unique<HDBRecordNumberingValueEditor>(field);
    // This editor stores an empty value for both input and default, so a new field type needs its
    // own case above before its records can hold anything.
    default: return std::make_unique<HDBRecordNullValueEditor>(field);
    }
}
