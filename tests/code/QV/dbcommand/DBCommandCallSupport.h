// Calls of the database application's command objects as a page makes
// them, on the database fixtures: the request parameters are put in the
// request's list for the one call and taken out afterwards, and the answer
// is read as text: "(null)" for the null value, "(object)" for an object,
// "code <n>" for a failure with that code.
#pragma once

#include <cctype>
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

// The request's parameters become these, in order.
inline void SetRequestParameters(const CommandParameters& parameters)
{
    HCGIArgs& request = GetRequestArgs();
    request.DeleteAll();
    for (const auto& [name, value] : parameters)
        request.Add(name.c_str())->GetValue() = value;
}

// The method's answer as text; a failure goes to the caller. object, when
// given, receives the object an "(object)" answer holds.
inline std::string CallAnswer(HObject& command, const char* method, const std::vector<HValue>& arguments = {},
                              HObject** object = nullptr)
{
    HArgs args;
    for (const HValue& value : arguments)
        args.Add(value);
    const HValue* result = command.Call(method, args);
    if (result->GetTag() == HValue::kEmpty)
        return "(null)";
    if (HObject* held = result->GetObject()) {
        if (object)
            *object = held;
        return "(object)";
    }
    return result->GetString();
}

// The same with a failure read as "code <n>".
inline std::string CallAnswerOrCode(HObject& command, const char* method, const std::vector<HValue>& arguments = {},
                                    HObject** object = nullptr)
{
    try {
        return CallAnswer(command, method, arguments, object);
    } catch (const HToolsException& error) {
        return "code " + std::to_string(error.GetCode());
    } catch (int code) {
        return "code " + std::to_string(code);
    }
}

inline std::string CallCommand(HObject& command, const char* method, const CommandParameters& parameters = {},
                               const std::vector<HValue>& arguments = {})
{
    SetRequestParameters(parameters);
    return CallAnswerOrCode(command, method, arguments);
}

// The request parameter as the call left it ("" when absent).
inline std::string RequestText(const char* name)
{
    const HValue& value = GetRequestArgs().GetValue(name);
    return value.IsEmpty() ? "" : value.GetString();
}

// The same in the database: "DID" comes first among the parameters.
inline std::string CallInDatabase(HObject& command, uint32_t did, const char* method, CommandParameters parameters = {},
                                  const std::vector<HValue>& arguments = {})
{
    parameters.insert(parameters.begin(), {"DID", HValue().SetInt(static_cast<int32_t>(did))});
    return CallCommand(command, method, parameters, arguments);
}

// The name as the table has it, in lower case and in upper case.
inline std::vector<std::string> NameSpellings(const char* name)
{
    std::string lower(name), upper(name);
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (char& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return {name, lower, upper};
}

// Who a change of a database's settings refuses, and the answer each gets:
// a guest, a user without the design right, the designer without the form.
struct RefusedActor {
    const char* name;
    HObject* user;
    bool form;
    const char* answer;
};
inline std::vector<RefusedActor> SettingsRefusals(HObject* withoutRight, HObject* designer)
{
    return {{"guest", nullptr, true, "code 10102"},
            {"a user without the design right", withoutRight, true, "code 13776"},
            {"the designer without the form", designer, false, "code 14011"}};
}
