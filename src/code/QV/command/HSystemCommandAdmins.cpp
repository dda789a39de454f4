// The command object "System": administrators, passwords and the shared login cookie (see HSystemCommand.h).
#include "QV/command/HSystemCommand.h"

#include "QV/system/root/HQVSystem.h"
#include "objects/model/HArgs.h"

const HValue* HSystemCommand::SetAdminUser(HArgs&)
{
    return CommandNull();
}

const HValue* HSystemCommand::SetCommonAuth(HArgs&)
{
    return CommandNull();
}

const HValue* HSystemCommand::GetCommonAuthCookieName(HArgs&)
{
    return CommandNull();
}

const HValue* HSystemCommand::GetCommonAuthDomain(HArgs&)
{
    return CommandNull();
}

const HValue* HSystemCommand::IsCommonAuthVersionUp(HArgs&)
{
    return CommandNull();
}

const HValue* HSystemCommand::SetPasswordConstraint(HArgs&)
{
    return CommandNull();
}

const HValue* HSystemCommand::GetPasswordPeriod(HArgs&)
{
    return CommandNull();
}

const HValue* HSystemCommand::GetPasswordStatus(HArgs&)
{
    return CommandNull();
}

const HValue* HSystemCommand::IsEnableOpenAuthV2(HArgs&)
{
    return CommandNull();
}

const HValue* HSystemCommand::IsPosvelarOnPremiseAvail(HArgs&)
{
    return CommandNull();
}

const HValue* HSystemCommand::SetPosvelarURL(HArgs&)
{
    return CommandNull();
}

// The page's name decides whether the change must succeed (see
// HQVSystem::ChangeAdminPassword).
const HValue* HSystemCommand::ChangeAdminPassword(HArgs& args)
{
    const HBasicString<> page = args.GetCount() > 0 ? args.GetAt(0)->GetString() : "";
    if (auto* system = dynamic_cast<HQVSystem*>(&HSystem::GetInstance()))
        system->ChangeAdminPassword(page.GetText());
    return CommandNull();
}
