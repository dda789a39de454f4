// The command object "Cloud" (see HCloudCommand.h).
#include "QV/command/HCloudCommand.h"

const HValue* HCloudCommand::Call(const char*, HArgs&)
{
    return CommandNull();
}
