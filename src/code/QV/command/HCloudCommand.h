// HCloudCommand: the command object "Cloud", the hosted edition's few helpers, such as a login name encoded for a URL path.
#pragma once

#include "QV/command/HCommandBase.h"

class HCloudCommand : public HCommandBase {
public:
    const HValue* Call(const char* method, HArgs& args) override;
};
