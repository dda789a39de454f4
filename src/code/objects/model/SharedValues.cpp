// The process-wide result values (see SharedValues.h). Built on first use,
// so a process that never answers such a property pays nothing.
#include "objects/model/SharedValues.h"

const HValue* GetSharedIntegerValue(int32_t number)
{
    static HValue shared;
    shared.SetInt(number);
    return &shared;
}

const HValue* GetSharedStringValue(const char* text, int length)
{
    static HValue shared;
    shared.SetString(text, length);
    return &shared;
}

const HValue& GetTrueValue()
{
    static const HValue trueValue = [] {
        HValue value;
        value.SetInt(1);
        return value;
    }();
    return trueValue;
}

const HValue& GetFalseValue()
{
    static const HValue falseValue = [] {
        HValue value;
        value.SetInt(0);
        return value;
    }();
    return falseValue;
}
