// HDBTimeCalculator: the settings of a TimeCalc field and of a CurTimeCalc
// field (their child "TimeCalc"). An "Operation" adds seconds or a date span
// to a date, time or date-time, or takes the distance of two of them; a
// "Sum" adds time spans. An operand is a field id or a keyword with its
// constant ("Const1", "Const2"): "date", "time", "datetime", "timespan",
// "datespan", and, for a CurTimeCalc field only, "current", the moment of
// the request. A TimeCalc value is computed when its record is saved, from
// fields that stand before it in the database's "Fields" list; a CurTimeCalc
// value whenever it is read, as a distance from or to the request's moment.
// A calculation without a result answers the empty value.
#pragma once

#include <cstdint>

#include "QVObject/db/calc/DBCalcFields.h"
#include "QVObject/db/calc/DBCalcSettings.h"
#include "TXTools/values/HValue.h"

class HDBField;

class HDBTimeCalculator : public HDBCalcSettings {
public:
    static constexpr const char* kChildName = "TimeCalc";
    static constexpr const char* kClassName = "DBTimeCalculator";

    explicit HDBTimeCalculator(HDatabase* store) : HDBCalcSettings(store) {}

    const char* ClassName() const override { return kClassName; }

    // The value of the TimeCalc field calcFID of the database for the record:
    // a date, time or date-time value, or an integer of seconds.
    // HServerException 101 for a "CalcType" that is neither "Operation" nor
    // "Sum".
    HValue Calculate(HObject* inner, HObject* record, uint32_t calcFID);
    // The CurTimeCalc field's value for the record now: an integer, the
    // distance of its operands in the field's units (a date span with
    // "UnitYear" or "UnitMonth", else seconds rounded to its time-span
    // units). Only the distance of a date-time and a date or date-time is
    // computed.
    HValue CalculateCurrent(HDBField* field, HObject* record);
    // The settings give a result of some kind (GetTimeCalculatorResultType).
    bool IsValid() override;
};

// The field's child "TimeCalc", made as "DBTimeCalculator" when missing
// (HServerException 502 when the child there is of another class).
inline constexpr auto& GetOrCreateTimeCalculator = GetOrCreateFieldSettings<HDBTimeCalculator>;
// The same, null unless the child is a "DBTimeCalculator".
inline constexpr auto& FindTimeCalculator = FindFieldSettings<HDBTimeCalculator>;
// For the field of that id of the database: 501 when there is none.
inline constexpr auto& GetOrCreateTimeCalculatorByFID = GetOrCreateFieldSettingsByFID<HDBTimeCalculator>;
// Null when there is no such field.
inline constexpr auto& FindTimeCalculatorByFID = FindFieldSettingsByFID<HDBTimeCalculator>;
