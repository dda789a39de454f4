// The SMTP side of mail accounts: which server an account sends through, POP
// before SMTP against Dovecot with aiosmtpd relaying only after that login,
// the authentication of the send from sealed secrets, and the sender line.
// Also the system's settings: the deny list in SystemMail.
#include "QVObject/mail/MailSmtpAccounts.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "MailTestSupport.h"
#include "QVObject/mail/MailSecrets.h"
#include "QVObject/mail/MailServers.h"
#include "QVObject/mailclient/MailHostCheck.h"
#include "QVObject/mailclient/SmtpClient.h"
#include "QVObject/mailclient/SystemMail.h"
#include "TXTools/process/HException.h"
#include "mailclient/DovecotServer.h"
#include "mailclient/SmtpReceiver.h"
#include "objects/model/HCollection.h"
#include "objects/model/ObjectLookup.h"

using namespace mailtest;

namespace {

// The PopBeforeSmtp tests give this one text to Dovecot in its user line and to the account as its
// sealed secret, so a login succeeds where both sides carry it.
const char* const kPassword = "s3cret-Pass";

HBasicString<> Text(const char* text)
{
    HBasicString<> value;
    value.Append(text);
    return value;
}

// The owner logs in as a stored user, whose "Name" the sender line may use.
class StoredUserSystem : public MailTestSystem {
public:
    using MailTestSystem::MailTestSystem;
    // The owner resolves to a stored object that GetObject makes on first use. Other ids go to the
    // base class, which returns null for id 0; SenderLine relies on that for its guest case.
    HObject* GetLoginUser() override { return userID == kOwner ? GetObject("OwnerUser") : MailTestSystem::GetLoginUser(); }
};

// The member order matters: system keeps a reference to store, so store is declared first and
// destroyed later. The server and system members register themselves as the current ones when
// constructed, and the functions under test are called without being handed either.
class MailSmtpAccountsTest : public ::testing::Test {
protected:
    MailSmtpAccountsTest()
    {
        // The store has to exist before the first GetObject, because named objects are looked up
        // below its root.
        EXPECT_TRUE(store.Create((scratch / "main.odbx").c_str(), 3, nullptr)) << store.GetErrorText();
        // Id 7 is not kAdministrator, so this also turns administrator mode off.
        system.ActAs(kOwner);
        // Tests that deny a host write mailserver.ini into this same scratch directory.
        SetMailHostDenyListFolder((scratch.Path() + "/").c_str());
        account = system.GetObject("Account");
        EXPECT_TRUE(store.Commit(1)) << store.GetErrorText();
    }
    ~MailSmtpAccountsTest() override
    {
        // The folder is set through a free function and would outlast the fixture, so it is
        // cleared for the next test.
        SetMailHostDenyListFolder(nullptr);
        // The destructor body runs before the members are destroyed, so the store closes while
        // system and server are still registered.
        store.Close(nullptr);
    }

    // A server of the list with these settings; the account uses it.
    HObject* Server(const std::function<void(HObject*)>& fill)
    {
        // Each call appends one more server and points the account at it. In a loop the earlier
        // servers stay in the list, but the account uses the newest one.
        HObject* list = GetMailServerList();
        HObject* server = CreateObjectByClassName("Object", list);
        InterfaceOf<HCollection>(list)->AddTail(server);
        fill(server);
        EXPECT_TRUE(store.Commit(1)) << store.GetErrorText();
        account->SetProperty("MailServerID", server->GetID());
        // The returned record stays usable after the commit; AuthenticationOfTheSend goes on
        // changing its settings through this pointer.
        return server;
    }
    std::string Reply() const { return host.ReplyString(); }

