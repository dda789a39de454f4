// The command object "Enquete" (see HEnqueteCommand.h).
#include "QV/command/HEnqueteCommand.h"

const HValue* HEnqueteCommand::Call(const char*, HArgs&)
{
    return CommandNull();
}
