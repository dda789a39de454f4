/*
 * Checks that a mail host is tested against a deny list of subnets and that the connection then
 * goes to the very address that was tested. The first tests write a list into a scratch folder,
 * resolve names through a replaceable resolver and compare verdicts, addresses and error codes.
 * The socket tests pass an address straight to the connection, directly and through a SOCKS proxy.
 * The last tests join both halves: the address returned by the check is handed to a POP3 or SMTP
 * client, which talks to a local server while the host name stays in use for TLS.
 */
#include "QVObject/mailclient/MailHostCheck.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <sys/socket.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "DovecotServer.h"
#include "LoopbackServer.h"
#include "QVObject/mailclient/Pop3Client.h"
#include "QVObject/mailclient/SmtpClient.h"
#include "ScratchDirectory.h"
#include "ServerProcess.h"
#include "SmtpReceiver.h"
#include "TXTools/process/HException.h"
#include "TXTools/net/MailSocket.h"
#include "TestCertificates.h"
#include "ThrownCode.h"
#include "platform/SocketCalls.h"

namespace {

// "mixed.test" has one address the lists below allow and one they may deny,
// in either order; every other name goes to the system's resolver.
bool TestResolver(const char* host, std::vector<in_addr>& addresses)
{
    // A null host becomes an empty name here because std::string must not be built from null. The
    // original pointer is still what the system lookup receives.
    const std::string name = host ? host : "";
    // Both orders are offered so that a check that looked at just the first or just the last
    // address would give a wrong verdict in one of them.
    const std::vector<const char*> dotted = name == "mixed.test"          ? std::vector<const char*>{"203.0.113.5", "10.0.0.7"}
                                            : name == "mixed-reversed.test" ? std::vector<const char*>{"10.0.0.7", "203.0.113.5"}
                                                                            : std::vector<const char*>{};
    if (dotted.empty())
        return ResolveAllIPv4(host, addresses);
    // The caller's vector may hold earlier results, and the loop below only appends.
    addresses.clear();
    for (const char* text : dotted) {
        in_addr address;
        inet_pton(AF_INET, text, &address);
        addresses.push_back(address);
    }
    return true;
}

// Gives each test its own list folder and resolver. Both are settings outside the fixture object,
// so they have to be set before the test body and withdrawn after it.
class MailHostCheck : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetMailHostDenyListFolder((scratch.Path() + "/").c_str());
        SetMailHostResolver(TestResolver);
    }
    void TearDown() override
    {
        // Runs before the scratch member is destroyed, so the check does not keep pointing at a
        // folder of a finished test.
        SetMailHostDenyListFolder(nullptr);
        SetMailHostResolver(nullptr);
    }
    // Replaces the whole list file. Tests call it repeatedly and expect the next check to follow
    // the new text, with no reload call in between.
    void WriteList(const std::string& subnets) { scratch.Write("mailserver.ini", "[Black]\nSubnet=" + subnets + "\n"); }

    ScratchDirectory scratch;
};

TEST_F(MailHostCheck, DenyListEntries)
{
    const struct {
        const char* subnets;
        const char* host;
        uint16_t port;
        bool allowed;
    } cases[] = {
        {"192.168.0.0/16", "192.168.5.7", 110, false},
        {"192.168.0.0/16", "192.168.5.7", 25, false},
        {"192.168.0.0/16", "192.169.0.1", 110, true},
        {"10.0.0.0/8:110", "10.1.2.3", 110, false},
        {"10.0.0.0/8:110", "10.1.2.3", 995, true},
        {"0.0.0.0/0", "8.8.8.8", 25, false},
        {"1.2.3.0/24:0", "1.2.3.9", 587, false},
        {"1.2.3.0/24:", "1.2.3.9", 587, false},
        {" 1.2.3.0/24:  ", "1.2.3.9", 587, false},
        {"1.2.3.4/32", "1.2.3.4", 25, false},
        {"1.2.3.4/32", "1.2.3.5", 25, true},
        {"1.2.3.5/31", "1.2.3.4", 25, false},  // host bits of the entry do not count
        // ignored entries
        {"1.2.3.4", "1.2.3.4", 25, true},
        {"1.2.3.4/", "1.2.3.4", 25, true},
        {"1.2.3.4/x", "1.2.3.4", 25, true},
        {"1.2.3.4/33", "1.2.3.4", 25, true},
        {"1.2.3.4:25/32", "1.2.3.4", 25, true},
        {"1.2.3.4/32:x", "1.2.3.4", 25, true},
        {"1.2.3.4/32:70000", "1.2.3.4", 4464, true},  // no wrap-around to port 4464
        {"1.2.3.4/99999999999999999999", "1.2.3.4", 25, true},
        {"host.example/8", "1.2.3.4", 25, true},
        // later entries still count after an ignored one
        {"1.2.3.4/x, 9.9.9.0/24 ,1.2.3.0/24", "1.2.3.200", 25, false},
        {"", "1.2.3.4", 25, true},
        // names resolve; a denied address anywhere denies the host
        {"127.0.0.0/8", "localhost", 110, false},
        {"10.0.0.0/8", "mixed.test", 110, false},
        {"10.0.0.0/8", "mixed-reversed.test", 110, false},
        {"10.0.0.0/8:25", "mixed.test", 110, true},
        {"192.168.0.0/16", "mixed.test", 110, true},
        // nothing to check against an IPv4 list is never allowed
        {"192.168.0.0/16", "::1", 110, false},
        {"192.168.0.0/16", "::ffff:192.168.0.1", 110, false},
        {"192.168.0.0/16", "no-such-host.invalid", 110, false},
    };
    for (const auto& entry : cases) {
        // The rows share one assertion, so the trace is what tells which list and host failed.
        SCOPED_TRACE(std::string(entry.subnets) + " / " + entry.host + ":" + std::to_string(entry.port));
        WriteList(entry.subnets);
        EXPECT_EQ(IsMailHostAllowed(entry.host, entry.port), entry.allowed);
    }
}

