// HFacilityCommand: the command object "Facility", facilities and facility groups: kept, searched and imported.
#pragma once

#include "QV/command/HCommandBase.h"

class HFacilityCommand : public HCommandBase {
public:
    const HValue* Call(const char* method, HArgs& args) override;
};
