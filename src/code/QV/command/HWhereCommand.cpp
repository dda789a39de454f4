// The command object "Where" (see HWhereCommand.h).
#include "QV/command/HWhereCommand.h"

const HValue* HWhereCommand::Call(const char*, HArgs&)
{
    return CommandNull();
}
