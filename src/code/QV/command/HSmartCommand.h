// HSmartCommand: the command object "Smart", the settings of the maker's
// mobile client and the mails of its settings file and login link. Every
// method answers null; who may do what is checked by the settings code.
#pragma once

#include "QV/command/HCommandBase.h"

class HSmartCommand : public HCommandBase {
public:
    const HValue* Call(const char* method, HArgs& args) override;

    const HValue* SetAccount(HArgs& args);
    const HValue* SetLoginURL(HArgs& args);
    const HValue* SendMail(HArgs& args);
    const HValue* SendZERIKConfigMail(HArgs& args);
    const HValue* SetModules(HArgs& args);
    const HValue* SetForbid(HArgs& args);
    const HValue* SetAutoLogin(HArgs& args);
    const HValue* SetConnect(HArgs& args);
    const HValue* SetZerikAvailApp(HArgs& args);
};
