// HDBCustomizeCommand: the command object "Customize" of the pages on which
// a database's designer customises its screen: the menu entries collected
// in the request's draft, the settings stored on the database, its design
// and icon, and its scripts (named saved list settings). The rules and the
// design right live in db/catalogue and db/links; changes of the database
// also need the session's posted form.
#pragma once

#include "QV/command/HCommandBase.h"

class HDBCustomizeCommand : public HCommandBase {
public:
    const HValue* Call(const char* method, HArgs& args) override;

    // A new draft of the request's settings: its key.
    const HValue* MakeDraft(HArgs& args);
    // Every request "MenuOn" that names a feature joins the draft's "Menus".
    const HValue* AddFeature(HArgs& args);
    // (database id): every request "SID" that is a script of the database
    // joins the draft's "Menus".
    const HValue* AddScript(HArgs& args);
    // Every request "MenuOff" leaves the draft's "Menus".
    const HValue* Remove(HArgs& args);
    // The request's settings on the database "DID".
    const HValue* SetMenu(HArgs& args);
    // Icon and design of the database "DID" from the request and its uploads.
    const HValue* SetDesign(HArgs& args);
    // (database id): true when its background image exists, else null.
    const HValue* BackGroundImageExist(HArgs& args);
    // A new script of the database "DID" from the request: its id.
    const HValue* CreateScript(HArgs& args);
    // (script id)
    const HValue* EditScript(HArgs& args);
    const HValue* DeleteScript(HArgs& args);
};
