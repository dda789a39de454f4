// Saving mail accounts from a form: what is checked before anything is
// written, the placeholder that keeps a stored password, the live POP3 login
// and SMTP session against Dovecot and aiosmtpd, the SMTP settings an
// account sends with, the rotation of an OAuth refresh token against the
// fake provider, and the upgrade of the older single-account form.
#include "QVObject/mail/MailAccounts.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "MailTestSupport.h"
#include "ServerProcess.h"
#include "TestCertificates.h"
#include "QVObject/mail/MailSecrets.h"
#include "QVObject/mail/MailServers.h"
#include "QVObject/mail/MailSettings.h"
#include "QVObject/mail/PersonalMailObject.h"
#include "QVObject/mailclient/MailHostCheck.h"
#include "QVObject/mailclient/OAuthClient.h"
#include "QVObject/mailclient/SmtpClient.h"
#include "TXTools/files/UserDirectory.h"
#include "mailclient/DovecotServer.h"
#include "mailclient/SmtpReceiver.h"
#include "objects/store/DatabasePath.h"
#include "objects/model/HCollection.h"
#include "objects/model/HIterator.h"
#include "objects/model/HMap.h"
#include "objects/model/HVector.h"
#include "objects/model/ObjectLookup.h"
#include "script/HHttpService.h"

using namespace mailtest;

namespace {

// Saves account forms into a SQLite store and checks what was written, what was refused and with
// which code. The base fixture acts as the owner and offers servers on closed ports, so a save
// that succeeds against one proves that no login was tried. Two derived fixtures add running
// servers: a POP3 and SMTP pair for the login checks, and a token endpoint for refresh tokens.
// Passwords and tokens are read back by opening the sealed property. Tests that ask whether
// something was written commit first, so that pending changes can only come from the call under
// test.
const char* const kPassword = "s3cret-Pass";

// A closed loopback port: every connection to it is refused.
uint16_t ClosedPort()
{
    // The port is found but not held, so the refusal lasts as long as no process binds it.
    return FindFreePort();
}

// Object pointers taken from the store belong to the open store: after ReopenStore they must be
// fetched again by id. The fixture works on process-wide settings as well, which its destructor
// puts back.
class MailAccountSaveTest : public ::testing::Test {
protected:
    MailAccountSaveTest()
    {
        EXPECT_TRUE(store.Create((scratch / "main.odbx").c_str(), 3, nullptr)) << store.GetErrorText();
        AddStoredUsers(store, {kOwner, kSecondUser});
        system.ActAs(kOwner);
        // The deny list is looked for in the scratch folder, where a test can write its own
        // mailserver.ini. The path needs its closing slash.
        SetMailHostDenyListFolder((scratch.Path() + "/").c_str());
    }
    ~MailAccountSaveTest() override
    {
        // The folder is a process-wide setting; without the reset later tests would still be
        // pointed at this test's scratch directory.
        SetMailHostDenyListFolder(nullptr);
        store.Close(nullptr);
    }

    HObject* User(uint32_t id) { return InterfaceOf<HCollection>(store.GetRoot()->GetObject("Users"))->GetByID(id); }
    uint32_t Server(const std::function<void(HObject*)>& fill) { return AddListedMailServer(fill); }
    // A server whose POP3 and SMTP hosts refuse every connection.
    uint32_t DeadServer(bool smtpAuth = true)
    {
        // Two separate closed ports. POP3 is tried with the login name, and its failure shows up
        // as 1102.
        return Server([&](HObject* s) {
            s->SetProperty("POP3", "127.0.0.1");
            s->SetProperty("POP3Port", static_cast<int>(ClosedPort()));
            s->SetProperty("SMTP", "127.0.0.1");
            s->SetProperty("SMTPPort", static_cast<int>(ClosedPort()));
            s->SetProperty("SMTPAuth", smtpAuth ? 1 : 0);
            s->SetProperty("SMTPType", static_cast<int>(SmtpClient::Plain));
        });
    }
    // Creating gives an id, which is then looked up in the owner's list. The creation is subject
    // to the same rights as a form save, so call this while the actor is the owner or the
    // administrator and the form post is set.
    HObject* NewAccount() { return GetUserMailAccount(User(kOwner), CreateUserMailAccount(kOwner)); }
    // A secret is opened with the id of the user it belongs to, so the owner passed here must be
    // the one it was written for. A failed read is reported, but the test goes on with whatever
    // text is there.
    std::string Opened(HObject* account, const char* name, uint32_t owner = kOwner)
    {
        HBasicString<> plain;
        EXPECT_TRUE(ReadMailSecret(account, name, owner, plain));
        return plain.GetText();
    }
    // The ASSERT leaves this helper only, not the calling test, which continues after a failed
    // commit.
    void Commit() { ASSERT_TRUE(store.Commit(1)) << store.GetErrorText(); }
    // Drops whatever was not committed, as an aborted request does. Commit first what the test
    // still needs afterwards.
    void ReopenStore()
    {
        store.Close(nullptr);
        ASSERT_TRUE(store.Open((scratch / "main.odbx").c_str(), 3, nullptr, 0, nullptr)) << store.GetErrorText();
    }

