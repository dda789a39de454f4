// PropertyText: a stored property read as text for building strings, where
// an absent or empty property is the empty string and never a null pointer.
#pragma once

#include <string>

#include "objects/model/HObject.h"

inline std::string PropertyText(HObject* object, const char* name)
{
    const char* text = object ? object->GetProperty(name)->GetString() : nullptr;
    return text ? text : "";
}
