// The input element of each field type on the record entry form, written
// to the page output. Every stored or requested value reaches the markup
// through the escaping of the place it stands in (attribute, element text,
// script string), so a stored value can never add markup of its own.
#pragma once

#include <cstdint>

class HDBField;
class HObject;
class HValue;

// How the form was opened: "Add", "Reuse", "Pre" (ASCII case ignored);
// anything else edits an existing record.
enum HDBInputMode : int32_t { kInputEdit = 0, kInputAdd = 1, kInputReuse = 2, kInputPre = 3 };
int32_t ReadInputMode(const char* text);

// The value the input shows: the draft record's with "DR", else the
// argument or the default as the mode says.
HValue ChooseShownValue(HDBField& field, HObject*& record, int32_t mode, const HValue& argument);

// The field's input for the record (null: none) in the mode, with the
// page's value as the argument.
void WriteFieldInput(HDBField& field, HObject* record, int32_t mode, const HValue& argument);

// Beside the field: a lookup button for each relation keyed on it that the
// user may use (only the lookups the form view shows count, unless it is
// "all" or empty), and the link to the related database.
// HServerException 501 for a form view id the database lacks.
void WriteLookupButtons(HDBField& field, const char* formView, bool submitFlag);