TEST_F(MailHostCheck, HandsBackTheCheckedAddress)
{
    WriteList("192.168.0.0/16");
    // The non-empty start value shows that the check overwrites the string rather than leaving it
    // alone.
    std::string address = "stale";
    EXPECT_TRUE(IsMailHostAllowed("mixed.test", 110, &address));
    // With neither address denied, the first one from the resolver is handed back, although the
    // name has two.
    EXPECT_EQ(address, "203.0.113.5");
    EXPECT_EQ(CheckMailServerHost("localhost", 110), "127.0.0.1");
    EXPECT_EQ(CheckMailServerHostAllowed("10.9.8.7", 25), "10.9.8.7");
    EXPECT_FALSE(IsMailHostAllowed("no-such-host.invalid", 110, &address));
    EXPECT_EQ(address, "");
}

// Separates three states that must not be confused: no list file, a list without usable entries,
// and a list that cannot be read.
TEST_F(MailHostCheck, ListFileStates)
{
    // no file: every host, even one that does not resolve
    EXPECT_TRUE(IsMailHostAllowed("10.0.0.1", 110));
    EXPECT_TRUE(IsMailHostAllowed("no-such-host.invalid", 110));
    EXPECT_EQ(CheckMailServerHost("localhost", 110), "127.0.0.1");
    // Without a list an unresolvable name gives an empty address and no exception. With a list
    // present the same call throws, as ErrorCodesOfTheTwoChecks shows.
    EXPECT_EQ(CheckMailServerHost("no-such-host.invalid", 110), "");

    // a file without the section or the key, or an empty section: every resolvable host
    for (const char* text : {"", "[Other]\nSubnet=0.0.0.0/0\n", "[Black]\n", "[Black]\nOther=0.0.0.0/0\n"}) {
        // One of the texts is empty, so the trace names the content that was in the file when an
        // expectation fails.
        SCOPED_TRACE(text);
        scratch.Write("mailserver.ini", text);
        EXPECT_TRUE(IsMailHostAllowed("10.0.0.1", 110));
        // Unlike the case with no file, the mere presence of the list makes resolving a condition,
        // even when it denies nothing.
        EXPECT_FALSE(IsMailHostAllowed("no-such-host.invalid", 110));
    }

    // a list that exists but cannot be read denies everything
    std::filesystem::remove(scratch / "mailserver.ini");
    // A directory under the list's name exists but cannot be read as a file. This holds for root
    // too, whereas removed permission bits would not stop root.
    std::filesystem::create_directory(scratch / "mailserver.ini");
    EXPECT_THROW(IsMailHostAllowed("10.0.0.1", 110), HFileException);
    EXPECT_THROW(CheckMailServerHost("10.0.0.1", 110), HFileException);
    EXPECT_THROW(CheckMailServerHostAllowed("10.0.0.1", 25), HFileException);
}

