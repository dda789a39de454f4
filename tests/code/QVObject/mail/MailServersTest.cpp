// The system's mail servers: the list and its changes, the OAuth presets and
// the connection checks against real servers on loopback (Dovecot for POP3,
// aiosmtpd for SMTP in plain and STARTTLS form), each through the deny list.
#include "QVObject/mail/MailServers.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "LoopbackServer.h"
#include "MailTestSupport.h"
#include "ServerProcess.h"
#include "TestCertificates.h"
#include "TXTools/process/HException.h"
#include "QVObject/mailclient/MailHostCheck.h"
#include "QVObject/mailclient/Pop3Client.h"
#include "QVObject/mailclient/SmtpClient.h"
#include "mailclient/DovecotServer.h"
#include "objects/model/HCollection.h"
#include "objects/model/HIterator.h"
#include "objects/model/HProperties.h"

using namespace mailtest;

namespace {

// The same text stands again in the Dovecot user line in ServePop3. Change both together, or the
// logins expected to succeed there fail.
const char* const kPassword = "s3cret-Pass";

// Request arguments of a server form.
struct Args : HProperties {
    // Values go in as text, as a posted form sends them, so numbers pass through std::to_string
    // first. The code that reads them does the conversion: "2525" goes in and the stored server
    // gives 2525 from GetInt.
    Args(std::initializer_list<std::pair<const char*, std::string>> values)
    {
        for (const auto& [name, value] : values)
            Add(name)->GetValue().SetString(value.c_str());
    }
};

// Gives the names in the order of the list's own iterator, without sorting. The preset test
// depends on that, because it checks positions as well as presence.
std::vector<std::string> ServerNames()
{
    std::vector<std::string> names;
    auto* list = InterfaceOf<HCollection>(GetMailServerList());
    // The loop has no step part because GetNext moves the iterator on. A null iterator ends it at
    // once and leaves the result empty.
    for (HIterator* it = list->GetIterator(); it && it->HasNext();)
        if (HObject* server = it->GetNext())
            names.emplace_back(server->GetProperty("Name")->GetString());
    return names;
}

class MailServersTest : public ::testing::Test {
protected:
    // The checks here are EXPECT because the ASSERT macros return from the function they stand in,
    // which a constructor does not allow. If the store cannot be created, the test body still runs
    // and fails further on.
    MailServersTest()
    {
        EXPECT_TRUE(store.Create((scratch / "main.odbx").c_str(), 3, nullptr)) << store.GetErrorText();
        system.ActAs(kAdministrator);
        // Deny writes its mailserver.ini into this same folder, so a test that never calls Deny
        // runs without a list.
        SetMailHostDenyListFolder((scratch.Path() + "/").c_str());
        // OpenSSL takes its default trust file from this variable. Naming the test authority there
        // lets the certificate issued for localhost be verified in the TLS checks.
        setenv("SSL_CERT_FILE", authority.CertificatePath().c_str(), 1);
    }
    // Back to the last commit, as after an aborted request.
    void ReopenStore()
    {
        // Closing without a commit drops what was changed since the last one. Callers look servers
        // up again by ID afterwards instead of keeping object pointers across this call. A failed
        // ASSERT ends only this helper, not the test that called it.
        store.Close(nullptr);
        ASSERT_TRUE(store.Open((scratch / "main.odbx").c_str(), 3, nullptr, 0, nullptr)) << store.GetErrorText();
    }
    // The environment variable and the deny list folder outlive the fixture, so they are reset for
    // the next test. The body runs before the members are destroyed, so the store is closed while
    // its scratch folder still exists.
    ~MailServersTest() override
    {
        unsetenv("SSL_CERT_FILE");
        SetMailHostDenyListFolder(nullptr);
        store.Close(nullptr);
    }
    void Deny(const std::string& subnets) { scratch.Write("mailserver.ini", "[Black]\nSubnet=" + subnets + "\n"); }
    std::string Reply() const { return host.ReplyString(); }

