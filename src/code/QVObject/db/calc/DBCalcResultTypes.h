// What kind of value a time calculation yields: a date, a time, a date and
// time, a time span in seconds or a date span, or nothing meaningful (-1).
// The kinds are numbered like the field types, the date span taking the
// pseudo type 24. A TimeCalc operand field yields the kind of its own
// calculation, so the resolution follows chains of fields; a chain that
// comes back to a calculator it is resolving yields -1.
#pragma once

#include <cstdint>

class HDBField;
class HObject;
class HValue;

enum HDBCalcKind : int32_t {
    kNoCalcKind = -1,
    kDateKind = 8,
    kTimeKind = 9,
    kDateTimeKind = 10,
    kTimeSpanKind = 15,
    kDateSpanKind = 24,
};

// A time calculator's operand is a keyword when it is a text ("date",
// "time", "datetime", "timespan", "datespan", "current", ASCII case
// ignored; any other text has no kind) and a field id otherwise.
bool IsKeywordOperand(const HValue& operand);
int32_t GetKeywordKind(const HValue& operand);

// The kind of a keyword, or the result kind of the field with that id (-1
// when there is none).
int32_t GetOperandType(HObject* inner, const HValue& operand);
// Date, Time, DateTime and TimeSpan fields their own type; a TimeCalc field
// its calculator's kind (-1 without one); a CurTimeCalc field
// GetCurTimeCalcResultType; every other field -1.
int32_t GetFieldResultType(HObject* inner, HDBField* field);
// "Operation": the kind of its operands and operator, a distance being a
// time span; "Sum": a time span; any other "CalcType": -1.
int32_t GetTimeCalculatorResultType(HObject* inner, HObject* calculator);
// The kind of the field's operands and operator, a distance being a date
// span when the field has a year or month unit; -1 without a calculator.
int32_t GetCurTimeCalcResultType(HObject* inner, HDBField* field);
// The kind an operator (0 Plus, 1 Minus, others none) makes of two operands;
// spanDistance makes the distance of two dates or date-times a date span.
int32_t ResolveOperationResultType(HObject* inner, const HValue& operand1, const HValue& operand2, int32_t op,
                                   bool spanDistance);
int32_t GetOperationResultType(HObject* inner, const HValue& operand1, const HValue& operand2, int32_t op);
// Whether the operation yields a kind in the database of that id
// (HServerException 501 for an unknown database).
bool IsTimeCalcOperationValid(uint32_t did, const HValue& operand1, const HValue& operand2, int32_t op);
// GetFieldResultType for TimeCalc and CurTimeCalc fields, -1 for others.
int32_t GetTimeCalcResultType(HObject* inner, HDBField* field);
int32_t GetTimeCalcResultTypeByFID(HObject* inner, uint32_t fid);
// The same in the database whose store holds the field.
int32_t GetTimeCalcResultTypeOf(HDBField* field);
