// HMathCommand: the arithmetic that template expressions lack (products,
// quotients, remainders, percentages, bit operations, type casts), reached
// as "Math" in the module table. Integers are signed 32-bit and wrap; a zero
// divisor answers the shared empty value, never a fault.
#pragma once

#include "objects/model/HObject.h"

class HMathCommand : public HObject {
public:
    ~HMathCommand() override = default;
    const HValue* Call(const char* method, HArgs& args) override;
};
