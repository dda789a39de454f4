// HNotifyCommand: the command object "Notify", the settings of the
// notification mails that the maker's other products exchange with this
// one: whether the service may be used, the allowed sender domains (the
// administrator's, in a posted form) and each user's own switch.
#pragma once

#include "QV/command/HCommandBase.h"

class HNotifyCommand : public HCommandBase {
public:
    const HValue* Call(const char* method, HArgs& args) override;

    const HValue* GetNotifyConfig(HArgs& args);
    const HValue* CanUseNotify(HArgs& args);
    // "Protocol", "Domain" (and "ID" to change or delete) are request
    // parameters.
    const HValue* AddAllowDomain(HArgs& args);
    const HValue* ModifyAllowDomain(HArgs& args);
    const HValue* DeleteAllowDomain(HArgs& args);
    // Argument 0 non-zero: the user wants the notifications.
    const HValue* SetUseNotify(HArgs& args);
};
