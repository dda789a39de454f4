// HDateTimeCommand: the command object "DateTime", dates and times built and checked from form fields.
#pragma once

#include "QV/command/HCommandBase.h"

class HDateTimeCommand : public HCommandBase {
public:
    const HValue* Call(const char* method, HArgs& args) override;
};
