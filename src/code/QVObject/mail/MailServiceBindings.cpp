// The mail application's answers to its neighbours' hooks (see
// MailServiceBindings.h). A memo goes through the recipient's own account
// only while the system way is closed and the module "Mail" is on.
#include "QVObject/mail/MailServiceBindings.h"

#include "QVObject/common/HQVModules.h"
#include "QVObject/common/PropertyText.h"
#include "QVObject/mail/MailAccounts.h"
#include "QVObject/mail/MailSmtpAccounts.h"
#include "QVObject/mailclient/SystemMail.h"
#include "QVObject/schedule/PhoneMemos.h"
#include "objects/model/HCollection.h"
#include "objects/shell/HGeneralSystem.h"
#include "objects/model/ObjectLookup.h"

namespace {

// The system way as bound before this binder ran.
HPhoneMemoHooks g_systemWay;

HObject* RecipientAccount(uint32_t recipient)
{
    HCollection* users = InterfaceOf<HCollection>(GetGeneralSystem()->GetObject("Users"));
    HObject* user = users ? users->GetByID(recipient) : nullptr;
    return user ? FindDefaultMailAccount(user) : nullptr;
}

HMemoMailRoute FindMemoRoute(uint32_t recipient)
{
    HMemoMailRoute route = g_systemWay.findRoute ? g_systemWay.findRoute(recipient) : HMemoMailRoute{};
    if (route.way != HMemoMailRoute::kNone || !HQVModules().IsAvailable("Mail"))
        return route;
    HObject* account = RecipientAccount(recipient);
    route.way = HMemoMailRoute::kAccount;
    route.sender = account ? PropertyText(account, "Mail") : std::string();
    route.accountUsable = account && !IsMailAccountSuspended(account);
    return route;
}

// The account way sends with the account's own login; a provider's sign-in
// needs a token refresh that only its owner may make, so such an account
// sends nothing here.
bool SendMemoMail(const HMemoMail& mail)
{
    if (mail.system)
        return g_systemWay.sendMail && g_systemWay.sendMail(mail);
    HObject* account = RecipientAccount(mail.recipient);
    if (!account)
        return false;
    HSmtpServer server;
    if (!PrepareAccountSmtp(account, mail.recipient, server.host, server.port, server.encryption))
        return false;
    SmtpAuthSettings auth;
    GetSmtpAuthSettings(account, mail.recipient, auth, false);
    if (!auth.provider.empty())
        return false;
    SendPlainTextMail(server, auth, mail.sender.c_str(), mail.address.c_str(), nullptr, mail.subject.c_str(),
                      mail.body.c_str(), mail.replyTo.c_str());
    return true;
}

} // namespace

void BindMailServices()
{
    if (GetPhoneMemoHooks().findRoute == &FindMemoRoute)
        return;
    g_systemWay = GetPhoneMemoHooks();
    HPhoneMemoHooks hooks = g_systemWay;
    hooks.findRoute = &FindMemoRoute;
    hooks.sendMail = &SendMemoMail;
    SetPhoneMemoHooks(hooks);
}
