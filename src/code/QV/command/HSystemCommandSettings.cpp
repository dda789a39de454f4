// The command object "System": the installation's settings (see HSystemCommand.h).
#include "QV/command/HSystemCommand.h"

const HValue* HSystemCommand::SetCompanyInformation(HArgs&)
{
    return CommandNull();
}

const HValue* HSystemCommand::SetMaintenanceTime(HArgs&)
{
    return CommandNull();
}

const HValue* HSystemCommand::InitMaintenanceTime(HArgs&)
{
    return CommandNull();
}

const HValue* HSystemCommand::SetSupportUser(HArgs&)
{
    return CommandNull();
}

const HValue* HSystemCommand::SetSupportInformation(HArgs&)
{
    return CommandNull();
}

const HValue* HSystemCommand::SetInternetConnection(HArgs&)
{
    return CommandNull();
}

const HValue* HSystemCommand::SetFrameView(HArgs&)
{
    return CommandNull();
}

const HValue* HSystemCommand::SwitchPersonal(HArgs&)
{
    return CommandNull();
}

const HValue* HSystemCommand::CloseDatabase(HArgs&)
{
    return CommandNull();
}

const HValue* HSystemCommand::ReopenQuadenDatabaseInMemory(HArgs&)
{
    return CommandNull();
}

const HValue* HSystemCommand::GetSystemMailConfig(HArgs&)
{
    return CommandNull();
}

const HValue* HSystemCommand::SetSystemMailAccount(HArgs&)
{
    return CommandNull();
}

const HValue* HSystemCommand::SetSystemMailAvailable(HArgs&)
{
    return CommandNull();
}

const HValue* HSystemCommand::GetSystemMailAccountCode(HArgs&)
{
    return CommandNull();
}

const HValue* HSystemCommand::SetLoginURL(HArgs&)
{
    return CommandNull();
}

const HValue* HSystemCommand::IsOdd(HArgs&)
{
    return CommandNull();
}

const HValue* HSystemCommand::FileExist(HArgs&)
{
    return CommandNull();
}

const HValue* HSystemCommand::IsBatchMaintenance(HArgs&)
{
    return CommandNull();
}

const HValue* HSystemCommand::SetCustomizeJS(HArgs&)
{
    return CommandNull();
}

const HValue* HSystemCommand::SetLibraryMode(HArgs&)
{
    return CommandNull();
}

const HValue* HSystemCommand::SetSimpleReplyConfiguration(HArgs&)
{
    return CommandNull();
}

const HValue* HSystemCommand::GetSimpleReplyName(HArgs&)
{
    return CommandNull();
}

const HValue* HSystemCommand::IsAllowedMIMEType(HArgs&)
{
    return CommandNull();
}