    ScratchDirectory scratch;
    HSQLiteDatabase store;
    MailTestServer server;
    StoredUserSystem system{store, scratch / "files"};
    MailScriptHost host;
    // Not owned here: it points to the object named "Account" below the store's root.
    HObject* account = nullptr;
};

// Each row is resolved twice. With the last argument false a refusal is just a false result; with
// true the same refusal is thrown as 11111.
TEST_F(MailSmtpAccountsTest, ServerOfTheAccount)
{
    const struct {
        const char* what;
        std::function<void(HObject*)> fill;
        bool found;
        const char* host;
        uint16_t port;
        int32_t encryption;
    } cases[] = {
        {"own server, port 0", [](HObject* s) { s->SetProperty("SMTP", "smtp.example.jp"); }, true, "smtp.example.jp",
         25, 0},
        {"own server, own port",
         [](HObject* s) {
             s->SetProperty("SMTP", "smtp.example.jp");
             // An explicit port is kept as given: 465 comes back here, while the row above has no
             // port and gets 25.
             s->SetProperty("SMTPPort", 465);
             s->SetProperty("SMTPEncryptionType", 1);
         },
         true, "smtp.example.jp", 465, 1},
        // A provider's server never logs in to POP3 first (there is no POP3
        // host here, which a login would refuse with 11101).
        {"provider",
         [](HObject* s) {
             // The provider decides host, port and encryption by itself. The SMTP host set two
             // lines below must not show up in the result.
             s->SetProperty("OAuthIdentityProvider", "microsoft");
             s->SetProperty("POPBeforeSMTP", 1);
             s->SetProperty("SMTP", "ignored.example.jp");
         },
         true, "smtp.office365.com", 587, 2},
        {"suspended",
         [](HObject* s) {
             // The host is valid, so the suspension alone has to cause the refusal.
             s->SetProperty("SMTP", "smtp.example.jp");
             s->SetProperty("Suspend", 1);
         },
         false, "", 0, 0},
        {"no host", [](HObject*) {}, false, "", 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const uint32_t id = Server(c.fill)->GetID();
        std::string smtpHost;
        uint16_t port = 0;
        // Starting at -1 makes the rows that expect encryption 0 fail if the call leaves the value
        // untouched.
        int32_t encryption = -1;
        EXPECT_EQ(ResolveAccountSmtpServer(account, kOwner, id, smtpHost, port, encryption, false), c.found);
        EXPECT_EQ(Outcome([&] { ResolveAccountSmtpServer(account, kOwner, id, smtpHost, port, encryption, true); }),
                  c.found ? 0 : 11111);
        // A refused row has no server to compare; its empty host and zeros are mere fillers.
        if (c.found) {
            EXPECT_EQ(smtpHost, c.host);
            EXPECT_EQ(port, c.port);
            EXPECT_EQ(encryption, c.encryption);
        }
    }
    std::string smtpHost;
    uint16_t port = 0;
    int32_t encryption = 0;
    // No server of the list has this id, and with the last argument false that gives false instead
    // of an exception.
    EXPECT_FALSE(ResolveAccountSmtpServer(account, kOwner, 4242, smtpHost, port, encryption, false));
}

TEST_F(MailSmtpAccountsTest, PopBeforeSmtpIsSkippedInCloudMode)
{
    // POP before SMTP is asked for but no POP3 host is set, so trying the login must fail. That
    // makes it visible whether the login step ran.
    const uint32_t id = Server([](HObject* s) {
                            s->SetProperty("SMTP", "smtp.example.jp");
                            s->SetProperty("POPBeforeSMTP", 1);
                        })->GetID();
    account->SetProperty("Name", "alice");
    std::string smtpHost;
    uint16_t port = 0;
    int32_t encryption = 0;
    EXPECT_EQ(Outcome([&] { ResolveAccountSmtpServer(account, kOwner, id, smtpHost, port, encryption, true); }),
              11101);
    // Account and server stay as they are; this switch alone turns the 11101 above into a success.
    server.cloud = true;
    EXPECT_TRUE(ResolveAccountSmtpServer(account, kOwner, id, smtpHost, port, encryption, true));
    // This call takes no server id. It depends on the MailServerID that Server() put on the
    // account.
    EXPECT_TRUE(PrepareAccountSmtp(account, kOwner, smtpHost, port, encryption));
    EXPECT_EQ(port, 25);
}

// One auth object is reused for all calls, so the test also shows that values of an earlier call
// do not linger: the user "alice" has to be empty again once SMTPAuth is 0.
TEST_F(MailSmtpAccountsTest, AuthenticationOfTheSend)
{
    HObject* record = Server([](HObject* s) {
        s->SetProperty("SMTP", "smtp.example.jp");
        s->SetProperty("SMTPAuth", 1);
        s->SetProperty("SMTPType", 3);
    });
    account->SetProperty("Name", "alice");
    account->SetProperty("SMTPName", "alice-smtp");
    // All three secrets are sealed for kOwner, so the user id passed when reading decides whether
    // they open.
    WriteMailSecret(account, "_Password", kOwner, Text(kPassword));
    WriteMailSecret(account, "_SMTPPassword", kOwner, Text("smtp-Pass"));
    WriteMailSecret(account, "_OAuthRefreshToken", kOwner, Text("refresh-1"));

    SmtpAuthSettings auth;
    EXPECT_TRUE(GetSmtpAuthSettings(account, kOwner, auth, false));
    EXPECT_EQ(auth.type, 3);
    EXPECT_EQ(auth.user, "alice");
    EXPECT_EQ(auth.password, kPassword);  // opened, not the sealed text

    // This switches the login from Name and _Password to SMTPName and _SMTPPassword.
    record->SetProperty("SMTPAccount", 1);
    EXPECT_TRUE(GetSmtpAuthSettings(account, kOwner, auth, false));
    EXPECT_EQ(auth.user, "alice-smtp");
    EXPECT_EQ(auth.password, "smtp-Pass");
    // Sealed for the owner, the secret opens for nobody else.
    EXPECT_TRUE(GetSmtpAuthSettings(account, kSecondUser, auth, false));
    // The call still returns true. A secret that does not open shows up as an empty password, not
    // as a failed call.
    EXPECT_EQ(auth.password, "");

    // With a provider the type becomes XOAuth2 although SMTPType is still 3, and the user is Name
    // again although SMTPAccount is still 1.
    record->SetProperty("OAuthIdentityProvider", "google");
    EXPECT_TRUE(GetSmtpAuthSettings(account, kOwner, auth, false));
    EXPECT_EQ(auth.type, SmtpClient::XOAuth2);
    EXPECT_EQ(auth.user, "alice");
    EXPECT_EQ(auth.provider, "google");
    EXPECT_EQ(auth.refreshToken, "refresh-1");

    record->SetProperty("OAuthIdentityProvider", "");
    record->SetProperty("SMTPAuth", 0);
    EXPECT_FALSE(GetSmtpAuthSettings(account, kOwner, auth, false));
    EXPECT_EQ(auth.enabled, 0);
    EXPECT_EQ(auth.user, "");
    // The account now points to a server that is not in the list, which gives false just like
    // authentication switched off.
    account->SetProperty("MailServerID", 4242u);
    EXPECT_FALSE(GetSmtpAuthSettings(account, kOwner, auth, false));

    // The system's settings carry the server keys themselves.
    HObject* settings = system.GetObject("MailConfig");
    settings->SetProperty("SMTPAuth", 1);
    settings->SetProperty("SMTPType", 2);
    settings->SetProperty("Name", "system");
    // Sealed for id 0, not for a user. The call below passes kOwner and still opens it, because
    // its last argument is true for the system's settings.
    WriteMailSecret(settings, "_Password", 0, Text("system-Pass"));
    EXPECT_TRUE(GetSmtpAuthSettings(settings, kOwner, auth, true));
    EXPECT_EQ(auth.type, 2);
    EXPECT_EQ(auth.user, "system");
    EXPECT_EQ(auth.password, "system-Pass");
}

// The system's own mail account (notices, POP before SMTP) reads the same
// sealed passwords once the program binds the reader.
TEST_F(MailSmtpAccountsTest, SystemMailAccountReadsItsSealedPasswords)
{
    HObject* settings = system.GetObject("MailConfig");
    settings->SetProperty("SMTPAuth", 1);
    settings->SetProperty("Name", "system");
    settings->SetProperty("SMTPName", "relay");
    WriteMailSecret(settings, "_Password", 0, Text("pop-Pass"));
    WriteMailSecret(settings, "_SMTPPassword", 0, Text("smtp-Pass"));
    // A position of 0 means the text starts with the prefix: without a reader the sealed form
    // itself is handed out.
    EXPECT_EQ(GetSmtpAuthSettings(settings).password.rfind("enc1:", 0), 0u);  // unbound: the stored text
    // The reader is bound for the whole process, so it is unbound again at the end. Otherwise a
    // later test expecting the unbound state would see opened passwords.
    SetSystemMailSecretReader(&ReadSystemMailSecret);
    EXPECT_EQ(GetSmtpAuthSettings(settings).password, "pop-Pass");
    settings->SetProperty("SMTPAccount", 1);
    EXPECT_EQ(GetSmtpAuthSettings(settings).user, "relay");
    EXPECT_EQ(GetSmtpAuthSettings(settings).password, "smtp-Pass");
    SetSystemMailSecretReader(nullptr);
}

// The title comes first, then the login user's name, then the bare address without brackets. An
// address already in angle brackets must not get a second pair, and a Japanese title stays as raw
// text.
TEST_F(MailSmtpAccountsTest, SenderLine)
{
    const struct {
        const char* title;
        const char* userName;
        const char* mail;
        const char* from;
    } cases[] = {
        {"Sales", "", "sales@example.jp", "\"Sales\" <sales@example.jp>"},
        {"Sales", "", "<sales@example.jp>", "\"Sales\" <sales@example.jp>"},
        {"営業部", "", "sales@example.jp", "\"営業部\" <sales@example.jp>"},
        {"", "Alice", "alice@example.jp", "\"Alice\" <alice@example.jp>"},
        {"", "", "alice@example.jp", "alice@example.jp"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.from);
        account->SetProperty("Title", c.title);
        account->SetProperty("Mail", c.mail);
        // Set on each row, even when empty, so that "Alice" from the fourth row does not reach the
        // fifth.
        system.GetLoginUser()->SetProperty("Name", c.userName);
        std::string from;
        MakeAccountFromAddress(account, from);
        EXPECT_EQ(from, c.from);
    }
    std::string from;
    account->SetProperty("Mail", "");
    EXPECT_EQ(Outcome([&] { MakeAccountFromAddress(account, from); }), 14702);
    EXPECT_EQ(Outcome([&] { MakeAccountFromAddress(nullptr, from); }), 501);
    // The account's Mail is still empty from above, yet the code is 10102 and not 14702: the
    // missing login is noticed before the missing address.
    system.ActAs(0);
    EXPECT_EQ(Outcome([&] { MakeAccountFromAddress(account, from); }), 10102);
}

// Dovecot and aiosmtpd, which relays only after a POP3 login shows in
// Dovecot's log.
class PopBeforeSmtp : public MailSmtpAccountsTest {
protected:
    // The servers start here rather than in the constructor, so that GTEST_SKIP can leave the test
    // out on a machine where one of them cannot run.
    void SetUp() override
    {
        // OpenSSL reads its default trusted certificates from this file, which makes the test
        // authority's certificates acceptable. The variable belongs to the process, so TearDown
        // removes it; that runs after a skip as well.
        setenv("SSL_CERT_FILE", authority.CertificatePath().c_str(), 1);
        std::filesystem::create_directories(scratch / "home/alice/Maildir/new");
        if (!dovecot.Start(scratch, authority, "alice:{PLAIN}" + std::string(kPassword) + "\n"))
            GTEST_SKIP() << "Dovecot cannot start: " << dovecot.Failure();
        // The receiver watches the log of the Dovecot started just above, which is how it learns
        // of a login.
        if (!receiver.Start(scratch, certificate, 0, scratch / "dovecot.log"))
            GTEST_SKIP() << "aiosmtpd cannot start: " << receiver.Failure();
        // The ports are known only after both servers have started, so the mail server record is
        // filled last.
        serverID = Server([&](HObject* s) {
                       s->SetProperty("SMTP", "localhost");
                       s->SetProperty("SMTPPort", static_cast<int>(receiver.Port()));
                       s->SetProperty("POP3", "localhost");
                       s->SetProperty("POP3Port", static_cast<int>(dovecot.Port()));
                       s->SetProperty("POPBeforeSMTP", 1);
                       s->SetProperty("WaitingTimeBeforeSMTP", 20);
                   })->GetID();
        account->SetProperty("Name", "alice");
        account->SetProperty("Mail", "alice@example.jp");
    }
    void TearDown() override { unsetenv("SSL_CERT_FILE"); }

    // No authentication is set on the client, so the relay can accept the mail only because of the
    // earlier POP3 login. The chain stops at the first step that fails, and true means that Send
    // succeeded too.
    bool SendOne(const std::string& smtpHost, uint16_t port, int32_t encryption)
    {
        HSmtpClient client;
        client.SetServer(smtpHost.c_str(), port, encryption);
        client.timeoutMs = 20000;
        return client.SetFrom("alice@example.jp") && client.AddTo("bob@example.jp") && client.SetSubject("Hi") &&
               client.SetBody("Hello\r\n", "text/plain", nullptr) && client.Send(nullptr, nullptr);
    }

    // Must stay above the certificate: members are initialised in the order of declaration, and
    // the authority issues it.
    TestCertificateAuthority authority{scratch.Path(), "mail"};
    // Issued for "localhost", the host name the tests use to connect.
    TestCertificate certificate = authority.Issue("mail", "localhost");
    DovecotServer dovecot;
    SmtpReceiver receiver;
    uint32_t serverID = 0;
};

TEST_F(PopBeforeSmtp, RefusedLoginStopsTheSendAndHidesThePassword)
{
    WriteMailSecret(account, "_Password", kOwner, Text("wrong-Secret"));
    std::string smtpHost;
    uint16_t port = 0;
    int32_t encryption = 0;
    // The refused login makes this return false, while PrepareAccountSmtp below reports the same
    // refusal as exception 1113.
    EXPECT_FALSE(ResolveAccountSmtpServer(account, kOwner, serverID, smtpHost, port, encryption, false));
    EXPECT_EQ(Outcome([&] { PrepareAccountSmtp(account, kOwner, smtpHost, port, encryption); }), 1113);
    // "-ERR" is how a POP3 server refuses a command. The server's answer is kept for the user, but
    // the password sent must not appear in it.
    EXPECT_NE(Reply().find("-ERR"), std::string::npos) << Reply();
    EXPECT_EQ(Reply().find("wrong-Secret"), std::string::npos);
    EXPECT_EQ(receiver.StoredMessages(), 0);
}

TEST_F(PopBeforeSmtp, LoginOpensTheRelay)
{
    WriteMailSecret(account, "_Password", kOwner, Text(kPassword));
    std::string smtpHost;
    uint16_t port = 0;
    int32_t encryption = 0;
    // An assertion that ends the test, since the steps below need the host and port filled in
    // here.
    ASSERT_TRUE(PrepareAccountSmtp(account, kOwner, smtpHost, port, encryption)) << Reply();
    EXPECT_EQ(port, receiver.Port());
    EXPECT_NE(dovecot.Log().find("Login: user=<alice>"), std::string::npos) << dovecot.Log();
    EXPECT_TRUE(SendOne(smtpHost, port, encryption));
    EXPECT_EQ(receiver.StoredMessages(), 1);

    // A denied POP3 host is never asked.
    scratch.Write("mailserver.ini", "[Black]\nSubnet=127.0.0.0/8:" + std::to_string(dovecot.Port()) + "\n");
    // The rule names Dovecot's port, so it hits the POP3 login and not the receiver, which listens
    // on the same machine. The file was written in mid-test and applies to this very call.
    EXPECT_EQ(Outcome([&] { PrepareAccountSmtp(account, kOwner, smtpHost, port, encryption); }), 1124);
}

TEST_F(PopBeforeSmtp, SystemMailAccountLogsInWithItsSealedPassword)
{
    HObject* settings = system.GetObject("MailConfig");
    settings->SetProperty("SMTP", "localhost");
    settings->SetProperty("SMTPPort", static_cast<int>(receiver.Port()));
    settings->SetProperty("POP3", "localhost");
    settings->SetProperty("POP3Port", static_cast<int>(dovecot.Port()));
    settings->SetProperty("POPBeforeSMTP", 1);
    settings->SetProperty("Name", "alice");
    WriteMailSecret(settings, "_Password", 0, Text(kPassword));
    SetSystemMailSecretReader(&ReadSystemMailSecret);
    // No exception alone would not prove a login, so Dovecot's log is checked below. EXPECT lets
    // the test go on after a failure, so the reader is unbound in either case.
    EXPECT_EQ(Outcome([&] { PrepareSystemSmtp(settings); }), 0);
    SetSystemMailSecretReader(nullptr);
    EXPECT_NE(dovecot.Log().find("Login: user=<alice>"), std::string::npos) << dovecot.Log();
}

TEST_F(PopBeforeSmtp, SystemMailGoesOnlyToAnAllowedHost)
{
    HObject* settings = system.GetObject("MailConfig");
    settings->SetProperty("SMTP", "localhost");
    settings->SetProperty("Mail", "system@example.jp");
    // An SMTP host and a sender address are enough as long as POP before SMTP is off.
    EXPECT_TRUE(IsMailAccountReady(settings));
    settings->SetProperty("POPBeforeSMTP", 1);
    EXPECT_FALSE(IsMailAccountReady(settings));  // no POP3 host or user
    settings->SetProperty("POPBeforeSMTP", 0);

    HSmtpServer target{"localhost", receiver.Port(), 0};
    // The rule gives an address while the target is given by name, so the name has to be resolved
    // before the check. Without a port in the rule, the receiver's port is covered too.
    scratch.Write("mailserver.ini", "[Black]\nSubnet=127.0.0.1/32\n");
    EXPECT_EQ(Outcome([&] {
                  SendPlainTextMail(target, SmtpAuthSettings(), "system@example.jp", "bob@example.jp", nullptr, "Hi",
                                    "Hello\r\n");
              }),
              1123);
    // The refusal has to come before any mail command reaches the server, not after a started
    // send.
    EXPECT_EQ(receiver.MailCommands(), "");
}

} // namespace
