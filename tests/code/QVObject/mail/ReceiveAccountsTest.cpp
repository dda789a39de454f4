// The receive and send copies of a user's accounts: which server settings
// an account receives with, which accounts the lists leave out, their order,
// and that the opened secrets in a copy are overwritten when it is freed.
#include "QVObject/mail/ReceiveAccounts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <new>
#include <string>

#include "MailTestSupport.h"
#include "QVObject/mail/MailAccounts.h"
#include "QVObject/mail/MailSecrets.h"
#include "QVObject/mail/MailServers.h"
#include "QVObject/mail/MailSettings.h"
#include "QVObject/mailclient/Pop3Client.h"
#include "QVObject/mailclient/SmtpClient.h"
#include "objects/model/HCollection.h"
#include "objects/model/HVector.h"
#include "objects/model/ObjectLookup.h"

using namespace mailtest;

namespace {

class ReceiveAccountsTest : public ::testing::Test {
protected:
    ReceiveAccountsTest()
    {
        EXPECT_TRUE(store.Create((scratch / "main.odbx").c_str(), 3, nullptr)) << store.GetErrorText();
        AddStoredUsers(store, {kOwner});
        system.ActAs(kOwner);
    }
    ~ReceiveAccountsTest() override { store.Close(nullptr); }

    uint32_t Server(const std::function<void(HObject*)>& fill) { return AddListedMailServer(fill); }
    HObject* Account(uint32_t serverID, const char* name, const char* password = "pw")
    {
        HObject* users = GetGeneralSystem()->GetObject("Users");
        HObject* user = InterfaceOf<HCollection>(users)->GetByID(kOwner);
        HObject* account = GetUserMailAccount(user, CreateUserMailAccount(kOwner));
        account->SetProperty("MailServerID", serverID);
        account->SetProperty("Name", name);
        account->SetProperty("Mail", (std::string(name) + "@example.jp").c_str());
        WriteMailSecret(account, "_Password", kOwner, password);
        return account;
    }

