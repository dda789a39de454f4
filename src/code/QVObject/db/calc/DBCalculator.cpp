// Number calculations of Calc fields (see DBCalculator.h).
#include "QVObject/db/calc/DBCalculator.h"

#include <algorithm>
#include <cmath>

#include "QVObject/db/calc/DBCalcFields.h"
#include "QVObject/db/values/DBValueFormat.h"
#include "QVObject/db/fields/HDBField.h"
#include "QVObject/db/fields/HDBFieldDefs.h"
#include "TXTools/process/HException.h"
#include "objects/model/HVector.h"

namespace {

// Computes a Calc field's number for one record and, separately, judges whether the settings can
// give one. Calculate takes operands that are Calc fields from the values already in the record
// and does not compute them again, so those must be up to date beforehand. IsValid reads no
// record: it walks from settings to settings through the operand fields, passing along the
// calculators still being checked.
constexpr int kNoSumFields = 13863;

// These numbers are compared with the one CalcOperatorOf reads from the settings, so the order of
// the names must not change.
enum Operator : int32_t { kPlus, kMinus, kMulti, kDiv };

const char* const kOperandNames[] = {"Operand1", "Operand2"};
const char* const kNumberNames[] = {"Number1", "Number2"};

HVector* SumFieldsOf(HObject& calculator)
{
    return InterfaceOf<HVector>(calculator.GetObject("SumFields"));
}

bool Apply(int32_t op, double x1, double x2, double& out)
{
    switch (op) {
    case kPlus:
        out = x1 + x2;
        return true;
    case kMinus:
        out = x1 - x2;
        return true;
    case kMulti:
        out = x1 * x2;
        return true;
    case kDiv:
        // Tested before dividing, so that x / 0 and 0 / 0 alike give no result. An overflow is not
        // caught here; Calculate drops the infinite number afterwards.
        if (x2 == 0.0)
            return false;
        out = x1 / x2;
        return true;
    default:
        return false;
    }
}

} // namespace

HValue HDBCalculator::Calculate(HObject* record, uint32_t calcFID, HObject* fields)
{
    HValue result;
    HDBField* calcField = FindListedField(fields, calcFID);
    if (!calcField)
        return result;
    double number = 0.0;
    if (IsCalcType(*this, "Operation")) {
        double x1 = 0.0;
        double x2 = 0.0;
        if (!ReadOperand(1, record, calcFID, fields, x1) || !ReadOperand(2, record, calcFID, fields, x2) ||
            !Apply(CalcOperatorOf(*this), x1, x2, number))
            return result;
    } else if (IsCalcType(*this, "Sum")) {
        if (!AddSumFields(record, calcFID, fields, number))
            return result;
    } else {
        return result;
    }
    // A result beyond the doubles is no number a field can show or read back.
    if (!std::isfinite(number))
        return result;
    // Operands were rounded when read, so with two decimals everywhere 1.004 + 1.004 is computed
    // as 1.00 + 1.00 = 2.00, not as 2.008 rounded to 2.01.
    result.SetReal(RoundFieldNumber(number, *calcField));
    return result;
}

bool HDBCalculator::ReadOperand(int k, HObject* record, uint32_t calcFID, HObject* fields, double& out)
{
    const HValue& operand = *GetProperty(kOperandNames[k - 1]);
    // The constant counts only when no field id is set, and it is used as stored, without
    // rounding. Once an id is set there is no falling back to the constant, even if that field
    // gives no number.
    if (operand.IsEmpty()) {
        const HValue& constant = *GetProperty(kNumberNames[k - 1]);
        if (constant.IsEmpty())
            return false;
        out = constant.GetDouble();
        return true;
    }
    HDBField* field = FindFieldBefore(fields, operand.GetDWord(), calcFID);
    return field && ReadNumberField(*field, record, out);
}

bool HDBCalculator::AddSumFields(HObject* record, uint32_t calcFID, HObject* fields, double& sum)
{
    HVector* ids = SumFieldsOf(*this);
    if (!ids)
        HTHROW(HQVException, kNoSumFields);
    sum = 0.0;
    const int32_t count = ids->GetCount();
    for (int32_t index = 0; index < count; ++index) {
        HDBField* field = FindFieldBefore(fields, ids->GetAt(index)->GetDWord(), calcFID);
        double value = 0.0;
        // On failure sum may hold a partial total, which Calculate discards. A list without
        // entries succeeds with 0.
        if (!field || !ReadNumberField(*field, record, value))
            return false;
        sum += value;
    }
    return true;
}

bool HDBCalculator::IsValid()
{
    std::vector<HDBCalculator*> open;
    return IsValidWithin(open);
}

bool HDBCalculator::IsValidWithin(std::vector<HDBCalculator*>& open)
{
    // The list holds the calculators on the current path, not those ever visited. A Calc field
    // used as both operands is therefore accepted, while one whose operand leads back to it is
    // refused, which also ends the recursion.
    if (std::find(open.begin(), open.end(), this) != open.end())
        return false;
    open.push_back(this);
    bool valid = false;
    if (IsCalcType(*this, "Operation")) {
        valid = true;
        for (int k = 0; k < 2 && valid; ++k) {
            const HValue operand = *GetProperty(kOperandNames[k]);
            valid = operand.IsEmpty() ? !GetProperty(kNumberNames[k])->IsEmpty() : IsValidOperandField(operand, open);
        }
    } else if (HVector* ids = IsCalcType(*this, "Sum") ? SumFieldsOf(*this) : nullptr) {
        // A list without entries is valid, in line with its sum of 0; a missing list or another
        // "CalcType" leaves valid false.
        valid = true;
        for (int32_t index = 0; index < ids->GetCount() && valid; ++index)
            valid = IsValidOperandField(*ids->GetAt(index), open);
    }
    // Reached on success and failure alike, so the caller gets its path back unchanged.
    open.pop_back();
    return valid;
}

bool HDBCalculator::IsValidOperandField(const HValue& fid, std::vector<HDBCalculator*>& open)
{
    // Existence and type are judged here; the position in the "Fields" list is tested only when
    // calculating.
    HDBField* field = FindField(GetInner(), fid.GetDWord());
    if (!field)
        return false;
    if (field->GetType() == HDBFieldDefs::kNumber)
        return true;
    // FindCalculator never creates the child, so checking changes no settings, and a Calc field
    // without settings is not valid.
    HDBCalculator* calculator = field->GetType() == HDBFieldDefs::kCalc ? FindCalculator(field) : nullptr;
    return calculator && calculator->IsValidWithin(open);
}

bool ReadNumberField(HDBField& field, HObject* record, double& out)
{
    const HValue& value = RecordValueOf(record, field.GetID());
    switch (field.GetType()) {
    case HDBFieldDefs::kNumber:
        out = value.IsEmpty() ? 0.0 : RoundFieldNumber(value.GetDouble(), field);
        return true;
    case HDBFieldDefs::kCalc:
        // An empty Calc value means that its own calculation had no result; counting it as 0 would
        // turn that into a number that looks real.
        if (value.IsEmpty())
            return false;
        out = RoundFieldNumber(value.GetDouble(), field);
        return true;
    default:
        return false;
    }
}
