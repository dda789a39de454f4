// The mails of the mobile client: the settings file and the auto-login link
// sent to each user's phone (see HSmartLogic.h).
#include <fstream>
#include <string>

#include "QV/system/settings/HSmartLogic.h"
#include "QV/system/root/HSystem.h"
#include "QVObject/common/FormPost.h"
#include "QVObject/common/HQVModules.h"
#include "QVObject/common/LoginUserID.h"
#include "TXTools/process/HException.h"
#include "TXTools/files/UserDirectory.h"
#include "objects/model/HCollection.h"
#include "objects/shell/HGeneralSystem.h"
#include "objects/model/ObjectLookup.h"

namespace {

constexpr int kMissing = 501;
constexpr int kOtherUser = 10103;
constexpr int kNoPhoneAddress = 16505;
constexpr int kNoMailWay = 14707;
constexpr int kNoSmtpHost = 11111;
constexpr char kSettingsSubject[] = "[タルベクス Quaden]ZERIKの設定手順";
constexpr char kURLSubject[] = "Tarvex Quaden";
constexpr char kFileNameMark[] = "%CONFIG_FILE_NAME%";

SmartAccountSenderLookup g_accountSender = nullptr;

void RequireSenderFor(const std::vector<uint32_t>& userIDs)
{
    const uint32_t actor = RequireLoginUserID();
    if (!GetGeneralSystem()->IsAdmin()) {
        for (uint32_t id : userIDs) {
            if (id != actor)
                HTHROW(HServerException, kOtherUser);
        }
    }
    RequireFormPost();
}

// The installation's body text, each line ending in LF; empty without it.
std::string ReadTemplate()
{
    std::ifstream in(std::string(GetUserDirectory()) + "tx5/res/smart/zerikmailmessage", std::ios::binary);
    std::string text;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        text += line + "\n";
    }
    return text;
}

void ReplaceAll(std::string& text, const std::string& mark, const std::string& with)
{
    for (size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at + with.size()))
        text.replace(at, mark.size(), with);
}

// The system's account when its switch is on and it is ready; null otherwise.
HObject* SystemSender(const char* switchName)
{
    HObject* config = GetMailConfig();
    if (!config || config->GetProperty(switchName)->GetInt() == 0 || !IsMailAccountReady(config))
        return nullptr;
    return config;
}

struct PhoneMail {
    HObject* user = nullptr;
    std::string to;
};

PhoneMail Recipient(uint32_t userID)
{
    HCollection* users = InterfaceOf<HCollection>(HSystem::GetInstance().GetObject("Users"));
    PhoneMail mail;
    mail.user = users ? users->GetByID(userID) : nullptr;
    HObject* smart = HSmartLogic::GetUserSmart(mail.user, false);
    if (!smart)
        HTHROW(HServerException, kMissing);
    const char* address = smart->GetProperty("Mail")->GetText();
    if (!address || !*address)
        HTHROW(HSmartException, kNoPhoneAddress);
    mail.to = address;
    return mail;
}

HSmartAccountSender SenderFor(HObject* systemAccount, HObject* user)
{
    HSmartAccountSender sender;
    if (systemAccount) {
        sender.server = PrepareSystemSmtp(systemAccount);
        sender.auth = GetSmtpAuthSettings(systemAccount);
        const char* from = systemAccount->GetProperty("Mail")->GetText();
        sender.from = from ? from : "";
    } else if (!g_accountSender || !g_accountSender(user, sender)) {
        sender.server.host.clear();
    }
    if (sender.server.host.empty())
        HTHROW(HMailException, kNoSmtpHost);
    return sender;
}

// The system's account for the switch, or null for the users' own; 14707
// when neither way is open.
HObject* MailWay(const char* switchName)
{
    HObject* system = SystemSender(switchName);
    if (!system && !HQVModules().IsAvailable("Mail"))
        HTHROW(HQVException, kNoMailWay);
    return system;
}

} // namespace

void SetSmartAccountSenderLookup(SmartAccountSenderLookup lookup)
{
    g_accountSender = lookup;
}

void HSmartLogic::SendSettingsMail(const std::vector<uint32_t>& userIDs)
{
    RequireSenderFor(userIDs);
    HBasicString<> probe;
    if (!BuildSettingsXML(probe))
        return;
    const std::string body = ReadTemplate();
    HObject* system = MailWay("AvailableZERIKConfig");
    for (uint32_t id : userIDs) {
        const PhoneMail mail = Recipient(id);
        HBasicString<> fileName, content;
        BuildSettingsFile(mail.user->GetProperty("Account")->GetString(), fileName, content);
        const HSmartAccountSender sender = SenderFor(system, mail.user);
        std::string text = body;
        ReplaceAll(text, kFileNameMark, fileName.GetText());
        PlainTextAttachment attachment;
        attachment.name = fileName.GetText();
        attachment.text = content.GetText();
        SendPlainTextMail(sender.server, sender.auth, sender.from.c_str(), mail.to.c_str(), nullptr, kSettingsSubject,
                          text.c_str(), nullptr, attachment, system != nullptr);
    }
}

void HSmartLogic::SendURLMail(const std::vector<uint32_t>& userIDs)
{
    RequireSenderFor(userIDs);
    HObject* system = MailWay("AvailableZURL");
    for (uint32_t id : userIDs) {
        const PhoneMail mail = Recipient(id);
        const HSmartAccountSender sender = SenderFor(system, mail.user);
        HBasicString<> url;
        BuildAutoLoginURL(mail.user, url, true);
        SendPlainTextMail(sender.server, sender.auth, sender.from.c_str(), mail.to.c_str(), nullptr, kURLSubject,
                          url.GetText(), nullptr, {}, system != nullptr);
    }
}
