// Test helper: a request's argument list built from name and value pairs.
#pragma once

#include <initializer_list>
#include <utility>

#include "objects/model/HProperties.h"

class ArgList : public HProperties {
public:
    ArgList(std::initializer_list<std::pair<const char*, const char*>> values)
    {
        for (const auto& [name, value] : values)
            Add(name)->GetValue().SetString(value);
    }
};
