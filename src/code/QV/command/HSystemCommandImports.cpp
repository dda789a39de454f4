// The command object "System": CSV imports, uploads and request-parameter helpers (see HSystemCommand.h).
#include "QV/command/HSystemCommand.h"

const HValue* HSystemCommand::ImportLinkCSV(HArgs&)
{
    return CommandNull();
}

const HValue* HSystemCommand::ImportUserData(HArgs&)
{
    return CommandNull();
}

const HValue* HSystemCommand::ImportMailAccount(HArgs&)
{
    return CommandNull();
}

const HValue* HSystemCommand::ParseParameter(HArgs&)
{
    return CommandNull();
}

const HValue* HSystemCommand::Upload(HArgs&)
{
    return CommandNull();
}

const HValue* HSystemCommand::SetIDDraft(HArgs&)
{
    return CommandNull();
}

const HValue* HSystemCommand::GetIDDraft(HArgs&)
{
    return CommandNull();
}

const HValue* HSystemCommand::SetCSVItem(HArgs&)
{
    return CommandNull();
}

const HValue* HSystemCommand::GetCSVDraft(HArgs&)
{
    return CommandNull();
}

const HValue* HSystemCommand::GetQueryString(HArgs&)
{
    return CommandNull();
}
