/*
 * Runs the mail socket against real peers on the loopback interface: scripted servers, a SOCKS5
 * proxy and a TLS server. A typical test sets a time-out, connects directly or through the proxy,
 * exchanges bytes and then checks the receive buffer and the error field. Receive takes the offset
 * at which to store new data and returns the total number of bytes then held, or 0 on failure or
 * close, so passing the previous total back appends. Scripts that wait for "never" keep the peer
 * open, because no client sends that text. Tests that depend on an external program skip when its
 * server cannot start.
 */
#include "TXTools/net/MailSocket.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "LoopbackServer.h"
#include "ScratchDirectory.h"
#include "ServerProcess.h"
#include "TestCertificates.h"

namespace {

// Takes the length from the received count instead of the terminator, because a SOCKS5 reply at
// the front of the buffer contains zero bytes.
std::string Buffer(const MailSocket& connection)
{
    return std::string(connection.receiveBuffer, connection.received);
}

TEST(MailSocket, DottedAddressesAreNotHostNames)
{
    // Only a full four-part address counts as an address here; "1.2.3" and the empty text are
    // treated as host names.
    const struct {
        const char* text;
        bool hostName;
    } cases[] = {{"127.0.0.1", false}, {"localhost", true}, {"mail.example.com", true}, {"1.2.3", true}, {"", true}};
    for (const auto& c : cases)
        EXPECT_EQ(IsHostName(c.text), c.hostName) << c.text;
}

TEST(MailSocket, TimeoutSplitsIntoSecondsAndMicroseconds)
{
    HMailSocket connection;
    connection.SetTimeout(300000);
    EXPECT_EQ(connection.timeoutSeconds, 300u);
    EXPECT_EQ(connection.timeoutMicroseconds, 0u);
    // 1500 ms splits into 1 whole second and a remainder of 500 ms, stored as 500000 microseconds.
    connection.SetTimeout(1500);
    EXPECT_EQ(connection.timeoutSeconds, 1u);
    EXPECT_EQ(connection.timeoutMicroseconds, 500000u);
}

TEST(MailSocket, UnknownHostAndRefusedPort)
{
    HMailSocket connection;
    connection.SetTimeout(2000);
    EXPECT_FALSE(connection.ConnectDirect(nullptr, 25));
    EXPECT_EQ(connection.error, MailSocket::HostUnknown);
    // The .invalid domain is reserved and does not resolve, so the failure comes from the name
    // lookup and not from a connection attempt.
    EXPECT_FALSE(connection.ConnectDirect("no-such-host.invalid", 25));
    EXPECT_EQ(connection.error, MailSocket::HostUnknown);
    // An address needs no lookup, so this failure is the refused connection itself and is reported
    // as SocketFailed.
    EXPECT_FALSE(connection.ConnectDirect("127.0.0.1", FindFreePort()));
    EXPECT_EQ(connection.error, MailSocket::SocketFailed);
    EXPECT_FALSE(connection.IsConnected());
    // After a failed connect there is no socket left, and Receive has to say so instead of
    // waiting.
    EXPECT_EQ(connection.Receive(0, false), 0u);
    EXPECT_EQ(connection.error, MailSocket::NoSocket);
}

// A peer that accepts and says nothing must end in the time-out's failure, not a hang.
TEST(MailSocket, SilentPeerEndsInTheDeadline)
{
    LoopbackServer server([](int peer) { LoopbackServer::ReadUntil(peer, "never"); });
    HMailSocket connection;
    connection.SetTimeout(400);
    ASSERT_TRUE(connection.ConnectDirect("127.0.0.1", server.Port()));
    // The clock starts after the connect, so only the wait in Receive is measured. The limit of 5
    // seconds leaves a slow machine ample room over the 400 ms time-out.
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(connection.Receive(0, false), 0u);
    EXPECT_EQ(connection.error, MailSocket::SocketFailed);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
    connection.Close();
}

TEST(MailSocket, PeerClosingMidReplyGivesWhatCameThenFails)
{
    LoopbackServer server([](int peer) { LoopbackServer::Write(peer, "+OK part"); });
    HMailSocket connection;
    connection.SetTimeout(5000);
    ASSERT_TRUE(connection.ConnectDirect("127.0.0.1", server.Port()));
    // "+OK part" is 8 bytes. If they arrive on their own, the first call returns 8 and the second,
    // appending at 8, meets the close. If the close is noticed at once, the first call already
    // returns 0.
    uint32_t total = connection.Receive(0, false);
    // the bytes may arrive before or together with the close
    if (total == 8)
        total = connection.Receive(8, false);
    EXPECT_EQ(total, 0u);
    EXPECT_EQ(connection.error, MailSocket::SocketFailed);
}

TEST(MailSocket, ReceiveAppendsBehindTheStartAndTerminates)
{
    // The peer holds back "second" until it has read "go", so the two texts cannot arrive in one
    // read and the append at offset 6 is really exercised.
    LoopbackServer server([](int peer) {
        LoopbackServer::Write(peer, "first ");
        LoopbackServer::ReadUntil(peer, "go\r\n");
        LoopbackServer::Write(peer, "second");
        LoopbackServer::ReadUntil(peer, "never");
    });
    HMailSocket connection;
    connection.SetTimeout(5000);
    ASSERT_TRUE(connection.ConnectDirect("127.0.0.1", server.Port()));
    ASSERT_EQ(connection.Receive(0, false), 6u);
    ASSERT_TRUE(connection.SendRaw("go\r\n", 4, false));
    ASSERT_EQ(connection.Receive(6, false), 12u);
    EXPECT_STREQ(connection.receiveBuffer, "first second");
    // "second" occupies bytes 6 to 11. A search limited to 12 bytes sees all of it; one limited to
    // 11 lacks the last letter and must not match.
    EXPECT_NE(connection.FindInReceiveBuffer("second", 12, 0), nullptr);
    EXPECT_EQ(connection.FindInReceiveBuffer("second", 11, 0), nullptr);
    connection.Close();
}

TEST(MailSocket, TranscriptMarksDirectionsAndNotes)
{
    ScratchDirectory scratch;
    LoopbackServer server([](int peer) {
        LoopbackServer::Write(peer, "+OK ready\r\n");
        LoopbackServer::ReadUntil(peer, "\r\n");
    });
    // The folders logs and pop do not exist yet, so OpenTranscript has to make them on the way.
    const std::string path = scratch / "logs/pop/transcript.txt";
    {
        // The inner scope destroys the connection before the transcript is read. There is no call
        // to Close, so the closing line expected below has to be written by the end of this scope.
        HMailSocket connection;
        connection.SetTimeout(5000);
        ASSERT_TRUE(connection.OpenTranscript(path.c_str()));
        ASSERT_TRUE(connection.ConnectDirect("127.0.0.1", server.Port()));
        // The last argument is true here and for SendCommand, and both texts are then expected in
        // the transcript.
        ASSERT_GT(connection.Receive(0, true), 0u);
        ASSERT_TRUE(connection.SendCommand("QUIT\r\n", 6, true));
        // With -1 as the length, the terminated text is logged whole. The masked form is what the
        // caller supplies, so keeping a password out of the transcript is up to the caller.
        connection.Log(MailSocket::Sent, "PASS ****\r\n", -1);
    }
    const std::string transcript = ScratchDirectory::Read(path);
    // Searching backwards from position 0 can match only at the start, so this checks that the
    // transcript begins with a separator.
    EXPECT_EQ(transcript.rfind("---", 0), 0u) << transcript;
    for (const char* expected : {"Connection established(127.0.0.1:", "\r\n+OK ready\r\n\r\n", "\r\nQUIT\r\n\r\n",
                                 "\r\nPASS ****\r\n", "Connection Closed.\r\n", "<--", "-->"})
        EXPECT_NE(transcript.find(expected), std::string::npos) << expected << "\n" << transcript;
}

TEST(MailSocket, OutputBufferIsSentInOnePiece)
{
    // The peer reads up to the final dot line and sends everything back, which lets the test
    // compare the bytes that went over the wire.
    LoopbackServer server([](int peer) { LoopbackServer::Write(peer, LoopbackServer::ReadUntil(peer, ".\r\n")); });
    // This connection was set up without an output buffer, so flushing must fail with its own
    // error and not with a socket error.
    HMailSocket plain;
    EXPECT_FALSE(plain.FlushOutput(false));
    EXPECT_EQ(plain.error, MailSocket::NoOutputBuffer);
    MailSocket connection;
    // A connection started with InitWithOutputBuffer is ended with DestroyWithOutputBuffer, which
    // is called explicitly at the end of the test.
    ASSERT_TRUE(connection.InitWithOutputBuffer());
    connection.SetTimeout(5000);
    ASSERT_TRUE(connection.ConnectDirect("127.0.0.1", server.Port()));
    ASSERT_TRUE(connection.AppendOutput("Subject: x\r\n", 0));
    ASSERT_TRUE(connection.AppendOutput("\r\nbody\r\n.\r\n", 0));
    ASSERT_TRUE(connection.FlushOutput(false));
    // A successful flush empties the buffer, so the next message does not start with the old one.
    EXPECT_EQ(connection.output->length, 0u);
    uint32_t total = 0;
    while (total < 22 && (total = connection.Receive(total, false)) != 0) {
    }
    EXPECT_EQ(Buffer(connection), "Subject: x\r\n\r\nbody\r\n.\r\n");
    connection.DestroyWithOutputBuffer();
}

// microsocks is the SOCKS5 proxy; the target greets as soon as it accepts.
TEST(MailSocket, ConnectsThroughSocks5Proxy)
{
    ScratchDirectory scratch;
    // The port is chosen first because it goes both to the proxy's command line and to the call
    // that waits for the server.
    const uint16_t proxyPort = FindFreePort();
    ServerProcess proxy;
    if (!proxy.Start({FindProgram("microsocks"), "-i", "127.0.0.1", "-p", std::to_string(proxyPort)}, proxyPort,
                     scratch / "microsocks.log"))
        GTEST_SKIP() << "SOCKS5 proxy cannot start: " << proxy.Failure();
    // Covers both forms of target, a literal address and a name, since SOCKS5 requests encode them
    // differently.
    for (const char* target : {"127.0.0.1", "localhost"}) {
        LoopbackServer server([](int peer) {
            LoopbackServer::Write(peer, "220 greeting\r\n");
            LoopbackServer::ReadUntil(peer, "never");
        });
        HMailSocket connection;
        connection.SetTimeout(5000);
        ASSERT_TRUE(connection.Connect("127.0.0.1", proxyPort, target, server.Port())) << target;
        EXPECT_STREQ(connection.host, target);
        std::string greeting;
        // A non-zero offset means that the greeting is already in the buffer behind the proxy's
        // reply. Calling Receive then would wait for data that has already come, so it is read
        // from the network only when the offset is 0.
        if (connection.greetingOffset)  // the greeting came with the proxy's reply
            greeting = Buffer(connection).substr(connection.greetingOffset);
        else if (connection.Receive(0, false))
            greeting = Buffer(connection);
        EXPECT_EQ(greeting, "220 greeting\r\n") << target;
        connection.Close();
    }
}

TEST(MailSocket, ProxyRefusingEveryMethodFailsTheExchange)
{
    LoopbackServer proxy([](int peer) {
        // The client offers version 5 with one method, 0 for no authentication. The explicit
        // length 3 keeps the trailing zero byte, which a plain C string would lose.
        LoopbackServer::ReadUntil(peer, std::string("\5\1\0", 3));
        // 0xFF in the method byte is the SOCKS5 answer for "no acceptable method", so the client
        // must stop before it sends a request.
        LoopbackServer::Write(peer, "\5\xff");
        LoopbackServer::ReadUntil(peer, "never");
    });
    HMailSocket connection;
    connection.SetTimeout(5000);
    EXPECT_FALSE(connection.Connect("127.0.0.1", proxy.Port(), "mail.example.com", 25));
    EXPECT_EQ(connection.error, MailSocket::SocksFailed);
    connection.Close();
}

// A SOCKS5 proxy that accepts no authentication and answers a request for
// port 25 with the pieces, written one by one.
void PlayProxy(int peer, const std::vector<std::string>& pieces)
{
    LoopbackServer::ReadUntil(peer, std::string("\5\1\0", 3));
    LoopbackServer::Write(peer, std::string("\5\0", 2));
    // Octal 31 is 25, so these two bytes are the port in network byte order. Callers must connect
    // to port 25, or the script waits here without replying.
    LoopbackServer::ReadUntil(peer, std::string("\0\31", 2));  // port 25 ends the request
    for (const std::string& piece : pieces) {
        LoopbackServer::Write(peer, piece);
        // The pause makes it likely that the client reads the pieces separately, so it has to cope
        // with a reply that is still incomplete.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    LoopbackServer::ReadUntil(peer, "never");
}

// The reply's length is its own address type's (RFC 1928 section 6), not the
// request's: proxies answer a name with the address they bound.
TEST(MailSocket, GreetingThatComesWithTheProxyReplyIsKept)
{
    const std::string v4("\5\0\0\1\177\0\0\1\0\31", 10);
    // The IPv6 form has 4 header bytes, 16 address bytes and 2 port bytes, 22 in all.
    const std::string v6 = std::string("\5\0\0\4", 4) + std::string(15, '\0') + "\1" + std::string("\0\31", 2);
    // The name form has a length byte, octal 20 or 16, in front of the 16 characters: 4 + 1 + 16 +
    // 2 = 23.
    const std::string name = std::string("\5\0\0\3\20", 5) + "mail.example.com" + std::string("\0\31", 2);
    // The last two cases cut the reply at awkward places: after 3 bytes, before the address type
    // is known, and after the name's length byte and again 4 characters into the name. The
    // greeting rides on the final piece each time.
    const struct {
        const char* target;
        std::vector<std::string> pieces;  // written one by one
        uint32_t offset;
    } cases[] = {
        {"10.1.2.3", {v4 + "+OK hi\r\n"}, 10},
        {"mail.example.com", {v4 + "+OK hi\r\n"}, 10},
        {"mail.example.com", {name + "+OK hi\r\n"}, 23},
        {"mail.example.com", {v6 + "+OK hi\r\n"}, 22},
        {"mail.example.com", {v4.substr(0, 3), v4.substr(3) + "+OK hi\r\n"}, 10},
        {"mail.example.com", {name.substr(0, 5), name.substr(5, 4), name.substr(9) + "+OK hi\r\n"}, 23},
    };
    for (const auto& c : cases) {
        LoopbackServer proxy([&c](int peer) { PlayProxy(peer, c.pieces); });
        HMailSocket connection;
        connection.SetTimeout(5000);
        ASSERT_TRUE(connection.Connect("127.0.0.1", proxy.Port(), c.target, 25)) << c.offset;
        EXPECT_EQ(connection.greetingOffset, c.offset);
        // The offset must point just past the reply: one byte too few would leave part of the port
        // in front of the greeting, one too many would cut its "+".
        EXPECT_EQ(Buffer(connection).substr(connection.greetingOffset), "+OK hi\r\n") << c.offset;
        connection.Close();
    }
}

TEST(MailSocket, ProxyReplyOfAnUnknownAddressTypeOrARefusalFails)
{
    // The first reply reports success but has address type 7, which the protocol does not define,
    // so its length cannot be worked out. The second has a known type but reply code 5, connection
    // refused. Both must end as SocksFailed.
    for (const std::string& reply : {std::string("\5\0\0\7\0\0\0\0\0\0", 10), std::string("\5\5\0\1\0\0\0\0\0\0", 10)}) {
        LoopbackServer proxy([&reply](int peer) { PlayProxy(peer, {reply}); });
        HMailSocket connection;
        connection.SetTimeout(5000);
        EXPECT_FALSE(connection.Connect("127.0.0.1", proxy.Port(), "mail.example.com", 25));
        EXPECT_EQ(connection.error, MailSocket::SocksFailed);
        connection.Close();
    }
}

// TLS against Python's ssl server, trusting only a private test CA.
class MailSocketTls : public ::testing::Test {
protected:
    void SetUp() override
    {
        // OpenSSL takes its default trusted certificates from the file named in this variable, so
        // it has to be set before the handshake.
        setenv("SSL_CERT_FILE", authority.CertificatePath().c_str(), 1);
    }
    // The environment is shared by the whole process, so the variable is removed before other
    // tests run.
    void TearDown() override { unsetenv("SSL_CERT_FILE"); }

    // Starts a server with the certificate; false (and a skip) when Python cannot serve.
    bool Serve(const TestCertificate& certificate)
    {
        // Each start takes a new port and stores it for Handshake, so Serve must come first, and a
        // restarted server does not depend on the old port being free.
        port = FindFreePort();
        return server.Start({FindProgram("python3"), QV_TEST_SOURCE_DIR "/fixtures/tls_greeter.py",
                             certificate.certificatePath, certificate.keyPath, std::to_string(port)},
                            port, scratch / "tls.log");
    }

    // StartTls is tried only after a successful connect, so false can mean either step failed. The
    // host name is the one the certificate is checked against.
    bool Handshake(const char* host)
    {
        connection.SetTimeout(5000);
        return connection.ConnectDirect(host, port) && connection.StartTls(nullptr);
    }

    ScratchDirectory scratch;
    // Must stay below scratch, because members are initialized in order of declaration and this
    // one uses the scratch path.
    TestCertificateAuthority authority{scratch.Path(), "trusted"};
    ServerProcess server;
    uint16_t port = 0;
    HMailSocket connection;
};

TEST_F(MailSocketTls, TrustedCertificateForTheHostSpeaks)
{
    if (!Serve(authority.Issue("good", "localhost")))
        GTEST_SKIP() << server.Failure();
    ASSERT_TRUE(Handshake("localhost"));
    EXPECT_EQ(connection.tlsActive, 1);
    ASSERT_GT(connection.Receive(0, false), 0u);
    EXPECT_STREQ(connection.receiveBuffer, "hello\r\n");
    ASSERT_TRUE(connection.SendCommand("echo\r\n", 6, false));
    ASSERT_GT(connection.Receive(0, false), 0u);
    EXPECT_STREQ(connection.receiveBuffer, "echo\r\n");
    char* protocol = nullptr;
    // The name is handed over as allocated memory that the caller releases with free, as done
    // below.
    ASSERT_TRUE(connection.GetTlsProtocolName(protocol));
    EXPECT_STREQ(protocol, "TLSv1_3");
    std::free(protocol);
    // the server closes cleanly after the echo
    EXPECT_EQ(connection.Receive(0, false), 0u);
    EXPECT_TRUE(connection.Close());
}

TEST_F(MailSocketTls, AddressLiteralIsCheckedAgainstTheCertificate)
{
    if (!Serve(authority.Issue("address", "127.0.0.1")))
        GTEST_SKIP() << server.Failure();
    // The certificate is issued for the address itself, so the check has to work without a host
    // name.
    EXPECT_TRUE(Handshake("127.0.0.1"));
}

// The host name goes out as SNI (a server with several names picks its
// certificate by it); an address literal does not (RFC 6066 section 3).
TEST_F(MailSocketTls, SendsTheHostNameAsServerName)
{
    const struct {
        const char* host;
        const char* named;
    } cases[] = {{"localhost", "localhost\r\n"}, {"127.0.0.1", "none\r\n"}};
    for (const auto& c : cases) {
        // The fixture's server and connection are reused by each case, so both are shut down
        // before the next certificate is served.
        server.Stop();
        connection.Close();
        if (!Serve(authority.Issue(std::string("named-") + c.host, c.host)))
            GTEST_SKIP() << server.Failure();
        ASSERT_TRUE(Handshake(c.host)) << c.host;
        // Takes the server's opening line out of the way first, so the next Receive holds only the
        // answer to the sni command.
        ASSERT_GT(connection.Receive(0, false), 0u);
        ASSERT_TRUE(connection.SendCommand("sni\r\n", 5, false));
        ASSERT_GT(connection.Receive(0, false), 0u);
        EXPECT_STREQ(connection.receiveBuffer, c.named) << c.host;
    }
}

TEST_F(MailSocketTls, RefusesOtherHostExpiredAndUnknownAuthority)
{
    TestCertificateAuthority stranger(scratch.Path(), "stranger");
    // Each certificate is wrong in one respect only. The stranger's, for instance, names the right
    // host and is refused purely because its authority is not in the trusted file.
    const struct {
        const char* name;
        TestCertificate certificate;
    } cases[] = {
        {"other host name", authority.Issue("other", "mail.example.com")},
        {"expired", authority.Issue("expired", "localhost", -30, -1)},
        {"unknown authority", stranger.Issue("unknown", "localhost")},
    };
    for (const auto& c : cases) {
        server.Stop();
        if (!Serve(c.certificate))
            GTEST_SKIP() << server.Failure();
        EXPECT_FALSE(Handshake("localhost")) << c.name;
        // A refused handshake must also drop the connection; otherwise the caller could go on in
        // plain text. That is why the loop needs no Close between cases.
        EXPECT_FALSE(connection.IsConnected()) << c.name;
        EXPECT_EQ(connection.tlsActive, 0) << c.name;
    }
}

}  // namespace
