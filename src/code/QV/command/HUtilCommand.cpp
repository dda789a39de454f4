// The command object "Util" (see HUtilCommand.h).
#include "QV/command/HUtilCommand.h"

const HValue* HUtilCommand::Call(const char*, HArgs&)
{
    return CommandNull();
}
