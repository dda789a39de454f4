// HEnqueteCommand: the command object "Enquete", votes on the questionnaire
// of an event or a message. The questionnaire's options are objects of the
// holder's own store, each keeping its voters; a vote names the holder and
// the option, so that the holder's application can check the right to
// answer before anything is written.
#pragma once

#include "QV/command/HCommandBase.h"

class HEnqueteCommand : public HCommandBase {
public:
    const HValue* Call(const char* method, HArgs& args) override;

    // (holder, 1 to vote or 0 to withdraw, option id): true after voting,
    // false after withdrawing; null without a holder or an option id.
    const HValue* Vote(HArgs& args);
    // (holder, option id): the option; 101 when the holder has none of that
    // id.
    const HValue* GetOption(HArgs& args);
};
