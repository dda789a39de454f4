// HEnqueteCommand: the command object "Enquete", votes on the questionnaire of an event or message.
#pragma once

#include "QV/command/HCommandBase.h"

class HEnqueteCommand : public HCommandBase {
public:
    const HValue* Call(const char* method, HArgs& args) override;
};
