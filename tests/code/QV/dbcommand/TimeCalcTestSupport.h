// Test helper of the database commands: a time calculation field that
// computes one operation of two fields.
#pragma once

#include <cstdint>

#include "QVObject/db/calc/DBCalcTimeCalculator.h"
#include "QVObject/db/fields/HDBField.h"

// The field's calculator becomes "operand1 op operand2" of those field ids.
inline void SetTimeCalcOperationOf(HDBField* field, uint32_t operand1, const char* op, uint32_t operand2)
{
    HDBTimeCalculator* calculator = GetOrCreateTimeCalculator(field);
    calculator->SetProperty("CalcType", "Operation");
    calculator->SetProperty("Operand1", static_cast<int>(operand1));
    calculator->SetProperty("Operator", op);
    calculator->SetProperty("Operand2", static_cast<int>(operand2));
}
