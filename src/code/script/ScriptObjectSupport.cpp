// Shared results and argument reads of the built-in script objects.
#include "script/ScriptObjectSupport.h"

#include "TXTools/strings/ZeroTerminatedText.h"
#include "objects/model/HArgs.h"
#include "objects/model/HProperties.h"
#include "objects/model/SharedValues.h"
#include "script/HScriptHost.h"

HValue& GetScriptResult()
{
    static HValue result;
    return result;
}

const HValue* ResultText(const char* text, int length)
{
    return &GetScriptResult().SetString(text, length);
}

const HValue* ResultText(const HBasicString<>& text)
{
    // A converted buffer may hold a zero byte; the text ends there.
    return &GetScriptResult().SetString(text.GetText(), -1);
}

const HValue* ResultInt(int32_t number)
{
    return &GetScriptResult().SetInt(number);
}

const HValue* ResultValue(const HValue& value)
{
    return &(GetScriptResult() = value);
}

const HValue* NoResult()
{
    return &HValue::GetNullValue();
}

const HValue* TruthResult(bool condition)
{
    return condition ? &GetTrueValue() : NoResult();
}

const HValue& Argument(HArgs& args, int index)
{
    return *args.GetAt(index);
}

HBasicString<> ArgumentText(HArgs& args, int index)
{
    const HValue& value = Argument(args, index);
    if (value.GetTag() == HValue::kEmpty || value.GetTag() == HValue::kObject)
        return HBasicString<>();
    return HBasicString<>(value.GetString());
}

int32_t ArgumentInt(HArgs& args, int index)
{
    return Argument(args, index).GetInt();
}

bool ArgumentFlag(HArgs& args, int index)
{
    return index < args.GetCount() && ArgumentInt(args, index) != 0;
}

bool IsMethod(const char* method, const char* name)
{
    return StrICmp(method, name) == 0;
}

const HValue* CallMethodRow(const HScriptMethodRow* rows, int count, const char* method, HArgs& args)
{
    for (int i = 0; i < count; ++i) {
        if (IsMethod(method, rows[i].name))
            return args.GetCount() < rows[i].minimum ? NoResult() : rows[i].method(args);
    }
    return NoResult();
}

void SetRequestParameter(const char* name, const HValue& value)
{
    HProperties& parameters = GetScriptHost().GetRequestParameters();
    HProperty* parameter = parameters.Find(name);
    if (!parameter)
        parameter = parameters.Add(name);
    parameter->GetValue() = value;
}

void SetRequestParameterInt(const char* name, int32_t number)
{
    HValue value;
    SetRequestParameter(name, value.SetInt(number));
}
