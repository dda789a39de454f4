// HDBMyLinkCommand: the command object "MyLink", through which the pages add
// and remove the links a database shows (to other databases and to web
// addresses). The list's rules and the design right live with the list
// (db/links); a change also needs the session's posted form.
#pragma once

#include "QV/command/HCommandBase.h"

class HDBMyLinkCommand : public HCommandBase {
public:
    const HValue* Call(const char* method, HArgs& args) override;

    // (database id, linked database id or empty): the id of the last link
    // added or found; with an empty second argument one link per request
    // "AddDID". Null for database id 0.
    const HValue* AddDatabase(HArgs& args);
    // (database id, address, alias): the new link's id; null for id 0.
    const HValue* AddURL(HArgs& args);
    // (database id): removes each link the request's "MyLink" names.
    const HValue* Remove(HArgs& args);
};
