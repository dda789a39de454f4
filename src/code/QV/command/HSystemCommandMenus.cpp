// The command object "System": start menus, links, bookmarks, portal layout and icons (see HSystemCommand.h).
#include "QV/command/HSystemCommand.h"

const HValue* HSystemCommand::GetIconName(HArgs&)
{
    return CommandNull();
}

const HValue* HSystemCommand::AddLink(HArgs&)
{
    return CommandNull();
}

const HValue* HSystemCommand::ModifyLink(HArgs&)
{
    return CommandNull();
}

const HValue* HSystemCommand::InitStartMenu(HArgs&)
{
    return CommandNull();
}

const HValue* HSystemCommand::AddStartMenu(HArgs&)
{
    return CommandNull();
}

const HValue* HSystemCommand::ModifyStartMenu(HArgs&)
{
    return CommandNull();
}

const HValue* HSystemCommand::DeleteStartMenu(HArgs&)
{
    return CommandNull();
}

const HValue* HSystemCommand::UpdateToolMenuTimestamp(HArgs&)
{
    return CommandNull();
}

const HValue* HSystemCommand::ClearTopPageLayout(HArgs&)
{
    return CommandNull();
}

const HValue* HSystemCommand::AddPortlet(HArgs&)
{
    return CommandNull();
}

const HValue* HSystemCommand::RemovePortlet(HArgs&)
{
    return CommandNull();
}

const HValue* HSystemCommand::GetTopPageInfo(HArgs&)
{
    return CommandNull();
}

const HValue* HSystemCommand::GetIconFullName(HArgs&)
{
    return CommandNull();
}

const HValue* HSystemCommand::GetLoginPageInfo(HArgs&)
{
    return CommandNull();
}

const HValue* HSystemCommand::GetLoginPage(HArgs&)
{
    return CommandNull();
}

const HValue* HSystemCommand::GetBookmark(HArgs&)
{
    return CommandNull();
}

const HValue* HSystemCommand::GetSortBookmark(HArgs&)
{
    return CommandNull();
}

const HValue* HSystemCommand::MovePortlet(HArgs&)
{
    return CommandNull();
}

const HValue* HSystemCommand::ResetPortletLayout(HArgs&)
{
    return CommandNull();
}

const HValue* HSystemCommand::InitializePortletLayout(HArgs&)
{
    return CommandNull();
}

const HValue* HSystemCommand::IsValidUrl(HArgs&)
{
    return CommandNull();
}
