// The condition lists of saved searches and search drafts (the address
// book's and the reports'): "OR" and a "Conditions" list of "IID", "Expr"
// and "Text" from the numbered request arguments, each "Text" prepared as
// its operator reads it, and a saved search's name and users.
#pragma once

#include <cstdint>

class HObject;
class HProperties;
class HValue;

// How a field's condition texts read for the operators 3-6.
enum class ConditionFieldKind { kText, kDate, kTimeStamp };

// The condition value that an operator compares with, from the text given:
// for 1 and 2 a text; for 7-10 a number (NormalizeValue); for 3-6 a text on
// text fields, a date on date fields, and on time stamp fields a time stamp
// of the local date and time, else a date. Any other operator keeps the
// value as given. False when the text does not read as the operator needs.
bool ConvertConditionText(int32_t op, ConditionFieldKind kind, const HValue& given, HValue& converted);

struct QueryConditionRules {
    // The HQVException code for a value its operator cannot take.
    int badValueCode;
    ConditionFieldKind (*fieldKind)(const HValue& field);
};

// The rules' code for the first condition of "IID<d>", "Expr<d>" and
// "Text<d>" (d below count) whose value its operator cannot take; nothing
// changes.
void CheckQueryConditions(int32_t count, const HProperties& arguments, const QueryConditionRules& rules);
// "OR" and the "Conditions" list anew. "IID" and "Expr" are kept as given;
// "Text" is kept as given for an operator outside 1-10, a text for 1 and 2
// and for 3-6 on text fields, a number for 7-10, a date on date fields and
// a time stamp (date and time) or a date on time stamp fields for 3-6. The
// conditions are all checked before the object changes.
void WriteQueryConditions(HObject* object, int32_t orFlag, int32_t count, const HProperties& arguments,
                          const QueryConditionRules& rules);
// HServerException 10204 for a blank name; then "Name", the conditions, and
// "Limited" with the "Users" from every "Member" argument (each once), or
// no "Limited" and no users.
void WriteSavedQuery(HObject* query, const char* name, int32_t orFlag, int32_t count, bool limited,
                     const HProperties& arguments, const QueryConditionRules& rules);
