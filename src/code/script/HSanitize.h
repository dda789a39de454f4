// HSanitize: the system object's child "Sanitize". Its one method escapes
// chosen request parameters for HTML in place, so a template can echo them
// afterwards without escaping every use.
#pragma once

#include "objects/model/HObject.h"

class HSanitize : public HObject {
public:
    ~HSanitize() override = default;
    // "EscapeParameters" with any number of parameter names; every method
    // answers the shared empty value.
    const HValue* Call(const char* method, HArgs& args) override;
};
