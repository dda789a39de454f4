// The command object "DateTime" (see HDateTimeCommand.h).
#include "QV/command/HDateTimeCommand.h"

const HValue* HDateTimeCommand::Call(const char*, HArgs&)
{
    return CommandNull();
}
