// Calls of the database application's command objects as a page makes
// them, on the database fixtures: the request parameters are put in the
// request's list for the one call and taken out afterwards, and the answer
// is read as text: "(null)" for the null value, "(object)" for an object,
// "code <n>" for a failure with that code.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "QV/server/HCGIArgs.h"
#include "TXTools/process/HException.h"
#include "TXTools/values/HValue.h"
#include "objects/model/HArgs.h"
#include "objects/model/HObject.h"

using CommandParameters = std::vector<std::pair<std::string, HValue>>;

inline HValue TextArg(const char* text)
{
    return HValue().SetString(text);
}
inline HValue IntArg(int32_t number)
{
    return HValue().SetInt(number);
}

inline std::string CallCommand(HObject& command, const char* method, const CommandParameters& parameters = {},
                               const std::vector<HValue>& arguments = {})
{
    HCGIArgs& request = GetRequestArgs();
    request.DeleteAll();
    for (const auto& [name, value] : parameters)
        request.Add(name.c_str())->GetValue() = value;
    HArgs args;
    for (const HValue& value : arguments)
        args.Add(value);
    std::string answer;
    try {
        const HValue* result = command.Call(method, args);
        if (result->GetTag() == HValue::kEmpty)
            answer = "(null)";
        else
            answer = result->GetObject() ? "(object)" : result->GetString();
    } catch (const HToolsException& error) {
        answer = "code " + std::to_string(error.GetCode());
    } catch (int code) {
        answer = "code " + std::to_string(code);
    }
    return answer;
}

// The request parameter as the call left it ("" when absent).
inline std::string RequestText(const char* name)
{
    const HValue& value = GetRequestArgs().GetValue(name);
    return value.IsEmpty() ? "" : value.GetString();
}
