// The receive and send copies of the login user's accounts (see
// ReceiveAccounts.h).
#include "QVObject/mail/ReceiveAccounts.h"

#include <openssl/crypto.h>

#include "QVObject/common/PropertyText.h"
#include "QVObject/mail/MailAccess.h"
#include "QVObject/mail/MailAccounts.h"
#include "QVObject/mail/MailSecrets.h"
#include "QVObject/mail/MailServers.h"
#include "QVObject/mail/MailSettings.h"
#include "QVObject/mail/MailSizes.h"
#include "QVObject/mail/MailSmtpAccounts.h"
#include "QVObject/mailclient/Pop3Client.h"
#include "TXTools/process/HException.h"
#include "objects/model/HCollection.h"
#include "objects/shell/HGeneralServer.h"
#include "objects/model/HIterator.h"
#include "objects/shell/HGeneralSystem.h"
#include "objects/model/HObject.h"
#include "objects/model/HVector.h"
#include "objects/model/ObjectLookup.h"

namespace {

constexpr int kNoPop3Server = 11101;
constexpr uint16_t kDefaultPop3Port = 110;

int Refuse(int strict)
{
    if (strict)
        HTHROW(HMailException, kNoPop3Server);
    return 0;
}

bool IsOn(HObject* object, const char* name)
{
    return object && object->GetProperty(name)->GetInt() != 0;
}

// The receive limit in KB: "ReceiveLimit" of the mail settings (1024 when
// unset), lowered to the server's cap, which also replaces "no limit".
int32_t ReceiveLimitKB()
{
    int64_t limit = 0;
    GetMailSizeLimits(nullptr, &limit);
    return limit > INT32_MAX ? INT32_MAX : static_cast<int32_t>(limit);
}

// The login user's accounts that are not suspended, in list order.
template <class Visit>
void ForEachActiveAccount(Visit visit)
{
    // A user without the list has no account; nothing is made for a read.
    HCollection* accounts = InterfaceOf<HCollection>(GetActingMailUser()->GetObject("MailAccounts"));
    for (HIterator* it = accounts ? accounts->GetIterator() : nullptr; it && it->HasNext();) {
        HObject* account = it->GetNext();
        if (account && !IsMailAccountSuspended(account))
            visit(account);
    }
}

} // namespace

void WipeMailSecret(std::string& secret)
{
    OPENSSL_cleanse(secret.data(), secret.size());
    secret.clear();
}

ReceiveAccountSettings::~ReceiveAccountSettings()
{
    WipeMailSecret(password);
    WipeMailSecret(refreshToken);
}

HQVSendAccountItem::~HQVSendAccountItem()
{
    WipeMailSecret(auth.password);
    WipeMailSecret(auth.refreshToken);
}

int ReadAccountReceiveSettings(HObject* account, ReceiveAccountSettings& out, int strict, int full)
{
    return ReadAccountReceiveSettings(account, RequireMailLogin()->GetID(), out, strict, full);
}

int ReadAccountReceiveSettings(HObject* account, uint32_t owner, ReceiveAccountSettings& out, int strict, int full)
{
    HObject* server = FindMailServer(account->GetProperty("MailServerID")->GetDWord());
    if (!server || IsOn(server, "Suspend"))
        return Refuse(strict);
    out.provider = PropertyText(server, "OAuthIdentityProvider");
    if (!out.provider.empty()) {
        HOAuthMailServer preset;
        GetOAuthMailServerPreset(out.provider.c_str(), preset);
        out.host = preset.pop3Host;
        out.port = static_cast<uint16_t>(preset.pop3Port);
        out.encryption = preset.pop3Encryption;
        out.loginKind = Pop3Client::XOAuth2;
        out.refreshToken = ReadMailSecretText(account, "_OAuthRefreshToken", owner);
    } else {
        out.host = PropertyText(server, "POP3");
        if (out.host.empty())
            return Refuse(strict);
        out.loginKind = IsOn(server, "APOP") ? Pop3Client::Apop : Pop3Client::UserPass;
        out.port = PortOf(server, "POP3Port", kDefaultPop3Port);
        out.encryption = server->GetProperty("POP3EncryptionType")->GetInt();
    }
    if (full)
        out.receiveLimitKB = ReceiveLimitKB();
    out.user = PropertyText(account, "Name");
    if (out.user.empty())
        return 0;
    out.password = ReadMailSecretText(account, "_Password", owner);
    if (full && IsOn(account, "Leave") && !IsOn(FindMailConfigObject(), "DenyMailLeave")) {
        out.leaveOnServer = 1;
        out.leaveSpan = account->GetProperty("LeaveSpan")->GetInt();
    }
    out.mail = PropertyText(account, "Mail");
    return 1;
}

void LoadReceiveAccounts(HItems<HQVAccountItem>& items, int strict, int full)
{
    ForEachActiveAccount([&](HObject* account) {
        ReceiveAccountSettings settings;
        if (!ReadAccountReceiveSettings(account, settings, strict, full))
            return;
        HQVAccountItem* item = items.AddNew();
        static_cast<ReceiveAccountSettings&>(*item) = settings;
        item->accountID = account->GetID();
    });
}

void LoadSendAccounts(HItems<HQVSendAccountItem>& items, int strict)
{
    const uint32_t owner = RequireMailLogin()->GetID();
    ForEachActiveAccount([&](HObject* account) {
        std::string host;
        uint16_t port = 0;
        int32_t encryption = 0;
        if (!ResolveAccountSmtpServer(account, owner, account->GetProperty("MailServerID")->GetDWord(), host, port,
                                      encryption, strict != 0))
            return;
        HQVSendAccountItem* item = items.AddNew();
        item->accountID = account->GetID();
        item->host = host;
        item->port = port;
        item->encryption = encryption;
        MakeAccountFromAddress(account, item->from);
        GetSmtpAuthSettings(account, owner, item->auth, false);
    });
}

void FillReceivedUidMap(HVector& uids, HVector& stamps, int32_t now, HHashMapStringToValue& map)
{
    map.RemoveAll();
    const int32_t count = uids.GetCount();
    const bool parallel = count == stamps.GetCount();
    map.InitHashTable(static_cast<uint32_t>(count > 0 ? count : 0));
    HValue received;
    received.SetTimeStamp(now);
    // Both lists are walked, not read by place: a lookup by place walks a
    // list from its head, which over a long list would cost its square.
    HVectorIterator* stampAt = parallel ? stamps.GetIterator() : nullptr;
    for (HVectorIterator* uidAt = uids.GetIterator(); uidAt->HasNext();) {
        const HValue* uid = uidAt->GetNext();
        const HValue* stamp = stampAt && stampAt->HasNext() ? stampAt->GetNext() : nullptr;
        if (uid->GetTag() != HValue::kString || uid->IsEmpty())
            continue;
        map.SetAt(uid->GetText(), stamp && stamp->GetTag() == HValue::kTimeStamp ? *stamp : received);
    }
}

void LoadReceivedUids(HObject* personalMail, uint32_t accountID, HHashMapStringToValue& map)
{
    HObject* state = GetMailAccountData(personalMail, accountID);
    HVector* uids = InterfaceOf<HVector>(GetChildObject(state, "UIDs", IFACE_VECTOR, "Items"));
    HVector* stamps = InterfaceOf<HVector>(GetChildObject(state, "ReceivedTimeStamps", IFACE_VECTOR, "Items"));
    FillReceivedUidMap(*uids, *stamps, GetGeneralSystem()->GetRequestTime(), map);
}
