// The command object "Mail": servers, accounts, size limits, system mail
// settings and the OAuth sign-in (see HMailCommand.h). Who may do what is
// checked by the mail logic before it reads the form, except where noted;
// no method here answers a stored password or token, not even in part.
#include "QV/command/HMailCommand.h"

#include <string>
#include <vector>

#include "QV/command/ImportCSVFile.h"
#include "QV/command/RequestForm.h"
#include "QV/server/HCGIArgs.h"
#include "QVObject/common/FormPost.h"
#include "QVObject/common/LoginUserID.h"
#include "QVObject/mail/MailAccounts.h"
#include "QVObject/mail/MailFilters.h"
#include "QVObject/mail/MailOAuthSession.h"
#include "QVObject/mail/MailServers.h"
#include "QVObject/mail/MailSettings.h"
#include "QVObject/mail/MailSizes.h"
#include "TXTools/process/HException.h"
#include "TXTools/strings/ZeroTerminatedText.h"
#include "objects/model/ObjectLookup.h"
#include "objects/shell/HGeneralServer.h"

namespace {

constexpr int kNotStored = 501;
constexpr int kMaxMailLimitRows = 100000;

HBasicString<> ParameterText(const char* name)
{
    return HBasicString<>(RequestParameter(name).GetString());
}

// What a page sees of an account: every property but the stored
// passwords and token, whose sealed text would still tell their length.
// One view serves the process; the next call points it elsewhere.
class MailAccountView : public HObject {
public:
    HObject* Show(HObject* account)
    {
        m_account = account;
        return account ? this : nullptr;
    }
    uint32_t GetID() const override { return m_account ? m_account->GetID() : 0; }
    const HValue* GetProperty(const char* name) override
    {
        if (!m_account || IsMailSecretName(name))
            return &HValue::GetNullValue();
        return m_account->GetProperty(name);
    }
    HObject* GetObject(const char* name) override { return m_account ? m_account->GetObject(name) : nullptr; }

private:
    static bool IsMailSecretName(const char* name)
    {
        for (const char* secret : {"_Password", "_SMTPPassword", "_OAuthRefreshToken"})
            if (StrICmp(name, secret) == 0)
                return true;
        return false;
    }
    HObject* m_account = nullptr;
};

// 32-bit answers of the limits; the logic keeps them 64-bit.
int32_t Clamped(int64_t value)
{
    return value > INT32_MAX ? INT32_MAX : value < INT32_MIN ? INT32_MIN : static_cast<int32_t>(value);
}

} // namespace

const HValue* HMailCommand::AddMailServer(HArgs&)
{
    return CommandInt(static_cast<int32_t>(::AddMailServer(GetRequestArgs())));
}

const HValue* HMailCommand::ModifyMailServer(HArgs&)
{
    ::ModifyMailServer(RequestParameter("ID").GetDWord(), GetRequestArgs());
    return CommandNull();
}

const HValue* HMailCommand::DeleteMailServer(HArgs&)
{
    ::DeleteMailServer(RequestParameter("ID").GetDWord());
    return CommandNull();
}

const HValue* HMailCommand::SetSuspendServer(HArgs&)
{
    SetMailServerSuspend(RequestParameter("ID").GetDWord(), RequestParameter("Suspend").GetInt() != 0);
    return CommandNull();
}

const HValue* HMailCommand::AddAccount(HArgs& args)
{
    AddMailAccount(RequestParameter("UID").GetDWord(), CommandArgInt(args, 0) != 0, GetRequestArgs());
    return CommandNull();
}

const HValue* HMailCommand::SetAccount(HArgs& args)
{
    ModifyMailAccount(RequestParameter("ID").GetDWord(), RequestParameter("AID").GetDWord(), CommandArgInt(args, 0) != 0,
                      GetRequestArgs());
    return CommandNull();
}

const HValue* HMailCommand::DeleteAccount(HArgs& args)
{
    DeleteMailAccount(CommandArgID(args, 0), CommandArgID(args, 1));
    return CommandNull();
}

const HValue* HMailCommand::GetPrimaryAccount(HArgs&)
{
    static MailAccountView view;
    return CommandObject(view.Show(FindDefaultMailAccount(GetActingMailUser())));
}

const HValue* HMailCommand::SetUserAccount(HArgs&)
{
    SetUserMailAccount(GetRequestArgs());
    return CommandNull();
}