    // aiosmtpd in mode ("plain" or "starttls"), which takes PLAIN, LOGIN and
    // CRAM-MD5 for alice; false when it cannot start.
    bool ServeSmtp(const std::string& mode)
    {
        // One ServerProcess serves both modes in turn, so the server of the previous mode has to
        // end before the next one starts.
        smtp.Stop();
        // The port is kept in the member because the tests connect to it. It changes with each
        // start, so read it after ServeSmtp and not before.
        smtpPort = FindFreePort();
        const std::string spool = scratch / ("spool-" + mode);
        std::filesystem::create_directories(spool);
        // The port is passed twice, once to the script that listens on it and once to Start. The
        // certificate and key are handed over in plain mode too, so the argument positions stay
        // the same.
        return smtp.Start({"/usr/bin/python3", QV_TEST_SOURCE_DIR "/fixtures/smtp_server.py", std::to_string(smtpPort),
                           mode, certificate.certificatePath, certificate.keyPath, spool},
                          smtpPort, scratch / "smtp.log");
    }
    bool ServePop3()
    {
        std::filesystem::create_directories(scratch / "home/alice/Maildir/new");
        // The password is stored in clear because APOP hashes the server's greeting together with
        // the secret. Dovecot can check that digest only when it knows the secret itself, not a
        // hash of it.
        return dovecot.Start(scratch, authority, "alice:{PLAIN}s3cret-Pass\n");
    }

    // The order of the members matters. They are built from top to bottom, and system, authority
    // and certificate use scratch, store or authority in their initialisers. They are destroyed in
    // reverse, so the server processes go before the folder they were started with.
    ScratchDirectory scratch;
    HSQLiteDatabase store;
    MailTestServer server;
    MailTestSystem system{store, scratch / "files"};
    MailScriptHost host;
    TestCertificateAuthority authority{scratch.Path(), "mail"};
    // Issued for "localhost", which is why the TLS checks connect by that name and not by
    // 127.0.0.1.
    TestCertificate certificate = authority.Issue("mail", "localhost");
    ServerProcess smtp;
    uint16_t smtpPort = 0;
    DovecotServer dovecot;
};

TEST_F(MailServersTest, AddModifyDeleteAndUniqueNames)
{
    // SMTP and POP3 are set up in opposite ways to show what the switch does: SMTP has a type but
    // its switch is off, POP3 has both. The SMTP type 2 is therefore stored as 0, while the POP3
    // type 1 is kept.
    const uint32_t first = AddMailServer(Args({{"Name", "Main"},
                                               {"SMTPPort", "2525"},
                                               {"SMTPEncryption", "0"},
                                               {"SMTPEncryptionType", "2"},
                                               {"POP3Encryption", "1"},
                                               {"POP3EncryptionType", "1"},
                                               {"APOP", "1"}}));
    // An ID of 0 means that nothing was added. The preset functions answer the same way when their
    // server is already there.
    ASSERT_NE(first, 0u);
    HObject* stored = FindMailServer(first);
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->GetProperty("SMTPPort")->GetInt(), 2525);
    EXPECT_EQ(stored->GetProperty("SMTPEncryptionType")->GetInt(), 0);  // the switch is off
    EXPECT_EQ(stored->GetProperty("POP3EncryptionType")->GetInt(), 1);
    EXPECT_EQ(stored->GetProperty("APOP")->GetInt(), 1);
    // A save stamps the server with the test system's current time.
    EXPECT_EQ(stored->GetProperty("Version")->GetInt(), system.now);

    const uint32_t second = AddMailServer(Args({{"Name", "Branch"}}));
    // The commit has to come before the refused calls. Each of them reopens the store at the last
    // commit, and without this one the first refusal would take both servers away.
    ASSERT_TRUE(store.Commit(1)) << store.GetErrorText();
    EXPECT_EQ(ServerNames(), (std::vector<std::string>{"Main", "Branch"}));
    // A refused save aborts the request: the store goes back to the last
    // commit, as the server's error page does.
    const auto refused = [&](const std::function<void()>& call) {
        // The code is taken before the store is reopened. Outcome gives the thrown error code, or
        // 0 when the call returns normally.
        const int code = Outcome(call);
        ReopenStore();
        return code;
    };
    // A taken name is refused even though the (empty) hosts would pass;
    // keeping its own name is no conflict.
    EXPECT_EQ(refused([&] { ModifyMailServer(second, Args({{"Name", "Main"}})); }), 14701);
    EXPECT_EQ(refused([&] { AddMailServer(Args({{"Name", "Branch"}})); }), 14701);
    // The byte 0xFF occurs nowhere in valid UTF-8, so the name is refused for its encoding, with a
    // code other than that of a taken name.
    EXPECT_EQ(refused([&] { ModifyMailServer(first, Args({{"Name", "Bad\xff"}})); }), 10204);
    // 501 is the answer to an ID that no server has. The same code comes back from
    // SetMailServerSuspend.
    EXPECT_EQ(refused([&] { ModifyMailServer(4242, Args({{"Name", "X"}})); }), 501);
    EXPECT_EQ(ServerNames(), (std::vector<std::string>{"Main", "Branch"}));
    // Called through Outcome and not through refused, because reopening the store would throw away
    // the port change that the next line reads.
    EXPECT_EQ(Outcome([&] { ModifyMailServer(first, Args({{"Name", "Main"}, {"SMTPPort", "587"}})); }), 0);
    EXPECT_EQ(FindMailServer(first)->GetProperty("SMTPPort")->GetInt(), 587);

