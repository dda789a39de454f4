// HDBCalculator: the settings of a Calc field (its child "Calc"), which
// computes a number from two operands ("Operation": a field or a constant
// each, and an operator) or as the sum of listed fields ("Sum"). Operand
// fields must stand before the calculated field in the database's "Fields"
// list and be Number fields (an empty one counts as 0) or Calc fields (an
// empty one leaves the result empty); each is rounded to its own decimals
// first, the result to the calculated field's "Decimal", cut instead of
// rounded when "RoundDown" is set. A calculation without a result (a
// missing or misplaced operand, a division by zero, an unknown operator, a
// result beyond the doubles) answers the empty value.
#pragma once

#include <cstdint>
#include <vector>

#include "QVObject/db/calc/DBCalcFields.h"
#include "QVObject/db/calc/DBCalcSettings.h"
#include "TXTools/values/HValue.h"

class HDBField;

class HDBCalculator : public HDBCalcSettings {
public:
    static constexpr const char* kChildName = "Calc";
    static constexpr const char* kClassName = "DBCalculator";

    explicit HDBCalculator(HDatabase* store) : HDBCalcSettings(store) {}

    const char* ClassName() const override { return kClassName; }

    // The value of the field calcFID for the record, computed with these
    // settings from the record's values; fields is the database's "Fields"
    // list. HQVException 13863 for a "Sum" without "SumFields".
    HValue Calculate(HObject* record, uint32_t calcFID, HObject* fields);
    // Both operands (each every summed field) are constants or existing
    // Number fields or Calc fields whose own calculation is valid. A Calc
    // field met again on the way is not valid.
    bool IsValid() override;

private:
    bool IsValidWithin(std::vector<HDBCalculator*>& open);
    bool IsValidOperandField(const HValue& fid, std::vector<HDBCalculator*>& open);
    // The operand k (1 or 2) as a real; false when it gives no number.
    bool ReadOperand(int k, HObject* record, uint32_t calcFID, HObject* fields, double& out);
    bool AddSumFields(HObject* record, uint32_t calcFID, HObject* fields, double& sum);
};

// The field's child "Calc", made as "DBCalculator" when missing
// (HServerException 502 when the child there is of another class).
inline constexpr auto& GetOrCreateCalculator = GetOrCreateFieldSettings<HDBCalculator>;
// The same, null unless the child is a "DBCalculator".
inline constexpr auto& FindCalculator = FindFieldSettings<HDBCalculator>;
// For the field of that id of the database: 501 when there is none.
inline constexpr auto& GetOrCreateCalculatorByFID = GetOrCreateFieldSettingsByFID<HDBCalculator>;
// Null when there is no such field.
inline constexpr auto& FindCalculatorByFID = FindFieldSettingsByFID<HDBCalculator>;

// The record's value of a number operand field, rounded to that field's
// decimals: a Number field's empty value counts as 0, a Calc field's empty
// value and a field of any other type give no number (false).
bool ReadNumberField(HDBField& field, HObject* record, double& out);