// The same kind of refusal has a different code in each function: 1124 from CheckMailServerHost
// and 1123 from CheckMailServerHostAllowed.
TEST_F(MailHostCheck, ErrorCodesOfTheTwoChecks)
{
    WriteList("10.0.0.0/8");
    EXPECT_EQ(ThrownCode<HMailException>([] { CheckMailServerHost("10.1.1.1", 110); }), 1124);
    EXPECT_EQ(ThrownCode<HMailException>([] { CheckMailServerHost("mixed.test", 110); }), 1124);
    EXPECT_EQ(ThrownCode<HMailException>([] { CheckMailServerHost("no-such-host.invalid", 110); }), 1124);
    // An empty host is refused here, while the other function accepts it below and returns an
    // empty address.
    EXPECT_EQ(ThrownCode<HMailException>([] { CheckMailServerHost("", 110); }), 1124);
    EXPECT_EQ(ThrownCode<HMailException>([] { CheckMailServerHostAllowed("10.1.1.1", 25); }), 1123);
    EXPECT_EQ(ThrownCode<HMailException>([] { CheckMailServerHostAllowed("mixed-reversed.test", 25); }), 1123);
    // The inner expectation checks the returned address and the outer one that nothing was thrown,
    // for which -1 stands.
    EXPECT_EQ(ThrownCode<HToolsException>([] { EXPECT_EQ(CheckMailServerHostAllowed("", 25), ""); }), -1);
    EXPECT_EQ(ThrownCode<HToolsException>([] { EXPECT_EQ(CheckMailServerHostAllowed(nullptr, 25), ""); }), -1);
}

TEST(MailSocketConnectAddress, GoesToTheAddressWithoutALookup)
{
    // The peer speaks first, as a POP3 server does, so the client can prove the connection by
    // reading alone.
    LoopbackServer peer([](int socket) { LoopbackServer::Write(socket, "+OK hello\r\n"); });
    HMailSocket connection;
    connection.SetTimeout(5000);
    // A null proxy with port 0 means a direct connection. The name cannot be resolved, so success
    // shows that the numeric address alone was used.
    ASSERT_TRUE(connection.ConnectAddress(nullptr, 0, "mail.does-not-resolve.invalid", "127.0.0.1", peer.Port()));
    EXPECT_STREQ(connection.host, "mail.does-not-resolve.invalid");  // the name TLS would verify
    EXPECT_GT(connection.Receive(0, false), 0u);
    EXPECT_STREQ(connection.receiveBuffer, "+OK hello\r\n");

    HMailSocket byName;
    // "localhost" would resolve if it were looked up, so this failure proves that the address
    // argument has to be numeric. A null address ends with the same error.
    EXPECT_FALSE(byName.ConnectAddress(nullptr, 0, "localhost", "localhost", peer.Port()));
    EXPECT_EQ(byName.error, MailSocket::HostUnknown);
    EXPECT_FALSE(byName.ConnectAddress(nullptr, 0, "localhost", nullptr, peer.Port()));
    EXPECT_EQ(byName.error, MailSocket::HostUnknown);
}

// Plays the server side of a SOCKS5 handshake and records the connect request, to show that the
// proxy receives the numeric address and is not asked to resolve the name.
TEST(MailSocketConnectAddress, SocksProxyIsGivenTheCheckedAddress)
{
    std::string request;
    LoopbackServer proxy([&request](int socket) {
        char bytes[300];
        // The greeting is three bytes: the version, the number of methods and one method.
        // MSG_WAITALL is needed because TCP may deliver them in pieces.
        if (::recv(socket, bytes, 3, MSG_WAITALL) != 3)
            return;
        // The length is given because the text contains a zero byte, at which a plain literal
        // would end. The reply picks version 5 without authentication.
        LoopbackServer::Write(socket, std::string("\x05\x00", 2));
        const long got = ::recv(socket, bytes, 10, MSG_WAITALL);  // the IPv4 form is 10 bytes
        // Stored before the final reply is sent. ConnectAddress waits for that reply, so the
        // string is complete when the test reads it.
        request.assign(bytes, got > 0 ? got : 0);
        LoopbackServer::Write(socket, std::string("\x05\x00\x00\x01\x7f\x00\x00\x01\x00\x6e", 10));
    });
    HMailSocket connection;
    connection.SetTimeout(5000);
    ASSERT_TRUE(connection.ConnectAddress("127.0.0.1", proxy.Port(), "pop.example.com", "203.0.113.5", 110));
    EXPECT_EQ(request, std::string("\x05\x01\x00\x01\xcb\x00\x71\x05\x00\x6e", 10));
    EXPECT_STREQ(connection.host, "pop.example.com");
}

