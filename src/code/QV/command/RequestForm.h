// The request's parameters as the object that the application logic reads
// a posted form from (filter and rule forms take an HObject and ask it for
// each field by name).
#pragma once

#include "objects/model/HObject.h"

class HRequestForm : public HObject {
public:
    // The request parameter of that name (ASCII case ignored), or the null
    // value.
    const HValue* GetProperty(const char* name) override;
};
