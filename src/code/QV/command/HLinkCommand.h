// HLinkCommand: the command object "Link", which edits the signed-in user's
// links from the request of the submitted page: categories, links in them,
// and links registered for other applications.
#pragma once

#include "QV/command/HCommandBase.h"

class HLinkCommand : public HCommandBase {
public:
    const HValue* Call(const char* method, HArgs& args) override;

    const HValue* AddLink(HArgs& args);
    const HValue* ModifyLink(HArgs& args);
    const HValue* DeleteLink(HArgs& args);
    const HValue* Draft(HArgs& args);
    const HValue* MoveLinks(HArgs& args);
    const HValue* AddCategory(HArgs& args);
    const HValue* ModifyCategory(HArgs& args);
    const HValue* DeleteCategory(HArgs& args);
    const HValue* DeleteAll(HArgs& args);
    // (application id): the application category of that id, or null.
    const HValue* GetAppCategory(HArgs& args);
};
