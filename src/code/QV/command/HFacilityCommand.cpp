// The command object "Facility" (see HFacilityCommand.h).
#include "QV/command/HFacilityCommand.h"

const HValue* HFacilityCommand::Call(const char*, HArgs&)
{
    return CommandNull();
}
