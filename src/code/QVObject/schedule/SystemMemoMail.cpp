// Phone memos forwarded through the system mail account (see
// SystemMemoMail.h). The send goes through PrepareSystemSmtp, so a server
// that wants POP before SMTP gets it here as for every system mail.
#include "QVObject/schedule/SystemMemoMail.h"

#include "QVObject/common/PropertyText.h"
#include "QVObject/mailclient/SystemMail.h"
#include "QVObject/message/MessageParticipation.h"
#include "objects/model/HObject.h"

namespace {

bool IsSystemWayOpen(HObject* mailConfig)
{
    return mailConfig && mailConfig->GetProperty("AvailableTelmemoForward")->GetInt() != 0 &&
           IsMailAccountReady(mailConfig);
}

HMemoMailRoute FindMemoMailRoute(uint32_t)
{
    HObject* mailConfig = GetMailConfig();
    if (!IsSystemWayOpen(mailConfig))
        return {};
    return {HMemoMailRoute::kSystem, PropertyText(mailConfig, "Mail"), false};
}

std::string GetMemoForwardAddress(uint32_t userId, HObject* entry)
{
    HObject* user = FindSystemUser(userId);
    return user ? GetForwardMailAddress(entry, user, "MemoForward", "MemoForwardType", "MemoForwardAddress")
                : std::string();
}

// Throws the HMailException of a failed POP login or send.
bool SendMemoMail(const HMemoMail& mail)
{
    HObject* mailConfig = GetMailConfig();
    if (!mail.system || !mailConfig)
        return false;
    const HSmtpServer server = PrepareSystemSmtp(mailConfig);
    if (server.host.empty())
        return false;
    SendPlainTextMail(server, GetSmtpAuthSettings(mailConfig), mail.sender.c_str(), mail.address.c_str(), nullptr,
                      mail.subject.c_str(), mail.body.c_str(), mail.replyTo.c_str());
    return true;
}

} // namespace

HPhoneMemoHooks SystemMemoMailHooks()
{
    HPhoneMemoHooks hooks;
    hooks.findRoute = &FindMemoMailRoute;
    hooks.forwardAddress = &GetMemoForwardAddress;
    hooks.sendMail = &SendMemoMail;
    return hooks;
}