    DeleteMailServer(first);
    EXPECT_EQ(FindMailServer(first), nullptr);
    EXPECT_EQ(ServerNames(), (std::vector<std::string>{"Branch"}));
}

TEST_F(MailServersTest, PresetsStandFirstSwitchedOffAndOnce)
{
    // The ordinary server is added first on purpose. If presets were simply appended, it would
    // lead the list.
    AddMailServer(Args({{"Name", "Own"}}));
    const uint32_t gmail = AddGmailServer();
    const uint32_t exchange = AddExchangeOnlineServer();
    EXPECT_NE(gmail, 0u);
    EXPECT_NE(exchange, 0u);
    // A preset can be in the list once. Adding it again is no error but returns 0, and the list
    // checked below holds no second entry.
    EXPECT_EQ(AddGmailServer(), 0u);
    EXPECT_EQ(AddExchangeOnlineServer(), 0u);
    EXPECT_EQ(ServerNames(), (std::vector<std::string>{"Gmail", "Exchange Online", "Own"}));
    EXPECT_EQ(FindMailServer(gmail)->GetProperty("Suspend")->GetInt(), 1);
    EXPECT_EQ(FindMailServer(exchange)->GetProperty("Suspend")->GetInt(), 1);
    // Exchange Online is still suspended here, so a suspended server counts as present.
    EXPECT_TRUE(HasOAuthMailServer("MICROSOFT"));

    SetMailServerSuspend(gmail, false);
    EXPECT_EQ(FindMailServer(gmail)->GetProperty("Suspend")->GetInt(), 0);
    const uint32_t own = AddMailServer(Args({{"Name", "Other"}}));
    // Only the presets can be suspended. An ordinary server is refused with 10201, an unknown ID
    // with 501.
    EXPECT_EQ(Outcome([&] { SetMailServerSuspend(own, true); }), 10201);
    EXPECT_EQ(Outcome([&] { SetMailServerSuspend(4242, true); }), 501);

    HOAuthMailServer preset;
    GetOAuthMailServerPreset("GOOGLE", preset);
    EXPECT_EQ(preset.displayName, "Gmail");
    // 587 is the mail submission port, where a session starts in plain text and is then upgraded.
    // 995 is POP3 with TLS from the first byte. That is why the two encryption values of one
    // preset differ.
    EXPECT_EQ(preset.smtpPort, 587);
    EXPECT_EQ(preset.smtpEncryption, 2);
    EXPECT_EQ(preset.pop3Port, 995);
    EXPECT_EQ(preset.pop3Encryption, 1);
    // The provider name is matched without regard to case. The same structure is filled a second
    // time, so the call has to replace the values of the first provider.
    GetOAuthMailServerPreset("microsoft", preset);
    EXPECT_EQ(preset.displayName, "Exchange Online");
    EXPECT_EQ(Outcome([&] { GetOAuthMailServerPreset("yahoo", preset); }), 101);
}

