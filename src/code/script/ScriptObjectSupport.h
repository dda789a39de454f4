// What the built-in script objects (String, Math, JSON, MIME file, regular
// expressions) share: the one process-wide result value they answer, which
// the next call overwrites, argument reads where a position past the list is
// the empty value, and writes of request parameters by name.
#pragma once

#include <cstdint>

#include "TXTools/strings/HBasicString.h"
#include "TXTools/values/HValue.h"

class HArgs;

// The shared result value; valid until the next call of any of the objects.
HValue& GetScriptResult();
const HValue* ResultText(const char* text, int length = -1);
const HValue* ResultText(const HBasicString<>& text);
const HValue* ResultInt(int32_t number);
const HValue* ResultValue(const HValue& value);
// The shared empty value.
const HValue* NoResult();
// The shared integer 1 when the condition holds, else the shared empty value.
const HValue* TruthResult(bool condition);

// The text form of an argument (empty past the end of the list), copied.
HBasicString<> ArgumentText(HArgs& args, int index);
int32_t ArgumentInt(HArgs& args, int index);
const HValue& Argument(HArgs& args, int index);
// Whether the argument exists and its integer form is not 0.
bool ArgumentFlag(HArgs& args, int index);

// ASCII case-insensitive method name comparison.
bool IsMethod(const char* method, const char* name);

// One method of an object's method table: below minimum arguments the call
// answers the shared empty value without running it.
struct HScriptMethodRow {
    const char* name;
    int minimum;
    const HValue* (*method)(HArgs& args);
};
// The first row whose name matches runs; an unknown name answers the shared
// empty value.
const HValue* CallMethodRow(const HScriptMethodRow* rows, int count, const char* method, HArgs& args);
template <int N>
const HValue* CallMethodTable(const HScriptMethodRow (&rows)[N], const char* method, HArgs& args)
{
    return CallMethodRow(rows, N, method, args);
}

// The first request parameter of the name becomes value; one is added when
// there is none.
void SetRequestParameter(const char* name, const HValue& value);
void SetRequestParameterInt(const char* name, int32_t number);
