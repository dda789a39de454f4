// HSchedServiceCommand: the command object "Sched", the schedule service: the entry files of timed schedule jobs and their logs.
#pragma once

#include "QV/command/HCommandBase.h"

class HSchedServiceCommand : public HCommandBase {
public:
    const HValue* Call(const char* method, HArgs& args) override;
};