    ScratchDirectory scratch;
    HSQLiteDatabase store;
    MailTestServer server;
    MailTestSystem system{store, scratch / "files"};
};

TEST_F(ReceiveAccountsTest, TheServerRecordDecidesHowAnAccountLogsIn)
{
    const struct {
        const char* what;
        std::function<void(HObject*)> fill;
        const char* name;
        int lenient;  // the result without strict
        int strict;   // the code thrown with strict (0: none)
        const char* host;
        uint16_t port;
        int32_t kind;
        int32_t encryption;
    } cases[] = {
        {"provider without POP3 host", [](HObject* s) { s->SetProperty("OAuthIdentityProvider", "microsoft"); },
         "a", 1, 0, "outlook.office365.com", 995, Pop3Client::XOAuth2, 1},
        {"port 0, APOP off",
         [](HObject* s) { s->SetProperty("POP3", "pop.example.jp"); }, "a", 1, 0, "pop.example.jp", 110,
         Pop3Client::UserPass, 0},
        {"APOP on, own port and TLS",
         [](HObject* s) {
             s->SetProperty("POP3", "pop.example.jp");
             s->SetProperty("APOP", 1);
             s->SetProperty("POP3Port", 995);
             s->SetProperty("POP3EncryptionType", 1);
         },
         "a", 1, 0, "pop.example.jp", 995, Pop3Client::Apop, 1},
        {"suspended server",
         [](HObject* s) {
             s->SetProperty("POP3", "pop.example.jp");
             s->SetProperty("Suspend", 1);
         },
         "a", 0, 11101, "", 0, 0, 0},
        {"no POP3 host", [](HObject*) {}, "a", 0, 11101, "", 0, 0, 0},
        {"no login name", [](HObject* s) { s->SetProperty("POP3", "pop.example.jp"); }, "", 0, 0, "", 0, 0, 0},
        {"unknown provider", [](HObject* s) { s->SetProperty("OAuthIdentityProvider", "yahoo"); }, "a", -101, 101, "",
         0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        HObject* account = Account(Server(c.fill), c.name, "secret");
        WriteMailSecret(account, "_OAuthRefreshToken", kOwner, "refresh-1");
        ReceiveAccountSettings settings;
        if (c.lenient < 0) {
            EXPECT_EQ(Outcome([&] { ReadAccountReceiveSettings(account, settings, 0, 1); }), -c.lenient);
        } else {
            EXPECT_EQ(ReadAccountReceiveSettings(account, settings, 0, 1), c.lenient);
        }
        ReceiveAccountSettings strict;
        EXPECT_EQ(Outcome([&] { ReadAccountReceiveSettings(account, strict, 1, 1); }), c.strict);
        if (c.lenient != 1)
            continue;
        EXPECT_EQ(settings.host, c.host);
        EXPECT_EQ(settings.port, c.port);
        EXPECT_EQ(settings.loginKind, c.kind);
        EXPECT_EQ(settings.encryption, c.encryption);
        EXPECT_EQ(settings.user, c.name);
        EXPECT_EQ(settings.password, "secret");
        EXPECT_EQ(settings.mail, std::string(c.name) + "@example.jp");
        EXPECT_EQ(settings.refreshToken, c.kind == Pop3Client::XOAuth2 ? "refresh-1" : "");
    }
    // Without a server at all.
    ReceiveAccountSettings settings;
    EXPECT_EQ(ReadAccountReceiveSettings(Account(4242, "a"), settings, 0, 1), 0);
}

TEST_F(ReceiveAccountsTest, LeaveAndTheReceiveLimitComeOnlyWithFull)
{
    HObject* account = Account(Server([](HObject* s) { s->SetProperty("POP3", "pop.example.jp"); }), "a");
    account->SetProperty("Leave", 1);
    account->SetProperty("LeaveSpan", 30);
    const struct {
        const char* what;
        int full;
        int denyLeave;
        int32_t leave, span, limit;
    } cases[] = {
        {"full", 1, 0, 1, 30, 1024},
        {"not full", 0, 0, 0, 0, 0},
        {"leave denied", 1, 1, 0, 0, 1024},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        GetMailConfigObject()->SetProperty("DenyMailLeave", c.denyLeave);
        ReceiveAccountSettings settings;
        ASSERT_EQ(ReadAccountReceiveSettings(account, settings, 1, c.full), 1);
        EXPECT_EQ(settings.leaveOnServer, c.leave);
        EXPECT_EQ(settings.leaveSpan, c.span);
        EXPECT_EQ(settings.receiveLimitKB, c.limit);
    }
    GetMailConfigObject()->SetProperty("ReceiveLimit", 300);
    ReceiveAccountSettings settings;
    ReadAccountReceiveSettings(account, settings, 1, 1);
    EXPECT_EQ(settings.receiveLimitKB, 300);
}

TEST_F(ReceiveAccountsTest, TheListsKeepTheAccountOrderAndLeaveOutSuspendedAccounts)
{
    const uint32_t pop = Server([](HObject* s) {
        s->SetProperty("POP3", "pop.example.jp");
        s->SetProperty("SMTP", "smtp.example.jp");
        s->SetProperty("SMTPAuth", 1);
        s->SetProperty("SMTPType", static_cast<int>(SmtpClient::Login));
    });
    const uint32_t stopped = Server([](HObject* s) {
        s->SetProperty("POP3", "pop2.example.jp");
        s->SetProperty("SMTP", "smtp2.example.jp");
        s->SetProperty("Suspend", 1);
    });
    const uint32_t first = Account(pop, "first", "pw-1")->GetID();
    SetMailAccountSuspend(Account(pop, "paused"), 1);
    const uint32_t third = Account(pop, "third", "pw-3")->GetID();
    Account(pop, "");  // no login name
    {
        HItems<HQVAccountItem> items;
        LoadReceiveAccounts(items, 1, 1);
        ASSERT_EQ(items.GetCount(), 2);
        auto position = items.GetHeadPosition();
        HQVAccountItem* a = items.GetNextItem(position);
        HQVAccountItem* b = items.GetNextItem(position);
        EXPECT_EQ(a->accountID, first);
        EXPECT_EQ(a->password, "pw-1");
        EXPECT_EQ(b->accountID, third);
        EXPECT_EQ(b->user, "third");
        EXPECT_EQ(b->uids.GetCount(), 0);
    }
    {
        HItems<HQVSendAccountItem> items;
        LoadSendAccounts(items, 1);
        ASSERT_EQ(items.GetCount(), 3);  // sending needs no login name
        auto position = items.GetHeadPosition();
        HQVSendAccountItem* a = items.GetNextItem(position);
        EXPECT_EQ(a->accountID, first);
        EXPECT_EQ(a->host, "smtp.example.jp");
        EXPECT_EQ(a->port, 25);
        EXPECT_EQ(a->from, "first@example.jp");
        EXPECT_EQ(a->auth.type, SmtpClient::Login);
        EXPECT_EQ(a->auth.password, "pw-1");
        EXPECT_EQ(items.GetNextItem(position)->accountID, third);
    }

    // An account on a suspended server: strict loading fails, lenient
    // loading leaves it out.
    Account(stopped, "fourth");
    HItems<HQVAccountItem> lenient;
    LoadReceiveAccounts(lenient, 0, 1);
    EXPECT_EQ(lenient.GetCount(), 2);
    HItems<HQVAccountItem> strict;
    EXPECT_EQ(Outcome([&] { LoadReceiveAccounts(strict, 1, 1); }), 11101);
    HItems<HQVSendAccountItem> sendLenient;
    LoadSendAccounts(sendLenient, 0);
    EXPECT_EQ(sendLenient.GetCount(), 3);
    HItems<HQVSendAccountItem> sendStrict;
    EXPECT_EQ(Outcome([&] { LoadSendAccounts(sendStrict, 1); }), 11111);

    system.ActAs(0);
    HItems<HQVAccountItem> guest;
    EXPECT_EQ(Outcome([&] { LoadReceiveAccounts(guest, 0, 1); }), 10102);
}

TEST_F(ReceiveAccountsTest, TheUidMapComesFromTheStoredReceiveState)
{
    HObject* personal = GetGeneralSystem()->GetObject("Personal");
    HObject* mail = GetChildObject(personal, "Mail", IFACE_TARGET, "Object");
    HObject* state = GetMailAccountData(mail, 5);
    HVector* uids = InterfaceOf<HVector>(GetChildObject(state, "UIDs", IFACE_VECTOR, "Items"));
    HVector* stamps = InterfaceOf<HVector>(GetChildObject(state, "ReceivedTimeStamps", IFACE_VECTOR, "Items"));
    const auto add = [](HVector* list, const HValue& value) { ASSERT_TRUE(list->Add(value)); };
    HValue text, stamp, number;
    add(uids, text.SetString("uid-a"));
    add(stamps, stamp.SetTimeStamp(100));
    add(uids, number.SetInt(7));  // no text: left out
    add(stamps, stamp.SetTimeStamp(200));
    add(uids, text.SetString("uid-b"));
    add(stamps, number);  // no time stamp: the run's time
    add(uids, text.SetString("uid-a"));
    add(stamps, stamp.SetTimeStamp(300));  // repeated: the later stamp
    ASSERT_TRUE(store.CommitAndReload(0));

    HHashMapStringToValue map(true, 37);
    map.SetAt("stale", stamp);
    mail = GetChildObject(GetGeneralSystem()->GetObject("Personal"), "Mail", IFACE_TARGET, "Object");
    LoadReceivedUids(mail, 5, map);
    EXPECT_EQ(map.GetCount(), 2);
    HValue value;
    ASSERT_TRUE(map.Lookup("uid-a", value));
    EXPECT_EQ(value.GetTimeStamp(), 300);
    ASSERT_TRUE(map.Lookup("uid-b", value));
    EXPECT_EQ(value.GetTag(), HValue::kTimeStamp);
    EXPECT_EQ(value.GetTimeStamp(), system.now);

    // Lists of different lengths: every UID gets the run's time.
    state = GetMailAccountData(mail, 5);
    InterfaceOf<HVector>(state->GetObject("ReceivedTimeStamps"))->RemoveAt(0);
    LoadReceivedUids(mail, 5, map);
    ASSERT_TRUE(map.Lookup("uid-a", value));
    EXPECT_EQ(value.GetTimeStamp(), system.now);

    // An account without a state gets an empty map.
    LoadReceivedUids(mail, 6, map);
    EXPECT_EQ(map.GetCount(), 0);
}

// The bytes of a freed copy: a short secret lies inside the object itself,
// so its storage can be read after the destructor ran.
template <class T>
bool SecretLeftAfterRelease(const std::function<void(T&)>& fill, const std::string& secret)
{
    alignas(T) unsigned char storage[sizeof(T)];
    T* item = new (storage) T();
    fill(*item);
    item->~T();
    const std::string bytes(reinterpret_cast<const char*>(storage), sizeof storage);
    return bytes.find(secret) != std::string::npos;
}

TEST(ReceiveAccountItems, OpenedSecretsAreOverwrittenWhenACopyIsFreed)
{
    // A control: an ordinary string's bytes stay behind.
    EXPECT_TRUE(SecretLeftAfterRelease<HMailErrorData>([](HMailErrorData& d) { d.subject = "Pw-7Qx"; }, "Pw-7Qx"));
    EXPECT_FALSE(SecretLeftAfterRelease<HQVAccountItem>(
        [](HQVAccountItem& i) {
            i.password = "Pw-7Qx";
            i.refreshToken = "Rt-9Zk";
        },
        "Pw-7Qx"));
    EXPECT_FALSE(SecretLeftAfterRelease<HQVAccountItem>([](HQVAccountItem& i) { i.refreshToken = "Rt-9Zk"; },
                                                        "Rt-9Zk"));
    EXPECT_FALSE(SecretLeftAfterRelease<HQVSendAccountItem>(
        [](HQVSendAccountItem& i) { i.auth.password = "Pw-7Qx"; }, "Pw-7Qx"));
    EXPECT_FALSE(SecretLeftAfterRelease<HQVSendAccountItem>(
        [](HQVSendAccountItem& i) { i.auth.refreshToken = "Rt-9Zk"; }, "Rt-9Zk"));
}

}  // namespace
