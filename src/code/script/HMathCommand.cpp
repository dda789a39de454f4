// The Math object's methods (see HMathCommand.h). Integer arithmetic is done
// on unsigned 32-bit patterns where it may overflow, so that it wraps
// instead of being undefined; rounded quotients outside 32 bits saturate.
#include "script/HMathCommand.h"

#include <cmath>
#include <cstdint>
#include <limits>

#include "objects/model/HArgs.h"
#include "script/ScriptObjectSupport.h"

namespace {

int32_t Int(HArgs& args, int index)
{
    return ArgumentInt(args, index);
}

double Real(HArgs& args, int index)
{
    return Argument(args, index).GetDouble();
}

int32_t Wrap(uint32_t bits)
{
    return static_cast<int32_t>(bits);
}

const HValue* Multiplies(HArgs& args)
{
    return ResultInt(Wrap(static_cast<uint32_t>(Int(args, 0)) * static_cast<uint32_t>(Int(args, 1))));
}

const HValue* Divides(HArgs& args)
{
    int32_t a = Int(args, 0);
    int32_t b = Int(args, 1);
    if (b == 0)
        return NoResult();
    if (b == -1)
        return ResultInt(Wrap(0u - static_cast<uint32_t>(a)));
    return ResultInt(a / b);
}

const HValue* Modulus(HArgs& args)
{
    int32_t a = Int(args, 0);
    int32_t b = Int(args, 1);
    if (b == 0)
        return NoResult();
    return ResultInt(b == -1 ? 0 : a % b);
}

const HValue* Negate(HArgs& args)
{
    return ResultInt(Wrap(0u - static_cast<uint32_t>(Int(args, 0))));
}

const HValue* Cast(HArgs& args)
{
    HBasicString<> type = ArgumentText(args, 0);
    if (IsMethod(type.GetText(), "long") || IsMethod(type.GetText(), "dword"))
        return ResultInt(Int(args, 1));
    if (IsMethod(type.GetText(), "double"))
        return &GetScriptResult().SetReal(Real(args, 1));
    return NoResult();
}

const HValue* IsZero(HArgs& args)
{
    const HValue& value = Argument(args, 0);
    return TruthResult(!value.IsEmpty() && value.GetDouble() == 0.0);
}

const HValue* AndLogic(HArgs& args)
{
    return ResultInt(Int(args, 0) & Int(args, 1));
}

const HValue* OrLogic(HArgs& args)
{
    return ResultInt(Int(args, 0) | Int(args, 1));
}

const HValue* MultipliesForDouble(HArgs& args)
{
    return &GetScriptResult().SetReal(Real(args, 0) * Real(args, 1));
}

int32_t SaturatedInt(double number)
{
    if (std::isnan(number))
        return 0;
    if (number <= std::numeric_limits<int32_t>::min())
        return std::numeric_limits<int32_t>::min();
    if (number >= std::numeric_limits<int32_t>::max())
        return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(number);
}

// dividend / divisor rounded up, or down when a third argument is 0.
const HValue* RoundedQuotient(HArgs& args, double dividend)
{
    double divisor = Real(args, 1);
    if (divisor == 0.0)
        return NoResult();
    bool up = args.GetCount() < 3 || Int(args, 2) != 0;
    double quotient = dividend / divisor;
    return ResultInt(SaturatedInt(up ? std::ceil(quotient) : std::floor(quotient)));
}

const HValue* DividesForDouble(HArgs& args)
{
    return RoundedQuotient(args, Real(args, 0));
}

const HValue* Percentage(HArgs& args)
{
    return RoundedQuotient(args, Real(args, 0) * 100.0);
}

constexpr HScriptMethodRow kMethods[] = {
    {"Multiplies", 2, Multiplies},
    {"Divides", 2, Divides},
    {"Modulus", 2, Modulus},
    {"Negate", 1, Negate},
    {"Cast", 2, Cast},
    {"IsZero", 0, IsZero},
    {"AndLogic", 0, AndLogic},
    {"OrLogic", 0, OrLogic},
    {"MultipliesForDouble", 2, MultipliesForDouble},
    {"DividesForDouble", 2, DividesForDouble},
    {"Percentage", 2, Percentage},
};

} // namespace

const HValue* HMathCommand::Call(const char* method, HArgs& args)
{
    return CallMethodTable(kMethods, method, args);
}