TEST_F(MailServersTest, DeniedAndUnresolvableHosts)
{
    // A null host is a wrong call and gives 101. An empty one passes with 0, which lets a server
    // be saved without a host, as most tests here do.
    EXPECT_EQ(Outcome([] { CheckPop3Server(nullptr, 0, 0, false); }), 101);
    EXPECT_EQ(Outcome([] { CheckSmtpServer(nullptr, 0, 0, false); }), 101);
    EXPECT_EQ(Outcome([] { CheckPop3Server("", 0, 0, false); }), 0);
    EXPECT_EQ(Outcome([] { CheckSmtpServer("", 0, 0, false); }), 0);
    // Without a list an unresolvable name is reported as such.
    EXPECT_EQ(Outcome([] { CheckPop3Server("no-such-host.invalid", 0, 0, false); }), 1122);
    // The top-level domain .invalid is reserved and never resolves, so the result does not depend
    // on the network of the machine.
    EXPECT_EQ(Outcome([] { CheckSmtpServer("no-such-host.invalid", 0, 0, false); }), 1122);

    Deny("127.0.0.0/8:110, 127.0.0.0/8:25");
    // The port passed is 0 while the list entry names 110, so 0 was taken as the POP3 default port
    // before the list was searched.
    EXPECT_EQ(Outcome([] { CheckPop3Server("127.0.0.1", 0, 0, false); }), 1124);
    // The entry is an address range and the host a name, so the name is resolved before the
    // comparison. A denied SMTP host gives 1123, a denied POP3 host 1124.
    EXPECT_EQ(Outcome([] { CheckSmtpServer("localhost", 25, 0, false); }), 1123);
    // The same name gave 1122 without a list. Once a list exists, a host whose address cannot be
    // found counts as denied, since it cannot be compared with the ranges.
    EXPECT_EQ(Outcome([] { CheckPop3Server("no-such-host.invalid", 110, 0, false); }), 1124);
    // A denied host fails the save after the name was checked.
    EXPECT_EQ(Outcome([] { AddMailServer(Args({{"Name", "Denied"}, {"POP3", "127.0.0.1"}})); }), 1124);
}

TEST_F(MailServersTest, Pop3ChecksAgainstDovecot)
{
    if (!ServePop3())
        GTEST_SKIP() << "Dovecot cannot start: " << dovecot.Failure();
    EXPECT_EQ(Outcome([&] { CheckPop3Server("localhost", dovecot.Port(), Pop3Client::Plain, true); }), 0);
    EXPECT_EQ(Outcome([&] { CheckPop3Server("localhost", dovecot.Port(), Pop3Client::StartTls, false); }), 0);
    // TLS from the first byte needs its own listener, hence TlsPort. STARTTLS begins in plain text
    // and shares the ordinary port.
    EXPECT_EQ(Outcome([&] { CheckPop3Server("localhost", dovecot.TlsPort(), Pop3Client::ImplicitTls, false); }), 0);
    // Nothing listens on a port that was just found free, so the connection is refused. The server
    // check reports that as 1101.
    EXPECT_EQ(Outcome([&] { CheckPop3Server("localhost", FindFreePort(), Pop3Client::Plain, false); }), 1101);
    // The server passes the save.
    EXPECT_EQ(Outcome([&] {
                  AddMailServer(Args({{"Name", "Dovecot"}, {"POP3", "localhost"},
                                      {"POP3Port", std::to_string(dovecot.Port())}}));
              }),
              0);

    // What a login check of an account makes of Dovecot's answers.
    const struct {
        const char* password;
        int32_t method;
        // 0 stands for a login that must succeed. Another value is the mail error expected from
        // the client's error code.
        int expected;
    } cases[] = {
        {kPassword, Pop3Client::UserPass, 0},
        {kPassword, Pop3Client::Apop, 0},
        {"wrong", Pop3Client::UserPass, 11102},
        {"wrong", Pop3Client::Apop, 11102},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.password) + " method " + std::to_string(c.method));
        // A new client for each case, so that no connection or error code is left over from the
        // one before.
        HPop3Client client;
        ASSERT_TRUE(client.SetAccount("alice", c.password, "localhost", dovecot.Port(), Pop3Client::Plain));
        const bool ok = client.CheckLogin(c.method);
        EXPECT_EQ(ok, c.expected == 0);
        // The client's error is turned into a mail error only after a failed login, since
        // RaisePop3CheckError is there to throw.
        if (!ok) {
            EXPECT_EQ(Outcome([&] { RaisePop3CheckError(client.error); }), c.expected);
        }
    }
}

