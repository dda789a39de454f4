// The command object "MyLink" (see HDBMyLinkCommand.h).
#include "QV/dbcommand/HDBMyLinkCommand.h"

#include "QVObject/common/FormPost.h"
#include "QVObject/db/links/HDBMyLinks.h"

const HValue* HDBMyLinkCommand::Call(const char* method, HArgs& args)
{
    static const HCommandMethod<HDBMyLinkCommand> table[] = {
        {"AddDatabase", 1, &HDBMyLinkCommand::AddDatabase},
        {"AddURL", 3, &HDBMyLinkCommand::AddURL},
        {"Remove", 1, &HDBMyLinkCommand::Remove},
    };
    return DispatchCommand(*this, table, method, args);
}

const HValue* HDBMyLinkCommand::AddDatabase(HArgs& args)
{
    const uint32_t did = CommandArgID(args, 0);
    if (did == 0)
        return CommandNull();
    RequireFormPost();
    if (!CommandArgIsEmpty(args, 1))
        return CommandInt(static_cast<int32_t>(AddDatabaseLink(did, CommandArgID(args, 1))));
    uint32_t last = 0;
    for (const HValue& value : RequestParameterValues("AddDID")) {
        if (!value.IsEmpty())
            last = AddDatabaseLink(did, value.GetDWord());
    }
    return CommandInt(static_cast<int32_t>(last));
}

const HValue* HDBMyLinkCommand::AddURL(HArgs& args)
{
    const uint32_t did = CommandArgID(args, 0);
    if (did == 0)
        return CommandNull();
    RequireFormPost();
    const HBasicString<> url = CommandArgText(args, 1);
    const HBasicString<> alias = CommandArgText(args, 2);
    return CommandInt(static_cast<int32_t>(AddURLLink(did, url.GetText(), alias.GetText())));
}

const HValue* HDBMyLinkCommand::Remove(HArgs& args)
{
    const uint32_t did = CommandArgID(args, 0);
    if (did == 0)
        return CommandNull();
    RequireFormPost();
    for (const uint32_t id : RequestParameterIDs("MyLink"))
        RemoveLink(did, id);
    return CommandNull();
}
