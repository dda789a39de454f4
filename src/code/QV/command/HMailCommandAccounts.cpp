// The command object "Mail": servers, accounts, size limits, system mail settings and the OAuth sign-in (see HMailCommand.h).
#include "QV/command/HMailCommand.h"

const HValue* HMailCommand::AddMailServer(HArgs&)
{
    return CommandNull();
}

const HValue* HMailCommand::ModifyMailServer(HArgs&)
{
    return CommandNull();
}

const HValue* HMailCommand::DeleteMailServer(HArgs&)
{
    return CommandNull();
}

const HValue* HMailCommand::SetSuspendServer(HArgs&)
{
    return CommandNull();
}

const HValue* HMailCommand::AddAccount(HArgs&)
{
    return CommandNull();
}

const HValue* HMailCommand::SetAccount(HArgs&)
{
    return CommandNull();
}

const HValue* HMailCommand::DeleteAccount(HArgs&)
{
    return CommandNull();
}

const HValue* HMailCommand::GetPrimaryAccount(HArgs&)
{
    return CommandNull();
}

const HValue* HMailCommand::SetUserAccount(HArgs&)
{
    return CommandNull();
}

const HValue* HMailCommand::SetTitle(HArgs&)
{
    return CommandNull();
}

const HValue* HMailCommand::GetCode(HArgs&)
{
    return CommandNull();
}

const HValue* HMailCommand::IsAvailable(HArgs&)
{
    return CommandNull();
}

const HValue* HMailCommand::GetReceiveLimit(HArgs&)
{
    return CommandNull();
}

const HValue* HMailCommand::GetSendLimit(HArgs&)
{
    return CommandNull();
}

const HValue* HMailCommand::SetMailLimit(HArgs&)
{
    return CommandNull();
}

const HValue* HMailCommand::GetMailConfig(HArgs&)
{
    return CommandNull();
}

const HValue* HMailCommand::GetMailUserLimit(HArgs&)
{
    return CommandNull();
}

const HValue* HMailCommand::SetMailUserLimit(HArgs&)
{
    return CommandNull();
}

const HValue* HMailCommand::AddMailUserLimit(HArgs&)
{
    return CommandNull();
}

const HValue* HMailCommand::ImportCSV(HArgs&)
{
    return CommandNull();
}

const HValue* HMailCommand::SendAndReceiveMaxSize(HArgs&)
{
    return CommandNull();
}

const HValue* HMailCommand::SetMailGeneralProperties(HArgs&)
{
    return CommandNull();
}

const HValue* HMailCommand::SetSystemSpamFilter(HArgs&)
{
    return CommandNull();
}

const HValue* HMailCommand::CreateOAuthSession(HArgs&)
{
    return CommandNull();
}

const HValue* HMailCommand::GetOAuthSessionId(HArgs&)
{
    return CommandNull();
}

const HValue* HMailCommand::CreateOAuthAuthorizationURL(HArgs&)
{
    return CommandNull();
}

const HValue* HMailCommand::GetOAuthDisplayName(HArgs&)
{
    return CommandNull();
}
