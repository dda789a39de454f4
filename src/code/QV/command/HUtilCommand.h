// HUtilCommand: the command object "Util", small helpers of the pages: repeated request parameters, previews, value kinds.
#pragma once

#include "QV/command/HCommandBase.h"

class HUtilCommand : public HCommandBase {
public:
    const HValue* Call(const char* method, HArgs& args) override;
};
