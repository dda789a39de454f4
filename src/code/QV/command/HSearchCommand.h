// HSearchCommand: the command object "Search", what a user typed into a search form, as date values and back.
#pragma once

#include "QV/command/HCommandBase.h"

class HSearchCommand : public HCommandBase {
public:
    const HValue* Call(const char* method, HArgs& args) override;
};
