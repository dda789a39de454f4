// HDBFolderCommand: the command object "DBFolder" of the folder tree of the
// database application: folders added, changed, moved and deleted, their
// access settings, and which folders the user keeps open (a guest in his
// cookie). The rules live in db/catalogue; changes to the shared tree also
// need the session's posted form.
#pragma once

#include "QV/command/HCommandBase.h"

class HDBFolderCommand : public HCommandBase {
public:
    const HValue* Call(const char* method, HArgs& args) override;

    // From the request's "Name", "Memo", "MemoHtml" and "ID" (parent).
    const HValue* Add(HArgs& args);
    // From the request's "ID", "PID" (new parent), "Name", "Memo", "MemoHtml".
    const HValue* Modify(HArgs& args);
    const HValue* Delete(HArgs& args);
    // Opens or closes folders as the request's "Plus", "Minus", "Plus<n>",
    // "Minus<n>" or "Open<n>" says; answers the folder the page shows next.
    const HValue* Open(HArgs& args);
    const HValue* SetAccess(HArgs& args);
    // (folder object): true when it holds a database not in the dust box,
    // false otherwise and for anything but an object.
    const HValue* ExistAliveDatabase(HArgs& args);
};