    // The system is built on the store and the scratch path, so both must be declared before it.
    ScratchDirectory scratch;
    HSQLiteDatabase store;
    MailTestServer server;
    MailTestSystem system{store, scratch / "files"};
    MailScriptHost host;
};

struct Form : HProperties {
    Form(std::initializer_list<std::pair<const char*, const char*>> values) { AddArguments(*this, values); }
    // Takes values that are built at run time, which the list of C strings cannot hold. It returns
    // a reference, so after Form{...}.With(...) the result lives only to the end of that
    // statement: pass it straight to the call, do not keep it.
    Form& With(const char* name, const std::string& value)
    {
        AddArguments(*this, {{name, value.c_str()}});
        return *this;
    }
};

// The third argument of ModifyMailAccount is the no-check flag. It is false throughout this test,
// so what decides about a login is the form: no name means no login, and neither does a suspended
// account.
TEST_F(MailAccountSaveTest, AnAccountWithoutLoginNameIsStoredUnchecked)
{
    // The servers refuse every connection: only a save that checks nothing passes.
    const std::string dead = std::to_string(DeadServer());
    HObject* account = NewAccount();
    ModifyMailAccount(kOwner, account->GetID(), false,
                      Form{{"Mail", "a@example.jp"}, {"Password", kPassword}}.With("MailServerID", dead));
    EXPECT_EQ(account->GetProperty("Mail")->GetText(), std::string("a@example.jp"));
    // A save stamps the account with the test system's clock.
    EXPECT_EQ(account->GetProperty("Version")->GetInt(), system.now);

    // With a name the POP3 login is tried, and fails.
    EXPECT_EQ(Outcome([&] {
                  ModifyMailAccount(kOwner, account->GetID(), false,
                                    Form{{"Mail", "a@example.jp"}, {"Name", "alice"}}.With("MailServerID", dead));
              }),
              1102);
    // Suspended: no check at all.
    ModifyMailAccount(kOwner, account->GetID(), false,
                      Form{{"Mail", "a@example.jp"}, {"Name", "alice"}, {"Suspend", "1"}}.With("MailServerID", dead));
    EXPECT_TRUE(IsMailAccountSuspended(account));
}

TEST_F(MailAccountSaveTest, ARefusedFormWritesNothing)
{
    // Both servers are listed first and one is then removed, which gives an id that was once valid
    // but no longer leads to a server.
    const std::string dead = std::to_string(DeadServer());
    const std::string removed = std::to_string(DeadServer());
    InterfaceOf<HCollection>(GetMailServerList())->RemoveByID(std::stoul(removed));
    const std::string longName(101, 'n');
    const std::string longPassword(65, 'p');
    using Fields = std::vector<std::pair<std::string, std::string>>;
    // The limits are counted in bytes. Each length case is one over its limit, and the two spans
    // lie just below and just above the range; "Leave" is switched on with them so that the span
    // matters.
    const struct {
        const char* what;
        Fields fields;
        int code;
    } cases[] = {
        {"no server", {{"MailServerID", "0"}}, 501},
        {"removed server", {{"MailServerID", removed}}, 501},
        {"name over 100 bytes", {{"MailServerID", dead}, {"Name", longName}}, 10201},
        {"SMTP name over 100 bytes", {{"MailServerID", dead}, {"SMTPName", longName}}, 10201},
        {"password over 64 bytes", {{"MailServerID", dead}, {"Password", longPassword}}, 10201},
        {"SMTP password over 64 bytes", {{"MailServerID", dead}, {"SMTPPassword", longPassword}}, 10201},
        {"leave span 0", {{"MailServerID", dead}, {"Leave", "1"}, {"LeaveSpan", "0"}}, 10201},
        {"leave span 101", {{"MailServerID", dead}, {"Leave", "1"}, {"LeaveSpan", "101"}}, 10201},
    };
    HObject* account = NewAccount();
    const uint32_t id = account->GetID();
    // With a clean store, HasChanges in the loop speaks for the refused call alone.
    Commit();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Form args{{"Mail", "a@example.jp"}};
        for (const auto& [name, value] : c.fields)
            args.With(name.c_str(), value);
        // Checks are switched off here, so the codes come from the field checks and not from the
        // dead server.
        EXPECT_EQ(Outcome([&] { ModifyMailAccount(kOwner, id, true, args); }), c.code);
        EXPECT_FALSE(store.HasChanges());
        // The same form is then sent as a new account. The count shows that a refusal does not
        // leave an empty account behind in the list.
        const int32_t before = InterfaceOf<HCollection>(GetMailAccountList(User(kOwner)))->GetCount();
        EXPECT_EQ(Outcome([&] { AddMailAccount(kOwner, true, args); }), c.code);
        EXPECT_EQ(InterfaceOf<HCollection>(GetMailAccountList(User(kOwner)))->GetCount(), before);
        EXPECT_FALSE(store.HasChanges());
    }
    // 100 and 64 bytes are allowed.
    ModifyMailAccount(kOwner, id, true,
                      Form{{"Mail", "a@example.jp"}}
                          .With("MailServerID", dead)
                          .With("Name", std::string(100, 'n'))
                          .With("Password", std::string(64, 'p')));
    EXPECT_EQ(Opened(account, "_Password"), std::string(64, 'p'));

