// HSystemCommand: the command object of the module "System", what the
// administration pages ask of the system. Here it changes the
// administrator's password ("ChangeAdminPassword" with the page's name,
// which decides whether the change must succeed, see
// HQVSystem::ChangeAdminPassword).
#pragma once

#include "QV/command/HCommandBase.h"

class HSystemCommand : public HCommandBase {
public:
    // "ChangeAdminPassword" (page name): null; other methods: null.
    const HValue* Call(const char* method, HArgs& args) override;
};
