// The command object "Sched" (see HSchedServiceCommand.h).
#include "QV/command/HSchedServiceCommand.h"

const HValue* HSchedServiceCommand::Call(const char*, HArgs&)
{
    return CommandNull();
}