    // An account the user does not have: nothing, and no error.
    ModifyMailAccount(kOwner, 4242, true, Form{{"Mail", "x@example.jp"}}.With("MailServerID", dead));
}

TEST_F(MailAccountSaveTest, ThePlaceholderKeepsTheStoredPasswordAndOnlyTheSealedFormIsVisible)
{
    const std::string dead = std::to_string(DeadServer());
    HObject* account = NewAccount();
    // Puts the same password in both fields, so one call covers the POP3 and the SMTP secret. The
    // form's "Code" carries the placeholder that the page was given.
    const auto save = [&](const char* password, const char* code) {
        ModifyMailAccount(kOwner, account->GetID(), true,
                          Form{{"Mail", "a@example.jp"}, {"Name", "alice"}, {"Password", password},
                               {"SMTPPassword", password}, {"Code", code}}
                              .With("MailServerID", dead));
    };
    save(kPassword, "");
    HBasicString<> code;
    // Target 0 stands for the actor, here the owner. The code is what a form shows in place of the
    // stored password.
    ASSERT_EQ(GetMailPasswordCode(0, account->GetID(), code), 1);

    // A posted password equal to the posted code means "unchanged". The last row shows that the
    // pair is needed: with an empty code the placeholder is taken as a new password and stored
    // literally. The table points into the text of code, so code must not be refilled while the
    // cases run.
    const struct {
        const char* what;
        const char* password;
        const char* code;
        const char* stored;
    } cases[] = {
        {"the placeholder posted back", code.GetText(), code.GetText(), kPassword},
        {"a new password", "n3w", code.GetText(), "n3w"},
        {"the placeholder with an empty code", code.GetText(), "", code.GetText()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Restores the same stored password before each case; otherwise the second case's "n3w"
        // would carry over into the third.
        save(kPassword, "");
        save(c.password, c.code);
        EXPECT_EQ(Opened(account, "_Password"), c.stored);
        EXPECT_EQ(Opened(account, "_SMTPPassword"), c.stored);
    }

    // What a page's script reads of the properties: the sealed form only.
    save(kPassword, "");
    for (const char* name : {"_Password", "_SMTPPassword"}) {
        const std::string visible = account->GetProperty(name)->GetText();
        // rfind with position 0 can match only at the start, so a result of 0 means the text
        // begins with the prefix.
        EXPECT_EQ(visible.rfind("enc1:", 0), 0u) << visible;
        EXPECT_EQ(visible.find(kPassword), std::string::npos);
    }
}

TEST_F(MailAccountSaveTest, DefaultPortsAreTheOnesChecked)
{
    // The deny list names only the default ports, so a denied host shows
    // which port the check used.
    scratch.Write("mailserver.ini", "[Black]\nSubnet=127.0.0.0/8:110,127.0.0.0/8:25\n");
    // No port is set on this server. The denial 1124 comes only if the check filled in 110, since
    // the deny list names that port for POP3.
    const uint32_t pop3Default = Server([](HObject* s) { s->SetProperty("POP3", "127.0.0.1"); });
    HObject* account = NewAccount();
    EXPECT_EQ(Outcome([&] {
                  ModifyMailAccount(kOwner, account->GetID(), false,
                                    Form{{"Mail", "a@example.jp"}, {"Name", "alice"}}.With(
                                        "MailServerID", std::to_string(pop3Default)));
              }),
              1124);

    // The system's settings: SMTP port 0 is 25, refused even with noCheck,
    // and POP before SMTP checks the POP3 host.
    system.ActAs(kAdministrator);
    HObject* config = GetChildObject(GetGeneralSystem()->GetObject("Config"), "MailConfig", IFACE_TARGET, "Object");
    // For the system's settings the target is 0 and the fourth argument true; the last one is the
    // no-check flag. It skips logins but not the deny list: 1123 is the SMTP host's refusal, 1124
    // the POP3 host's.
    EXPECT_EQ(Outcome([&] { SetMailAccount(config, 0, Form{{"SMTP", "127.0.0.1"}}, true, true); }), 1123);
    EXPECT_EQ(Outcome([&] {
                  SetMailAccount(config, 0, Form{{"POPBeforeSMTP", "1"}, {"POP3", "127.0.0.1"}}, true, true);
              }),
              1124);
    // In cloud mode there is no POP before SMTP, so no POP3 check.
    server.cloud = true;
    SetMailAccount(config, 0, Form{{"POPBeforeSMTP", "1"}, {"POP3", "127.0.0.1"}, {"Mail", "qv@example.jp"}}, true,
                   true);
    EXPECT_EQ(config->GetProperty("POPBeforeSMTP")->GetInt(), 0);
    EXPECT_EQ(config->GetProperty("Mail")->GetText(), std::string("qv@example.jp"));
    // An empty address removes it; one over 100 bytes is refused.
    SetMailAccount(config, 0, Form{}, true, true);
    // A form without "Mail" counts as an empty address, so the one saved just above is removed.
    EXPECT_TRUE(config->GetProperty("Mail")->IsEmpty());
    EXPECT_EQ(Outcome([&] { SetMailAccount(config, 0, Form{}.With("Mail", std::string(101, 'm')), true, true); }),
              10201);
}

// "Suspend" spares a user's account the login, but not the system's settings. With POP before SMTP
// set and checks on, the closed port is tried and gives 1102.
TEST_F(MailAccountSaveTest, TheSystemSettingsAreCheckedEvenWhenSuspended)
{
    system.ActAs(kAdministrator);
    HObject* config = GetChildObject(GetGeneralSystem()->GetObject("Config"), "MailConfig", IFACE_TARGET, "Object");
    const std::string port = std::to_string(ClosedPort());
    EXPECT_EQ(Outcome([&] {
                  SetMailAccount(config, 0,
                                 Form{{"Suspend", "1"}, {"Name", "alice"}, {"POPBeforeSMTP", "1"}}
                                     .With("POP3", "127.0.0.1")
                                     .With("POP3Port", port),
                                 true, false);
              }),
              1102);
}

TEST_F(MailAccountSaveTest, AnOAuthAccountTakesItsAddressAsLoginName)
{
    const std::string google = std::to_string(AddGmailServer());
    HObject* account = NewAccount();
    // The form has no "Name". Checks are off because the account has no token yet to sign in with.
    ModifyMailAccount(kOwner, account->GetID(), true,
                      Form{{"Mail", "alice@example.com"}}.With("MailServerID", google));
    EXPECT_EQ(account->GetProperty("Name")->GetText(), std::string("alice@example.com"));

    // These values come from the server's preset and from the address. Building them needs no
    // sign-in: no refresh token has been stored at this point.
    MailSmtpSettings smtp;
    GetAccountSmtpSettings(account, kOwner, smtp);
    EXPECT_EQ(smtp.host, "smtp.gmail.com");
    EXPECT_EQ(smtp.port, 587);
    EXPECT_EQ(smtp.encryption, 2);
    EXPECT_EQ(smtp.auth.enabled, 1);
    EXPECT_EQ(smtp.auth.type, SmtpClient::XOAuth2);
    EXPECT_EQ(smtp.auth.user, "alice@example.com");
    EXPECT_EQ(smtp.auth.provider, "google");

    // Not signed in yet and not suspended: the sign-in needs the program's
    // OAuth settings, which nothing bound here.
    EXPECT_EQ(Outcome([&] {
                  ModifyMailAccount(kOwner, account->GetID(), false,
                                    Form{{"Mail", "alice@example.com"}, {"OAuthCode", "c"}}.With("MailServerID",
                                                                                                 google));
              }),
              101);
}

TEST_F(MailAccountSaveTest, SmtpSettingsOfAnOrdinaryAccount)
{
    // No SMTP port is set, which is why 25 is expected below. "SMTPAccount" makes the account's
    // separate SMTP login count.
    const uint32_t own = Server([](HObject* s) {
        s->SetProperty("SMTP", "smtp.example.jp");
        s->SetProperty("SMTPAuth", 1);
        s->SetProperty("SMTPType", static_cast<int>(SmtpClient::CramMd5));
        s->SetProperty("SMTPAccount", 1);
        s->SetProperty("SMTPEncryptionType", 2);
    });
    // The POP3 and SMTP credentials differ on purpose, so the settings reveal which pair was
    // taken.
    HObject* account = NewAccount();
    ModifyMailAccount(kOwner, account->GetID(), true,
                      Form{{"Mail", "a@example.jp"}, {"Name", "pop-user"}, {"Password", "pop-pass"},
                           {"SMTPName", "smtp-user"}, {"SMTPPassword", "smtp-pass"}}
                          .With("MailServerID", std::to_string(own)));
    // The sender is read from "From", not from "Mail", and is therefore set directly on the
    // account.
    account->SetProperty("From", "a@example.jp");
    MailSmtpSettings smtp;
    GetAccountSmtpSettings(account, kOwner, smtp);
    EXPECT_EQ(smtp.accountID, account->GetID());
    EXPECT_EQ(smtp.host, "smtp.example.jp");
    EXPECT_EQ(smtp.port, 25);
    EXPECT_EQ(smtp.encryption, 2);
    EXPECT_EQ(smtp.auth.type, SmtpClient::CramMd5);
    EXPECT_EQ(smtp.auth.user, "smtp-user");
    EXPECT_EQ(smtp.auth.password, "smtp-pass");
    EXPECT_EQ(smtp.sender, "a@example.jp");

    // An id that leads to no server gives 501.
    account->SetProperty("MailServerID", 4242u);
    EXPECT_EQ(Outcome([&] { GetAccountSmtpSettings(account, kOwner, smtp); }), 501);
    // The account still names the missing server, yet the code is 10103 and not 501: the right to
    // the account is checked before the server is looked up.
    system.ActAs(kSecondUser);
    EXPECT_EQ(Outcome([&] { GetAccountSmtpSettings(account, kOwner, smtp); }), 10103);
}

TEST_F(MailAccountSaveTest, AUserWhoMayNotChangeAccountsChangesOnlyLeaveAndSuspend)
{
    const std::string dead = std::to_string(DeadServer());
    HObject* account = NewAccount();
    // Saved before the restriction is set, so that there are values for the restricted save to
    // leave alone.
    ModifyMailAccount(kOwner, account->GetID(), true,
                      Form{{"Mail", "a@example.jp"}, {"Name", "alice"}}.With("MailServerID", dead));
    HObject* settings = GetMailConfigObject();
    settings->SetProperty("DenyModifyAccount", 1);

    // The target account comes from the form's "MailAccountID" and the user is the actor. Address
    // and name are dropped silently while the leave span and the suspension are taken.
    SetUserMailAccount(Form{{"Mail", "other@example.jp"}, {"Name", "bob"}, {"Leave", "1"}, {"LeaveSpan", "7"},
                            {"Suspend", "1"}}
                           .With("MailAccountID", std::to_string(account->GetID())));
    EXPECT_EQ(account->GetProperty("Mail")->GetText(), std::string("a@example.jp"));
    EXPECT_EQ(account->GetProperty("Name")->GetText(), std::string("alice"));
    EXPECT_EQ(account->GetProperty("LeaveSpan")->GetInt(), 7);
    EXPECT_TRUE(IsMailAccountSuspended(account));

    // "DenyMailLeave" keeps "Leave" as it is.
    settings->SetProperty("DenyMailLeave", 1);
    // The posted 9 is ignored and the 7 from the save before stays.
    SetUserMailAccount(Form{{"Leave", "1"}, {"LeaveSpan", "9"}, {"Suspend", "1"}}.With(
        "MailAccountID", std::to_string(account->GetID())));
    EXPECT_EQ(account->GetProperty("LeaveSpan")->GetInt(), 7);

    system.formPost = false;
    EXPECT_EQ(Outcome([&] { SetUserMailAccount(Form{}); }), 14011);
    // The form post is still missing here, but a guest gets 10102: the login is checked before the
    // post.
    system.ActAs(0);
    EXPECT_EQ(Outcome([&] { SetUserMailAccount(Form{}); }), 10102);
}

TEST_F(MailAccountSaveTest, AUsersOwnSaveOfAccountZeroMakesANewAccount)
{
    const std::string dead = std::to_string(DeadServer());
    // There is no login name in the form, so the closed ports are not contacted even though this
    // call has no flag to switch checks off.
    SetUserMailAccount(Form{{"Mail", "new@example.jp"}, {"MailAccountID", "0"}}.With("MailServerID", dead));
    HObject* account = GetCurrentDefaultMailAccount();
    EXPECT_EQ(account->GetProperty("Mail")->GetText(), std::string("new@example.jp"));
    // A refused form makes no account either.
    EXPECT_EQ(Outcome([&] { SetUserMailAccount(Form{{"Mail", "x@example.jp"}, {"MailAccountID", "0"}}); }), 501);
    EXPECT_EQ(InterfaceOf<HCollection>(GetMailAccountList(User(kOwner)))->GetCount(), 1);
}

// Dovecot and aiosmtpd (AUTH PLAIN for alice) on loopback.
class LiveAccountChecks : public MailAccountSaveTest {
protected:
    // Skips the test if either server cannot start; GTEST_SKIP returns from here and the test body
    // is not run. TearDown still runs, so the environment variable is removed in that case too.
    void SetUp() override
    {
        // OpenSSL reads its trusted certificates from the file named here. It has to be in place
        // before a connection is made, so that the test authority's certificates are accepted.
        setenv("SSL_CERT_FILE", authority.CertificatePath().c_str(), 1);
        // Alice's mailbox has to exist under the scratch home before Dovecot serves it.
        std::filesystem::create_directories(scratch / "home/alice/Maildir/new");
        if (!dovecot.Start(scratch, authority, "alice:{PLAIN}" + std::string(kPassword) + "\n"))
            GTEST_SKIP() << "Dovecot cannot start: " << dovecot.Failure();
        if (!receiver.Start(scratch, certificate))
            GTEST_SKIP() << "aiosmtpd cannot start: " << receiver.Failure();
        // The SMTP login is set up as a separate one, so each server can be given a wrong password
        // on its own.
        serverID = Server([&](HObject* s) {
            s->SetProperty("POP3", "localhost");
            s->SetProperty("POP3Port", static_cast<int>(dovecot.Port()));
            s->SetProperty("SMTP", "localhost");
            s->SetProperty("SMTPPort", static_cast<int>(receiver.Port()));
            s->SetProperty("SMTPAuth", 1);
            s->SetProperty("SMTPType", static_cast<int>(SmtpClient::Plain));
            s->SetProperty("SMTPAccount", 1);
        });
    }
    void TearDown() override { unsetenv("SSL_CERT_FILE"); }
    // The account form with these passwords.
    Form& Account(Form& form, const char* password, const char* smtpPassword)
    {
        AddArguments(form, {{"Mail", "alice@example.jp"}, {"Name", "alice"}, {"Password", password},
                            {"SMTPName", "alice"}, {"SMTPPassword", smtpPassword}});
        return form.With("MailServerID", std::to_string(serverID));
    }

    // The certificate's initializer calls authority, so authority must be declared first. Its
    // folder comes from the base class, which is already built by then.
    TestCertificateAuthority authority{scratch.Path(), "mail"};
    TestCertificate certificate = authority.Issue("mail", "localhost");
    DovecotServer dovecot;
    SmtpReceiver receiver;
    uint32_t serverID = 0;
};

TEST_F(LiveAccountChecks, TheSaveLogsInToBothServers)
{
    // Account fills a form through a reference and returns it, so the form must be a named
    // variable and not a temporary.
    Form first{};
    const uint32_t id = AddMailAccount(kOwner, false, Account(first, kPassword, kPassword));
    // Only Dovecot's own log proves that the login took place; a save that skipped the check would
    // succeed as well.
    EXPECT_NE(dovecot.Log().find("Login: user=<alice>"), std::string::npos) << dovecot.Log();
    EXPECT_EQ(Opened(GetMailAccount(id), "_Password"), kPassword);

    // A server that answers but rejects the login gives 11102, where the closed port gave 1102.
    // The second case passes POP3 with the right password, so 11112 comes from the SMTP session.
    const struct {
        const char* what;
        const char* password;
        const char* smtpPassword;
        int code;
    } cases[] = {
        {"wrong POP3 password", "wrong", kPassword, 11102},
        {"wrong SMTP password", kPassword, "wrong", 11112},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The reply is collected in the host's parameters. Emptying them keeps the first case's
        // text from satisfying the second.
        host.parameters.DeleteAll();
        Form form{};
        EXPECT_EQ(Outcome([&] { ModifyMailAccount(kOwner, id, false, Account(form, c.password, c.smtpPassword)); }),
                  c.code);
        // The error page gets the server's line, never what was sent.
        EXPECT_FALSE(host.ReplyString().empty());
        // Both cases use "wrong" as the bad password, so finding this word would mean that the
        // password was echoed.
        EXPECT_EQ(host.ReplyString().find("wrong"), std::string::npos) << host.ReplyString();
    }
}

// fixtures/oauth_server.py: the provider's token endpoint over TLS.
class OAuthTokenRotation : public MailAccountSaveTest {
protected:
    // Starts the endpoint, trades a sign-in code for a first refresh token and stores that token
    // sealed in a new account. The commit at the end is the state that ReopenStore returns to.
    void SetUp() override
    {
        setenv("SSL_CERT_FILE", authority.CertificatePath().c_str(), 1);
        const uint16_t port = FindFreePort();
        if (!provider.Start({"/usr/bin/python3", QV_TEST_SOURCE_DIR "/fixtures/oauth_server.py", std::to_string(port),
                             certificate.certificatePath, certificate.keyPath, scratch.Path()},
                            port, scratch / "oauth.log"))
            GTEST_SKIP() << "the fake provider cannot start: " << provider.Failure();
        config.tokenEndpoint = "https://localhost:" + std::to_string(port) + "/token";
        config.clientId = "qv-client.apps.example";
        // Contains characters that have a meaning in a form-encoded body, so the exchange works
        // only if the client escapes them.
        config.clientSecret = "s3cr&t=+ /x%";
        std::string access;
        ExchangeOAuthCode(http, config, "https://qv.example/cgi-bin/qv.cgi/oauth", "code-good", access, refresh);
        account = NewAccount();
        account->SetProperty("MailServerID", AddGmailServer());
        WriteMailSecret(account, "_OAuthRefreshToken", kOwner, refresh.c_str());
        Commit();
    }
    void TearDown() override
    {
        // The hooks are process-wide and one test replaces them; default hooks go back before the
        // next test.
        GetMailTokenStoreHooks() = HMailTokenStoreHooks();
        unsetenv("SSL_CERT_FILE");
    }

    // authority comes before certificate, which it issues.
    TestCertificateAuthority authority{scratch.Path(), "oauth"};
    TestCertificate certificate = authority.Issue("oauth", "localhost");
    ServerProcess provider;
    HHttpService http;
    HOAuthClientConfig config;
    std::string refresh;
    HObject* account = nullptr;
};

TEST_F(OAuthTokenRotation, ARotatedTokenIsKeptWithTheRequestsOwnCommit)
{
    // The token is passed in and out: the call sends it to the provider and puts the new one in
    // its place. Working on a copy keeps the original in refresh for the comparisons.
    std::string token = refresh, access;
    account->SetProperty("Unrelated", 1);  // other work of the request
    ASSERT_EQ(SaveOAuthRefreshToken(http, config, kOwner, account->GetID(), token, access), 1);
    EXPECT_FALSE(access.empty());
    EXPECT_NE(token, refresh);
    // The new token is already readable in the open store, although it is still uncommitted.
    EXPECT_EQ(Opened(account, "_OAuthRefreshToken"), token);
    // Nothing was committed: an aborted request loses both.
    const uint32_t accountID = account->GetID();
    // Closes the store without a commit, so account is no longer usable and is fetched again by
    // its id.
    ReopenStore();
    HObject* again = GetMailAccount(accountID);
    EXPECT_EQ(Opened(again, "_OAuthRefreshToken"), refresh);
    EXPECT_TRUE(again->GetProperty("Unrelated")->IsEmpty());

    // A refused token: 0 and nothing changed (the old one was rotated away).
    std::string old = refresh;
    // The provider used up this token in the first call and refuses it now. The refusal is a
    // return value of 0, not an exception.
    EXPECT_EQ(SaveOAuthRefreshToken(http, config, kOwner, again->GetID(), old, access), 0);
    EXPECT_EQ(old, refresh);
    EXPECT_FALSE(store.HasChanges());

    // An answer without a new refresh token keeps the stored one.
    std::string fixed = "static-refresh";
    // Success again, with an access token but no successor. Since nothing is written, the stored
    // token stays as it is.
    EXPECT_EQ(SaveOAuthRefreshToken(http, config, kOwner, again->GetID(), fixed, access), 1);
    EXPECT_EQ(fixed, "static-refresh");
    EXPECT_FALSE(store.HasChanges());

    system.ActAs(kSecondUser);
    EXPECT_EQ(Outcome([&] { SaveOAuthRefreshToken(http, config, kOwner, again->GetID(), token, access); }), 10103);
}

TEST_F(OAuthTokenRotation, WithEveryStoreClosedTheTokenGoesThroughAStoreOfItsOwn)
{
    // The hooks below capture nothing and reach the test through these statics. Statics outlive a
    // run, so they are assigned anew instead of being initialized.
    static HSQLiteDatabase* mainStore;
    static std::string mainPath;
    static int privateCommits;
    mainStore = &store;
    mainPath = scratch / "main.odbx";
    privateCommits = 0;
    // Tells the save that the request has no store open, which sends it down the inOwnStore path.
    GetMailTokenStoreHooks().storesClosed = [] { return true; };
    // Plays the private store: open, let the caller write, commit, close. It reports true only if
    // both the commit and the close succeed; a failed commit leaves the store open.
    GetMailTokenStoreHooks().inOwnStore = [](uint32_t, const std::function<void()>& set) {
        EXPECT_TRUE(mainStore->Open(mainPath.c_str(), 3, nullptr, 0, nullptr));
        set();
        ++privateCommits;
        return mainStore->Commit(1) && mainStore->Close(nullptr);
    };
    const uint32_t id = account->GetID();
    // The hook opens this same store object again, so it has to be closed first.
    store.Close(nullptr);
    std::string token = refresh, access;
    ASSERT_EQ(SaveOAuthRefreshToken(http, config, kOwner, id, token, access), 1);
    EXPECT_EQ(privateCommits, 1);
    // The test itself commits nothing after the call, so a token found here was committed by the
    // hook.
    ASSERT_TRUE(store.Open((scratch / "main.odbx").c_str(), 3, nullptr, 0, nullptr));
    EXPECT_EQ(Opened(GetMailAccount(id), "_OAuthRefreshToken"), token);

    // The private store cannot be had: 101, the caller's token unchanged.
    store.Close(nullptr);
    // This hook returns false without running the setter, so no token is written. The save must
    // turn that into 101 and leave the caller's string alone.
    GetMailTokenStoreHooks().inOwnStore = [](uint32_t, const std::function<void()>&) { return false; };
    std::string before = token;
    EXPECT_EQ(Outcome([&] { SaveOAuthRefreshToken(http, config, kOwner, id, token, access); }), 101);
    EXPECT_EQ(token, before);
    // The fixture's destructor closes the store, so the test hands it back open.
    ASSERT_TRUE(store.Open((scratch / "main.odbx").c_str(), 3, nullptr, 0, nullptr));
}

TEST_F(MailAccountSaveTest, TheOldSingleAccountMovesToTheList)
{
    // The folder for personal stores must exist before one is created in it; the path itself is
    // built by MakeDatabasePath from the user directory set here.
    std::filesystem::create_directories(scratch / "data/personal");
    SetUserDirectory((scratch.Path() + "/").c_str());
    // The owner in the old form, with a personal store holding the title,
    // signatures and UIDs; the second user has nothing.
    HObject* user = User(kOwner);
    user->SetProperty("Mail", "old@example.jp");
    // The old form is a single object directly under the user, while the address sits on the user
    // itself. The upgrade has to gather both into one account.
    HObject* old = store.CreateObject("Object");
    user->SetObject("MailAccount", old);
    old->SetProperty("MailServerID", 3u);
    old->SetProperty("Name", "olduser");
    old->SetProperty("_Password", "legacy-plain");  // an older store kept it plain
    old->SetProperty("Leave", 1);
    old->SetProperty("MailCheck", 1);
    old->SetProperty("MailCheckInterval", 30);
    {
        // The inner block ends the personal store's life before the upgrade, which needs the same
        // file.
        HBasicString<> path;
        ASSERT_TRUE(MakeDatabasePath(path, "personal", kOwner, nullptr));
        HSQLiteDatabase personal;
        ASSERT_TRUE(personal.Create(path.GetText(), 3, nullptr)) << personal.GetErrorText();
        HObject* mail = personal.CreateObject("Object");
        personal.GetRoot()->SetObject("Mail", mail);
        mail->SetProperty("Title", "旧アカウント");
        HObject* signatures = personal.CreateObject("List");
        mail->SetObject("Signatures", signatures);
        HObject* signature = personal.CreateObject("Object");
        signature->SetProperty("Name", "署名");
        signature->SetProperty("Data", "--\nalice");
        InterfaceOf<HCollection>(signatures)->AddTail(static_cast<HPersist*>(signature));
        // The old form has one UID list for the whole user. Two entries are stored so that a lost
        // or reordered one can be noticed.
        HObject* uids = personal.CreateObject("Items");
        mail->SetObject("UIDs", uids);
        for (const char* uid : {"uid-1", "uid-2"}) {
            HValue value;
            value.SetString(uid);
            InterfaceOf<HVector>(uids)->Add(value);
        }
        // The upgrade reads the file afresh, so the contents must be committed before the close.
        ASSERT_TRUE(personal.Commit(1));
        personal.Close(nullptr);
    }
    system.ActAs(0);  // the scheme upgrade runs without a session
    UpgradeSingleMailAccounts();
    SetUserDirectory(nullptr);

    system.ActAs(kOwner);
    // The upgrade worked on the open main store, so user is still valid here.
    HObject* account = GetDefaultMailAccount(user);
    // The user keeps the id of the account that the old form became.
    EXPECT_EQ(user->GetProperty("OldMailAccountID")->GetDWord(), account->GetID());
    EXPECT_EQ(account->GetProperty("Mail")->GetText(), std::string("old@example.jp"));
    EXPECT_EQ(account->GetProperty("Name")->GetText(), std::string("olduser"));
    EXPECT_EQ(account->GetProperty("Title")->GetText(), std::string("旧アカウント"));
    EXPECT_EQ(Opened(account, "_Password"), "legacy-plain");
    // The plain password was sealed on the way: it opens to the same text, but the property now
    // starts with the prefix.
    EXPECT_EQ(std::string(account->GetProperty("_Password")->GetText()).rfind("enc1:", 0), 0u);
    EXPECT_EQ(user->GetObject("MailAccount"), nullptr);
    // Signatures belong to the user and not to the account, and move from the personal store into
    // the main one.
    HCollection* signatures = InterfaceOf<HCollection>(GetUserSignatureList(user));
    ASSERT_EQ(signatures->GetCount(), 1);
    EXPECT_EQ(signatures->GetHead()->GetProperty("Data")->GetText(), std::string("--\nalice"));
    // A user with no old form gets nothing, but a personal store.
    EXPECT_EQ(FindDefaultMailAccount(User(kSecondUser)), nullptr);

    HBasicString<> path;
    // The upgrade's files are found only while the user directory is set, so it is set again for
    // reading them.
    SetUserDirectory((scratch.Path() + "/").c_str());
    MakeDatabasePath(path, "personal", kOwner, nullptr);
    HSQLiteDatabase personal;
    ASSERT_TRUE(personal.Open(path.GetText(), 1, nullptr, 0, nullptr));
    HObject* mail = personal.GetRoot()->GetObject("Mail");
    // The check interval stays in the personal store. Title, signatures and the flat UID list must
    // be gone from it, since they have a new place.
    EXPECT_EQ(mail->GetProperty("MailCheckInterval")->GetInt(), 30);
    EXPECT_TRUE(mail->GetProperty("Title")->IsEmpty());
    EXPECT_EQ(mail->GetObject("Signatures"), nullptr);
    EXPECT_EQ(mail->GetObject("UIDs"), nullptr);
    // The receive state is kept per account in a map, with the account's id as an integer key.
    HValue key;
    key.SetInt(static_cast<int32_t>(account->GetID()));
    HMap* receiveState = InterfaceOf<HMap>(mail->GetObject("MailAccounts"));
    ASSERT_NE(receiveState, nullptr);
    HObject* data = receiveState->Lookup(key);
    ASSERT_NE(data, nullptr);
    HVector* uids = InterfaceOf<HVector>(data->GetObject("UIDs"));
    ASSERT_NE(uids, nullptr);
    ASSERT_EQ(uids->GetCount(), 2);
    // Index 1 is the second UID, so the order survived the move.
    EXPECT_EQ(uids->GetAt(1)->GetText(), std::string("uid-2"));
    personal.Close(nullptr);
    // The second user had no personal store before; the upgrade has created the file although
    // there was no account to move.
    MakeDatabasePath(path, "personal", kSecondUser, nullptr);
    EXPECT_TRUE(std::filesystem::exists(path.GetText()));
    SetUserDirectory(nullptr);
}

}  // namespace