// The clients reach the loopback servers at the checked address, and TLS
// still verifies the host name, not the address.
class CheckedAddressServers : public MailHostCheck {
protected:
    void SetUp() override
    {
        MailHostCheck::SetUp();
        // OpenSSL takes its default trusted certificates from this variable, so the clients accept
        // what the private authority issued.
        setenv("SSL_CERT_FILE", authority.CertificatePath().c_str(), 1);
    }
    void TearDown() override
    {
        unsetenv("SSL_CERT_FILE");
        MailHostCheck::TearDown();
    }
    // Built after the scratch member of the base class, whose path it needs.
    TestCertificateAuthority authority{scratch.Path(), "hosts"};
};

TEST_F(CheckedAddressServers, DovecotThroughTheCheckedAddress)
{
    // The message is in place before Start because Start also hands the files under home to the
    // user that Dovecot runs as.
    std::filesystem::create_directories(scratch / "home/alice/Maildir/new");
    scratch.Write("home/alice/Maildir/new/1.a.host", "Subject: one\r\n\r\nbody\r\n");
    DovecotServer server;
    // A machine without a working Dovecot skips the test and does not fail it.
    if (!server.Start(scratch, authority, "alice:{PLAIN}s3cret-Pass\n"))
        GTEST_SKIP() << "Dovecot cannot start: " << server.Failure();
    // The list exists but does not cover loopback, so the check really runs and returns an
    // address.
    WriteList("192.168.0.0/16");
    for (int32_t encryption : {Pop3Client::Plain, Pop3Client::StartTls, Pop3Client::ImplicitTls}) {
        SCOPED_TRACE(encryption);
        // StartTls begins on the plain port and upgrades there, so only ImplicitTls uses the
        // second port.
        const uint16_t port = encryption == Pop3Client::ImplicitTls ? server.TlsPort() : server.Port();
        HPop3Client client;
        ASSERT_TRUE(client.SetAccount("alice", "s3cret-Pass", "localhost", port, encryption));
        ASSERT_TRUE(client.SetCheckedAddress(CheckMailServerHost("localhost", port).c_str()));
        // Open returns the number of messages, which is the single one written above. A failed
        // login gives 0.
        EXPECT_EQ(client.Open(Pop3Client::UserPass, nullptr), 1u) << client.error;
        client.Quit();
    }
    // the certificate names localhost: another name at the same address fails TLS
    HPop3Client wrongName;
    // Account, port and address all match a working login. Only the name differs, so the TLS
    // failure must come from verifying it.
    ASSERT_TRUE(wrongName.SetAccount("alice", "s3cret-Pass", "mail.other.example", server.TlsPort(), Pop3Client::ImplicitTls));
    ASSERT_TRUE(wrongName.SetCheckedAddress("127.0.0.1"));
    EXPECT_EQ(wrongName.Open(Pop3Client::UserPass, nullptr), 0u);
    EXPECT_EQ(wrongName.error, uint32_t(MailSocket::TlsFailed));
    // a denied loopback never gets a connection
    WriteList("127.0.0.0/8:" + std::to_string(server.Port()));
    EXPECT_EQ(ThrownCode<HMailException>([&] { CheckMailServerHost("localhost", server.Port()); }), 1124);
    EXPECT_EQ(CheckMailServerHost("localhost", server.TlsPort()), "127.0.0.1");
}

TEST_F(CheckedAddressServers, AiosmtpdThroughTheCheckedAddress)
{
    SmtpReceiver receiver;
    const TestCertificate certificate = authority.Issue("smtp", "localhost");
    if (!receiver.Start(scratch, certificate))
        GTEST_SKIP() << "aiosmtpd cannot start: " << receiver.Failure();
    WriteList("10.0.0.0/8");
    HSmtpClient client;
    ASSERT_TRUE(client.SetServer("localhost", receiver.Port(), SmtpClient::Unencrypted));
    // The address string is a temporary that lives until the end of this statement, long enough
    // for the call that receives its pointer.
    ASSERT_TRUE(client.SetCheckedAddress(CheckMailServerHostAllowed("localhost", receiver.Port()).c_str()));
    client.SetHeloName("client.example");
    client.timeoutMs = 20000;
    ASSERT_TRUE(client.SetFrom("sender@example.com"));
    ASSERT_TRUE(client.AddTo("ann@example.com"));
    ASSERT_TRUE(client.SetSubject("checked"));
    ASSERT_TRUE(client.SetBody("Hello\r\n", "text/plain", nullptr));
    ASSERT_TRUE(client.Send(nullptr, nullptr)) << client.error;
    EXPECT_EQ(receiver.StoredMessages(), 1);

    // a new server forgets the old checked address
    ASSERT_TRUE(client.SetServer("localhost", receiver.Port(), SmtpClient::Unencrypted));
    EXPECT_EQ(client.checkedAddress, nullptr);
}

}  // namespace
