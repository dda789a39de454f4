// HPersonalCommand: the command object of the module "Personal", what a
// page asks of the logged-in user's own settings. Here it changes the
// user's password ("ChangePassword" with the page's name, which decides
// whether the change must succeed, see HQVSystem::ChangePassword).
#pragma once

#include "QV/command/HCommandBase.h"

class HPersonalCommand : public HCommandBase {
public:
    // "ChangePassword" (page name): null; other methods: null.
    const HValue* Call(const char* method, HArgs& args) override;
};
