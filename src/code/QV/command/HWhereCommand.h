// HWhereCommand: the command object "Where", the presence board: where each user is, and presence kept in step with the schedule.
#pragma once

#include "QV/command/HCommandBase.h"

class HWhereCommand : public HCommandBase {
public:
    const HValue* Call(const char* method, HArgs& args) override;
};
