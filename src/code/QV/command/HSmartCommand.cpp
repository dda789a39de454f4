// The command object "Smart" (see HSmartCommand.h).
#include "QV/command/HSmartCommand.h"

#include "QV/system/settings/HSmartLogic.h"

namespace {

// The integer of each request parameter named, in order.
template <size_t N>
void ReadFlags(const char* const (&names)[N], int32_t (&flags)[N])
{
    for (size_t i = 0; i < N; ++i)
        flags[i] = RequestParameter(names[i]).GetInt();
}

} // namespace

const HValue* HSmartCommand::Call(const char* method, HArgs& args)
{
    static const HCommandMethod<HSmartCommand> table[] = {
        {"SetAccount", 0, &HSmartCommand::SetAccount},
        {"SetLoginURL", 0, &HSmartCommand::SetLoginURL},
        {"SendMail", 0, &HSmartCommand::SendMail},
        {"SendZERIKConfigMail", 0, &HSmartCommand::SendZERIKConfigMail},
        {"SetModules", 0, &HSmartCommand::SetModules},
        {"SetForbid", 0, &HSmartCommand::SetForbid},
        {"SetAutoLogin", 1, &HSmartCommand::SetAutoLogin},
        {"SetConnect", 0, &HSmartCommand::SetConnect},
        {"SetZerikAvailApp", 0, &HSmartCommand::SetZerikAvailApp},
    };
    return DispatchCommand(*this, table, method, args);
}

const HValue* HSmartCommand::SetAccount(HArgs&)
{
    const HBasicString<> mail(RequestParameter("Mail").GetString());
    const HBasicString<> confirmation(RequestParameter("Mail2").GetString());
    HSmartLogic::SetAccount(RequestParameter("ID").GetDWord(), mail.GetText(), confirmation.GetText());
    return CommandNull();
}

const HValue* HSmartCommand::SetLoginURL(HArgs&)
{
    const HBasicString<> url(RequestParameter("URL").GetString());
    HSmartLogic::SetClientURL(url.GetText());
    return CommandNull();
}

const HValue* HSmartCommand::SendMail(HArgs&)
{
    HSmartLogic::SendURLMail(RequestParameterIDs("UID"));
    return CommandNull();
}

const HValue* HSmartCommand::SendZERIKConfigMail(HArgs&)
{
    HSmartLogic::SendSettingsMail(RequestParameterIDs("UID"));
    return CommandNull();
}

const HValue* HSmartCommand::SetModules(HArgs&)
{
    static const char* const names[12] = {"Schedule", "Where", "MyFolder", "Mail",   "ToDo",    "Bulletin",
                                          "Address",  "UserList", "WorkFlow", "Report", "Project", "Library"};
    int32_t flags[12];
    ReadFlags(names, flags);
    HSmartLogic::SetMobileModules(flags);
    return CommandNull();
}

const HValue* HSmartCommand::SetForbid(HArgs&)
{
    HSmartLogic::SetForbid(RequestParameterIDs("UID"));
    return CommandNull();
}

const HValue* HSmartCommand::SetAutoLogin(HArgs& args)
{
    HSmartLogic::SetAutoLogin(CommandArgID(args, 0));
    return CommandNull();
}

const HValue* HSmartCommand::SetConnect(HArgs&)
{
    const HBasicString<> id(RequestParameter("BasicAuthID").GetString());
    HSmartLogic::SetConnect(id.GetText());
    return CommandNull();
}

const HValue* HSmartCommand::SetZerikAvailApp(HArgs&)
{
    static const char* const names[7] = {"Schedule", "Message", "Mail", "Bulletin", "WorkFlow", "Library", "Address"};
    int32_t flags[7];
    ReadFlags(names, flags);
    HSmartLogic::SetAvailApps(flags);
    return CommandNull();
}
