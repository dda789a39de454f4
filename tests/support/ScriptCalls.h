// Test helper: a script method of an object called with text arguments, as
// a template passes them.
#pragma once

#include <initializer_list>

#include "ValueMakers.h"
#include "objects/model/HArgs.h"
#include "objects/model/HObject.h"

inline const HValue* CallWithTexts(HObject& object, const char* method, std::initializer_list<const char*> texts)
{
    HArgs args;
    for (const char* text : texts)
        args.Add(TextValue(text));
    return object.Call(method, args);
}