const HValue* HMailCommand::SetTitle(HArgs& args)
{
    const HBasicString<> title = CommandArgText(args, 1);
    SetMailAccountTitle(CommandArgID(args, 0), title.GetText());
    return CommandNull();
}

const HValue* HMailCommand::GetCode(HArgs& args)
{
    // The same placeholder whatever the password is: a page that shows an
    // account learns nothing of it.
    HBasicString<> code;
    GetMailPasswordCode(CommandArgID(args, 0), CommandArgID(args, 1), code);
    return CommandText(code);
}

const HValue* HMailCommand::IsAvailable(HArgs&)
{
    return CommandTruth(HasUsableMailAccount());
}

const HValue* HMailCommand::GetReceiveLimit(HArgs&)
{
    int64_t receive = 0;
    GetMailSizeLimits(nullptr, &receive);
    return CommandInt(Clamped(receive));
}

const HValue* HMailCommand::GetSendLimit(HArgs&)
{
    int64_t send = 0;
    GetMailSizeLimits(&send, nullptr);
    return CommandInt(Clamped(send));
}

const HValue* HMailCommand::SetMailLimit(HArgs& args)
{
    const HBasicString<> kind = CommandArgText(args, 0);
    ::SetMailLimit(kind.GetText(), CommandArgInt(args, 1));
    return CommandNull();
}

const HValue* HMailCommand::GetMailConfig(HArgs&)
{
    // The system's switches are for the pages of logged-in users only.
    RequireLoginUser();
    return CommandObject(GetMailConfigObject());
}

const HValue* HMailCommand::GetMailUserLimit(HArgs&)
{
    return CommandInt(GetUserMailLimit(0));
}

const HValue* HMailCommand::SetMailUserLimit(HArgs& args)
{
    SetUserMailLimit(CommandArgID(args, 0), CommandArgInt(args, 1));
    return CommandNull();
}

const HValue* HMailCommand::AddMailUserLimit(HArgs&)
{
    for (uint32_t user : RequestParameterIDs("CID"))
        SetUserMailLimit(user, 0);
    return CommandNull();
}

const HValue* HMailCommand::ImportCSV(HArgs&)
{
    // Checked before the stored file is read, so that a refused import
    // reads nothing.
    RequireAdministratorPost();
    const HBasicString<> encoding = ParameterText("fencoding");
    const int rejected = ImportCSVFile(nullptr, "Quaden", "MailLimit", encoding.GetText(),
                                       RequestParameter("ItemName").GetInt() != 0, &ImportMailLimitRow,
                                       kMaxMailLimitRows);
    if (rejected < 0)
        HTHROW(HServerException, kNotStored);
    return CommandInt(rejected);
}

const HValue* HMailCommand::SendAndReceiveMaxSize(HArgs&)
{
    const int32_t megabytes = GetGeneralServer()->GetMailSendAndReceiveMaxMB();
    return CommandInt(megabytes > 0 ? megabytes : 0);
}

const HValue* HMailCommand::SetMailGeneralProperties(HArgs&)
{
    ::SetMailGeneralProperties(GetRequestArgs());
    return CommandNull();
}

const HValue* HMailCommand::SetSystemSpamFilter(HArgs&)
{
    HRequestForm form;
    ::SetSystemSpamFilter(&form);
    return CommandNull();
}

const HValue* HMailCommand::CreateOAuthSession(HArgs&)
{
    return CommandText(::CreateOAuthSession().c_str());
}

const HValue* HMailCommand::GetOAuthSessionId(HArgs& args)
{
    const HBasicString<> state = CommandArgText(args, 0);
    return CommandText(::GetOAuthSessionId(state.GetText()).c_str());
}

const HValue* HMailCommand::CreateOAuthAuthorizationURL(HArgs& args)
{
    const HBasicString<> provider = CommandArgText(args, 0);
    const HBasicString<> session = CommandArgText(args, 1);
    const HBasicString<> login = CommandArgText(args, 2);
    return CommandText(::CreateOAuthAuthorizationURL(provider.GetText(), session.GetText(), login.GetText()).c_str());
}

const HValue* HMailCommand::GetOAuthDisplayName(HArgs& args)
{
    const HBasicString<> provider = CommandArgText(args, 0);
    HOAuthMailServer preset;
    GetOAuthMailServerPreset(provider.GetText(), preset);
    return CommandText(preset.displayName.c_str());
}
