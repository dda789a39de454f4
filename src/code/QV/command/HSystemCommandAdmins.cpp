// The command object "System": administrators, passwords and the shared
// login cookie (see HSystemCommand.h). The changes are the administrator's
// posted form, checked in the settings logic before anything is stored;
// the password-age answers are the root object's own.
#include "QV/command/HSystemCommand.h"

#include "QV/server/HCGIArgs.h"
#include "QV/system/root/HQVSystem.h"
#include "QV/system/settings/CommonAuthSettings.h"
#include "QV/system/settings/HQVAdmin.h"
#include "QV/system/settings/HSystemLogic.h"
#include "TXTools/process/HException.h"
#include "objects/model/HArgs.h"

namespace {

constexpr int kNotStored = 501;
constexpr char kDefaultCookieName[] = "TX_OPENAUTH";

HQVAdmin& Admin()
{
    auto* admin = dynamic_cast<HQVAdmin*>(GetQVSystem()->GetObject("QVAdmin"));
    if (!admin)
        HTHROW(HServerException, kNotStored);
    return *admin;
}

} // namespace

const HValue* HSystemCommand::SetAdminUser(HArgs&)
{
    Admin().SetAdministrators(RequestParameterIDs("UID"), RequestParameter("All").GetInt() != 0);
    return CommandNull();
}

const HValue* HSystemCommand::SetCommonAuth(HArgs&)
{
    ::SetCommonAuth();
    return CommandTrue();
}

// The script method names the newer cookie whatever the form; the settings
// reader answers the older one's name in the older form.
const HValue* HSystemCommand::GetCommonAuthCookieName(HArgs&)
{
    HBasicString<> name;
    ::GetCommonAuthCookieName(name, true);
    return CommandText(name.IsEmpty() ? HBasicString<>(kDefaultCookieName) : name);
}

const HValue* HSystemCommand::GetCommonAuthDomain(HArgs&)
{
    HBasicString<> domain;
    ::GetCommonAuthDomain(domain, true);
    return CommandText(domain);
}

// Settings of an older version hold only the secret's digest, so the
// secret must be entered again.
const HValue* HSystemCommand::IsCommonAuthVersionUp(HArgs&)
{
    return CommandBoolean(!HasCommonAuthSecret(true) && HasCommonAuthSecret(false));
}

const HValue* HSystemCommand::SetPasswordConstraint(HArgs& args)
{
    HSystemLogic::SetPasswordConstraint(CommandArgInt(args, 0) != 0, CommandArgInt(args, 1), CommandArgInt(args, 2),
                                        CommandArgInt(args, 3));
    return CommandTrue();
}

const HValue* HSystemCommand::GetPasswordPeriod(HArgs& args)
{
    return GetQVSystem()->Call("GetPasswordPeriod", args);
}

const HValue* HSystemCommand::GetPasswordStatus(HArgs& args)
{
    return GetQVSystem()->Call("GetPasswordStatus", args);
}

const HValue* HSystemCommand::IsEnableOpenAuthV2(HArgs&)
{
    return CommandBoolean(IsOpenAuthV2Enabled());
}

const HValue* HSystemCommand::IsPosvelarOnPremiseAvail(HArgs&)
{
    return CommandBoolean(IsOpenAuthV2Enabled() && !HSystemLogic::GetPosvelarURL().IsEmpty());
}

const HValue* HSystemCommand::SetPosvelarURL(HArgs&)
{
    HSystemLogic::SetPosvelarURL(RequestParameter("URL").GetString());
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
