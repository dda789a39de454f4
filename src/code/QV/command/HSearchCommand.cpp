// The command object "Search" (see HSearchCommand.h).
#include "QV/command/HSearchCommand.h"

const HValue* HSearchCommand::Call(const char*, HArgs&)
{
    return CommandNull();
}