// Runs without the fixture, as the mapping needs neither a store nor a server. A refused login has
// its own code, 11102 for POP3 and 11112 for SMTP. The other client errors listed share 1102 and
// 1112.
TEST(MailServerChecks, ClientErrorsBecomeMailErrors)
{
    const struct {
        uint32_t pop3Error;
        int expected;
    } pop3[] = {
        {Pop3Client::UserRefused, 11102}, {Pop3Client::LoginRefused, 11102}, {Pop3Client::MissingArgument, 1102},
        {Pop3Client::NoConnection, 1102}, {Pop3Client::NoReply, 1102},
    };
    for (const auto& c : pop3)
        EXPECT_EQ(Outcome([&] { RaisePop3CheckError(c.pop3Error); }), c.expected) << c.pop3Error;
    const struct {
        int32_t smtpError;
        int expected;
    } smtp[] = {
        {SmtpClient::AuthRefused, 11112}, {SmtpClient::BadReply, 1112}, {SmtpClient::NotAvailable, 1112},
        {SmtpClient::MailboxUnavailable, 1112},
    };
    for (const auto& c : smtp)
        EXPECT_EQ(Outcome([&] { RaiseSmtpCheckError(c.smtpError); }), c.expected) << c.smtpError;
}

TEST_F(MailServersTest, SmtpChecksAgainstAiosmtpd)
{
    for (const char* mode : {"plain", "starttls"}) {
        // A skip leaves the whole test, so the closed-port checks after the loop do not run either
        // when aiosmtpd is missing.
        if (!ServeSmtp(mode))
            GTEST_SKIP() << "aiosmtpd cannot start: " << smtp.Failure();
        const int32_t encryption = std::string(mode) == "plain" ? SmtpClient::Unencrypted : SmtpClient::StartTls;
        SCOPED_TRACE(mode);
        EXPECT_EQ(Outcome([&] { CheckSmtpServer("localhost", smtpPort, encryption, false); }), 0);
        EXPECT_EQ(Outcome([&] { CheckSmtpServer("localhost", smtpPort, encryption, true); }), 0);

        const struct {
            int32_t type;
            const char* password;
            int expected;
        } cases[] = {
            {SmtpClient::NoAuth, "", 0},
            {SmtpClient::Login, kPassword, 0},
            {SmtpClient::Plain, kPassword, 0},
            {SmtpClient::CramMd5, kPassword, 0},
            {SmtpClient::Login, "wrong-Secret", 11112},
            {SmtpClient::Plain, "wrong-Secret", 11112},
            {SmtpClient::CramMd5, "wrong-Secret", 11112},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE("type " + std::to_string(c.type) + " " + c.password);
            // The reply of an earlier refused login would still be among the parameters and could
            // satisfy the search for "535" in a later case.
            host.parameters.DeleteAll();
            MailSmtpSettings settings;
            settings.host = "localhost";
            settings.port = smtpPort;
            settings.encryption = encryption;
            settings.auth.enabled = c.type != 0;
            settings.auth.type = c.type;
            settings.auth.user = "alice";
            settings.auth.password = c.password;
            EXPECT_EQ(Outcome([&] { CheckAccountSmtp(settings); }), c.expected);
            if (c.expected != 0) {
                // The server's line for the error page, never the secret.
                EXPECT_NE(Reply().find("535"), std::string::npos) << Reply();
                EXPECT_EQ(Reply().find("wrong-Secret"), std::string::npos);
            }
        }
    }
    // Both modes are done and this port has no listener. The result is 1111 whether the last
    // argument is false or true.
    const uint16_t closed = FindFreePort();
    EXPECT_EQ(Outcome([&] { CheckSmtpServer("localhost", closed, 0, false); }), 1111);
    EXPECT_EQ(Outcome([&] { CheckSmtpServer("localhost", closed, 0, true); }), 1111);
    // In cloud mode the POP-before-SMTP server gets a full session too.
    server.cloud = true;
    EXPECT_EQ(Outcome([&] { CheckSmtpServer("localhost", closed, 0, true); }), 1111);
}

TEST_F(MailServersTest, ReplyStringKeepsOnlyText)
{
    // A null text adds no parameter at all, not an empty one.
    SetMailErrorReplyString(nullptr);
    EXPECT_EQ(host.parameters.Find("ReplyString"), nullptr);
    SetMailErrorReplyString("-ERR [AUTH] Authentication failed.");
    EXPECT_EQ(Reply(), "-ERR [AUTH] Authentication failed.");
}

} // namespace
