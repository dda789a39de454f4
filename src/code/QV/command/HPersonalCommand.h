// HPersonalCommand: the command object of the module "Personal", what a
// page asks of the logged-in user's own settings. Here it changes the
// user's password ("ChangePassword" with the page's name, which decides
// whether the change must succeed, see HQVSystem::ChangePassword) and keeps
// the request's uploaded "File" as one of the user's draft files
// ("AttachFile"), which a mail or a comment then carries by its id.
#pragma once

#include "QV/command/HCommandBase.h"

class HPersonalCommand : public HCommandBase {
public:
    // "ChangePassword" (page name): null. "AttachFile" (skip the size
    // check, application name): the draft file's id, 0 when the file is
    // over the size limit; HServerException 10302 without an upload.
    // Other methods: null.
    const HValue* Call(const char* method, HArgs& args) override;
};
