// The command object "Feed" (see HDBFeedCommand.h).
#include "QV/dbcommand/HDBFeedCommand.h"


#include "QV/server/HCGIArgs.h"
#include "QVObject/common/FormPost.h"
#include "QVObject/db/feeds/DBFeedEdits.h"
#include "QVObject/db/feeds/HDBFeeds.h"
#include "QVObject/db/relations/DBRelations.h"
#include "TXTools/process/HPageOutput.h"

namespace {

uint32_t RequestDID()
{
    return RequestParameterID("DID");
}

uint32_t RequestFeedID()
{
    return RequestParameterID("FDID");
}

} // namespace

const HValue* HDBFeedCommand::Call(const char* method, HArgs& args)
{
    static const HCommandMethod<HDBFeedCommand> table[] = {
        {"Add", 0, &HDBFeedCommand::Add},
        {"CanSetToDescField", 0, &HDBFeedCommand::CanSetToDescField},
        {"CanSetToTitleField", 0, &HDBFeedCommand::CanSetToTitleField},
        {"CanSetToURLField", 0, &HDBFeedCommand::CanSetToURLField},
        {"CheckKey", 0, &HDBFeedCommand::CheckKey},
        {"Copy", 0, &HDBFeedCommand::Copy},
        {"Delete", 0, &HDBFeedCommand::Delete},
        {"EnableAccess", 0, &HDBFeedCommand::EnableAccess},
        {"ExistFieldForDesc", 0, &HDBFeedCommand::ExistFieldForDesc},
        {"ExistFieldForTitle", 0, &HDBFeedCommand::ExistFieldForTitle},
        {"ExistFieldForURL", 0, &HDBFeedCommand::ExistFieldForURL},
        {"IsValidFeed", 0, &HDBFeedCommand::IsValidFeed},
        {"IsValidTitleField", 0, &HDBFeedCommand::IsValidTitleField},
        {"IsValidDescField", 0, &HDBFeedCommand::IsValidDescField},
        {"GetInitialName", 0, &HDBFeedCommand::GetInitialName},
        {"Modify", 0, &HDBFeedCommand::Modify},
        {"SetAccess", 0, &HDBFeedCommand::SetAccess},
        {"ViewRSSURL", 0, &HDBFeedCommand::ViewRSSURL},
    };
    return DispatchCommand(*this, table, method, args);
}

const HValue* HDBFeedCommand::Add(HArgs&)
{
    RequireFormPost();
    return CommandInt(static_cast<int32_t>(AddFeed(RequestDID(), GetRequestArgs())));
}

const HValue* HDBFeedCommand::CanSetToDescField(HArgs& args)
{
    return CommandTruth(::CanSetToDescField(RequestDID(), CommandArgID(args, 0)));
}

const HValue* HDBFeedCommand::CanSetToTitleField(HArgs& args)
{
    return CommandTruth(::CanSetToTitleField(RequestDID(), CommandArgID(args, 0)));
}

const HValue* HDBFeedCommand::CanSetToURLField(HArgs& args)
{
    return CommandTruth(::CanSetToURLField(RequestDID(), CommandArgID(args, 0)));
}

const HValue* HDBFeedCommand::CheckKey(HArgs& args)
{
    const uint32_t did = RequestDID();
    HDBFeeds* feeds = FindFeedsByDID(did);
    if (!feeds || !feeds->GetFeed(RequestFeedID()))
        return CommandNull();
    const HBasicString<> given = CommandArgText(args, 0);
    return CommandTruth(CheckFeedKey(did, RequestFeedID(), given.GetText()));
}

const HValue* HDBFeedCommand::Copy(HArgs&)
{
    RequireFormPost();
    return CommandInt(static_cast<int32_t>(CopyFeed(RequestDID(), RequestFeedID())));
}

const HValue* HDBFeedCommand::Delete(HArgs&)
{
    RequireFormPost();
    DeleteFeed(RequestDID(), RequestFeedID());
    return CommandNull();
}

const HValue* HDBFeedCommand::EnableAccess(HArgs&)
{
    return CommandTruth(HasUsableFeed(RequestDID()));
}

const HValue* HDBFeedCommand::ExistFieldForDesc(HArgs&)
{
    return CommandTruth(::ExistFieldForDesc(RequestDID()));
}

const HValue* HDBFeedCommand::ExistFieldForTitle(HArgs&)
{
    return CommandTruth(::ExistFieldForTitle(RequestDID()));
}

const HValue* HDBFeedCommand::ExistFieldForURL(HArgs&)
{
    return CommandTruth(::ExistFieldForURL(RequestDID()));
}

const HValue* HDBFeedCommand::IsValidFeed(HArgs& args)
{
    return CommandTruth(::IsValidFeed(CommandArgID(args, 0), CommandArgID(args, 1)));
}

const HValue* HDBFeedCommand::IsValidTitleField(HArgs& args)
{
    return CommandTruth(::IsValidTitleField(CommandArgID(args, 0), CommandArgID(args, 1)));
}

const HValue* HDBFeedCommand::IsValidDescField(HArgs& args)
{
    return CommandTruth(::IsValidDescField(CommandArgID(args, 0), CommandArgID(args, 1)));
}

const HValue* HDBFeedCommand::GetInitialName(HArgs&)
{
    HBasicString<> name;
    GetInitialFeedName(name, RequestDID());
    return CommandText(name);
}

const HValue* HDBFeedCommand::Modify(HArgs&)
{
    RequireFormPost();
    ModifyFeed(RequestDID(), RequestFeedID(), GetRequestArgs());
    return CommandNull();
}

const HValue* HDBFeedCommand::SetAccess(HArgs&)
{
    SetFeedAccess(RequestDID(), RequestFeedID(), GetRequestArgs());
    return CommandNull();
}

const HValue* HDBFeedCommand::ViewRSSURL(HArgs& args)
{
    HBasicString<> url;
    if (GetFeedURL(url, CommandArgID(args, 0), CommandArgID(args, 1)))
        GetPageOutput().Write(url.GetText(), url.GetLength());
    return CommandNull();
}
