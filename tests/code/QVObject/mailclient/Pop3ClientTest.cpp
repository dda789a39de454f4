/*
 * Exercises the POP3 client against three kinds of peer: a Dovecot process with real maildirs,
 * in-process loopback servers that play a fixed dialogue, and a server that can be told to fail at
 * a given command. A session runs the same way with each: set the account, Open to log in and
 * learn the message count, work on messages by zero-based index, then Quit. Open returns 0 both
 * for an empty maildrop and for a failure, so the tests read the client's error next to the count.
 * Deletions take effect at Quit, so their result is checked in a second session or in the mailbox
 * directory.
 */
#include "QVObject/mailclient/Pop3Client.h"

#include "QVObject/mailformat/MimeEntity.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "DovecotServer.h"
#include "FaultPop3Server.h"
#include "LoopbackServer.h"
#include "QVObject/mailclient/MailProtocolText.h"
#include "ScratchDirectory.h"
#include "ServerProcess.h"
#include "TestCertificates.h"

namespace {

// The MIME entity that receives a message, with its text as a string.
struct CollectedMessage {
    // Init and Free are paired here so that an ASSERT that leaves a test early still releases what
    // the entity holds.
    CollectedMessage() { entity.Init(); }
    ~CollectedMessage() { entity.Free(); }
    // The pointer may be null when nothing was received, and a std::string must not be built from
    // null. The length is passed because the text is not assumed to end in a zero byte.
    std::string Text() const { return entity.text ? std::string(entity.text, entity.length) : std::string(); }
    std::string Preview() const { return entity.preview ? std::string(entity.preview, entity.previewLength) : std::string(); }
    MimeEntity entity;
};

// Two body lines begin with dots, one with two and one with a single dot. POP3 puts one more dot
// before each on the wire, so they travel as "...two dots" and "..single".
const std::string kFirst = "From: a@example.com\r\nSubject: one\r\n\r\nbody one\r\n..two dots\r\n.single\r\n";
// One body line of 300000 characters: message data has to pass at a length where a status line
// would be refused.
const std::string kSecond = "From: b@example.com\r\nSubject: two\r\n\r\n" + std::string(300000, 'x') + "\r\nend\r\n";
// No blank line ends these headers and there is no body, the edge case for finding where the
// headers stop.
const std::string kThird = "From: c@example.com\r\nSubject: headers only\r\n";

// Dovecot as a non-daemon process with its own configuration and maildirs.
class DovecotPop3 : public ::testing::Test {
protected:
    void SetUp() override
    {
        // OpenSSL takes its default trusted certificates from this variable, so it must be set
        // before a client starts TLS. The authority already exists here, because fixture members
        // are built before SetUp runs.
        setenv("SSL_CERT_FILE", authority.CertificatePath().c_str(), 1);
        namespace fs = std::filesystem;
        fs::create_directories(scratch / "home/alice/Maildir/new");
        // The file names double as the unique ids that the tests expect from UIDL, and their order
        // gives the messages indexes 0, 1 and 2.
        scratch.Write("home/alice/Maildir/new/1000.a.host", kFirst);
        scratch.Write("home/alice/Maildir/new/1001.b.host", kSecond);
        scratch.Write("home/alice/Maildir/new/1002.c.host", kThird);
        // The password is stored in clear because APOP needs it: the server has to compute the
        // digest from the secret itself, which a one-way hash would not allow.
        if (!server.Start(scratch, authority, "alice:{PLAIN}s3cret-Pass\n"))
            GTEST_SKIP() << "Dovecot cannot start: " << server.Failure();
    }
    // Runs after a skipped SetUp too, so the variable does not reach tests outside this fixture.
    void TearDown() override { unsetenv("SSL_CERT_FILE"); }

    // Returns void because ASSERT_TRUE needs that; a failure here leaves this helper only, not the
    // calling test. StartTls uses the plain port, since that session begins unencrypted and is
    // upgraded; ImplicitTls alone has its own port.
    void Account(HPop3Client& client, int32_t encryption = Pop3Client::Plain, const char* password = "s3cret-Pass")
    {
        ASSERT_TRUE(client.SetAccount("alice", password, "localhost",
                                      encryption == Pop3Client::ImplicitTls ? server.TlsPort() : server.Port(), encryption));
    }

    // Retrieves one message into a file and returns the file's content, so a test compares what
    // was really stored. If an entity is passed, the same download fills it as well. EXPECT is
    // used because ASSERT cannot be used in a function that returns a value, and it lets close run
    // after a failure.
    std::string RetrieveToString(HPop3Client& client, uint32_t index, CollectedMessage* message = nullptr)
    {
        const std::string path = scratch / ("message" + std::to_string(index));
        // O_TRUNC matters when an index is retrieved twice: without it, the tail of a longer
        // earlier message would stay in the file.
        const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        EXPECT_TRUE(client.Retrieve(index, fd, message ? &message->entity : nullptr, message != nullptr)) << client.error;
        close(fd);
        return ScratchDirectory::Read(path);
    }

    // The declaration order is needed: the authority is built from the scratch path, and members
    // are destroyed in reverse, so the server goes before the directory it works in.
    ScratchDirectory scratch;
    TestCertificateAuthority authority{scratch.Path(), "pop"};
    DovecotServer server;
};

TEST_F(DovecotPop3, ListsRetrievesAndDeletesOverEveryLoginAndEncryption)
{
    const struct {
        int32_t method;
        int32_t encryption;
    } cases[] = {{Pop3Client::UserPass, Pop3Client::Plain},
                 {Pop3Client::Apop, Pop3Client::Plain},
                 {Pop3Client::UserPass, Pop3Client::StartTls},
                 {Pop3Client::UserPass, Pop3Client::ImplicitTls}};
    // Each round is a complete session that deletes nothing, so the next one finds three messages
    // again.
    for (const auto& c : cases) {
        SCOPED_TRACE("method " + std::to_string(c.method) + " encryption " + std::to_string(c.encryption));
        HPop3Client client;
        Account(client, c.encryption);
        const std::string transcript = scratch / "session.log";
        // A missing reply is replaced by an empty string, because streaming a null char pointer is
        // undefined.
        ASSERT_EQ(client.Open(c.method, transcript.c_str()), 3u)
            << client.error << " " << (client.GetLastReply() ?: "") << ScratchDirectory::Read(transcript);
        char** uids = client.GetUidl();
        ASSERT_NE(uids, nullptr);
        EXPECT_STREQ(uids[0], "1000.a.host");
        EXPECT_STREQ(uids[2], "1002.c.host");
        // The list ends with a null entry, so three messages take four slots.
        EXPECT_EQ(uids[3], nullptr);
        uint32_t* sizes = client.GetSizes();
        ASSERT_NE(sizes, nullptr);
        // The sizes match the files byte for byte because the test messages already use CRLF line
        // ends, as POP3 counts them.
        EXPECT_EQ(sizes[0], kFirst.size());
        EXPECT_EQ(sizes[1], kSecond.size());
        EXPECT_TRUE(client.Quit());
    }
    HPop3Client client;
    Account(client);
    ASSERT_EQ(client.Open(Pop3Client::UserPass, nullptr), 3u);
    CollectedMessage first;
    // the server stuffs the body's leading dots; the file gets them back as written
    EXPECT_EQ(RetrieveToString(client, 0, &first), kFirst);
    EXPECT_EQ(first.Text(), "From: a@example.com\r\nSubject: one\r\n\r\n");
    // Unlike the file, the preview holds the body as it came over the wire: the extra dots are
    // still there and so is the final "." line. The headers are not in it; they are in the text.
    EXPECT_EQ(first.Preview(), "body one\r\n...two dots\r\n..single\r\n.\r\n");
    EXPECT_EQ(first.entity.localCode, 3);
    EXPECT_EQ(RetrieveToString(client, 1), kSecond);
    // The stored message comes back with one more line end, which forms the blank line that closes
    // the headers.
    EXPECT_EQ(RetrieveToString(client, 2), kThird + "\r\n");
    CollectedMessage headers;
    // With true, Fetch leaves only the headers in the entity, here without the 300000-character
    // body; with false, as below, it gives the whole message with the stuffed dots removed.
    ASSERT_TRUE(client.Fetch(1, headers.entity, true));
    EXPECT_EQ(headers.Text(), "From: b@example.com\r\nSubject: two\r\n\r\n");
    CollectedMessage whole;
    ASSERT_TRUE(client.Fetch(0, whole.entity, false));
    EXPECT_EQ(whole.Text(), kFirst);
    ByteBuffer subject;
    subject.Init();
    // EXPECT rather than ASSERT, so that a failure still reaches the Free below.
    EXPECT_TRUE(whole.entity.GetHeader("Subject", subject, nullptr));
    EXPECT_STREQ(subject.Text(), "one");
    subject.Free();
    // Indexes 0 and 2 are the first and third message, which leaves only 1001.b.host.
    const uint32_t doomed[] = {0, 2};
    ASSERT_TRUE(client.Delete(doomed, 2));
    ASSERT_TRUE(client.Quit());
    // A new session is needed to see the result: the server renumbers messages per session, so the
    // survivor, formerly index 1, is now index 0.
    HPop3Client after;
    Account(after);
    ASSERT_EQ(after.Open(Pop3Client::UserPass, nullptr), 1u);
    ASSERT_NE(after.GetUidl(), nullptr);
    EXPECT_STREQ(after.uids[0], "1001.b.host");
}

// Dovecot refuses a second DELE of one message: the count stops at the
// deletions it confirmed, and only those are gone after QUIT.
TEST_F(DovecotPop3, DeletionCountsOnlyWhatTheServerConfirmed)
{
    HPop3Client client;
    Account(client);
    ASSERT_EQ(client.Open(Pop3Client::UserPass, nullptr), 3u);
    // The first 1 is confirmed and counted, the second 1 is refused, and index 2 is then not
    // tried. The result is 1, and both 1000.a.host and 1002.c.host survive.
    const uint32_t all[] = {1, 1, 2};
    EXPECT_EQ(client.DeleteConfirmed(all, 3), 1u);
    EXPECT_EQ(client.error, uint32_t(Pop3Client::NoReply));
    ASSERT_TRUE(client.Quit());
    HPop3Client after;
    Account(after);
    ASSERT_EQ(after.Open(Pop3Client::UserPass, nullptr), 2u);
    ASSERT_NE(after.GetUidl(), nullptr);
    EXPECT_STREQ(after.uids[0], "1000.a.host");
    EXPECT_STREQ(after.uids[1], "1002.c.host");
    const uint32_t rest[] = {0, 1};
    EXPECT_EQ(after.DeleteConfirmed(rest, 2), 2u);
    EXPECT_EQ(after.error, uint32_t(Pop3Client::NoError));
    // An empty list also returns 0, so the count alone cannot tell "nothing to do" from "the first
    // deletion failed"; the error does.
    EXPECT_EQ(after.DeleteConfirmed(rest, 0), 0u);
    EXPECT_EQ(after.error, uint32_t(Pop3Client::NoError));
}

TEST_F(DovecotPop3, WrongPasswordIsRefusedAndTheTranscriptHidesIt)
{
    const std::string transcript = scratch / "pop.log";
    for (int32_t method : {Pop3Client::UserPass, Pop3Client::Apop}) {
        HPop3Client client;
        // This password contains "Secret" with a capital, which the right one does not, so the two
        // searches below each look for a different password.
        Account(client, Pop3Client::Plain, "wrong-Secret");
        EXPECT_EQ(client.Open(method, transcript.c_str()), 0u);
        EXPECT_EQ(client.error, uint32_t(Pop3Client::LoginRefused)) << method;
        ASSERT_NE(client.GetLastReply(), nullptr);
        // The refused login must leave the server's negative reply readable, so that a caller can
        // show it.
        EXPECT_EQ(client.GetLastReply()[0], '-');
    }
    HPop3Client good;
    Account(good);
    // The check ends its own session, and the same client can then be opened again.
    EXPECT_TRUE(good.CheckLogin(Pop3Client::UserPass));
    EXPECT_EQ(good.Open(Pop3Client::UserPass, transcript.c_str()), 3u);
    good.Quit();
    const std::string text = ScratchDirectory::Read(transcript);
    EXPECT_EQ(text.find("Secret"), std::string::npos) << text;
    EXPECT_EQ(text.find("s3cret-Pass"), std::string::npos) << text;
    // These lines prove that the login was logged at all; an empty transcript would pass the two
    // searches above.
    EXPECT_NE(text.find("PASS ****"), std::string::npos);
    EXPECT_NE(text.find("USER alice"), std::string::npos);
}

TEST_F(DovecotPop3, GreetingCheckAndIndexOutOfRange)
{
    HPop3Client client;
    Account(client);
    EXPECT_TRUE(client.CheckGreeting(true));  // Dovecot offers APOP, so its greeting has a time stamp
    ASSERT_EQ(client.Open(Pop3Client::UserPass, nullptr), 3u);
    // Three messages make 0 to 2 the valid indexes, so 3 is the first one past the end.
    EXPECT_FALSE(client.Retrieve(3, -1, nullptr, false));
    EXPECT_EQ(client.error, uint32_t(Pop3Client::MissingArgument));
}

// microsocks answers a name request with the IPv4 address it bound, a reply
// shorter than the request; the greeting behind it must stay whole.
TEST_F(DovecotPop3, LogsInThroughSocks5Proxy)
{
    const uint16_t proxyPort = FindFreePort();
    ServerProcess proxy;
    if (!proxy.Start({FindProgram("microsocks"), "-i", "127.0.0.1", "-p", std::to_string(proxyPort)}, proxyPort,
                     scratch / "microsocks.log"))
        GTEST_SKIP() << "SOCKS5 proxy cannot start: " << proxy.Failure();
    for (int round = 0; round < 3; ++round) {
        HPop3Client client;
        Account(client);
        // The proxy has to be set before Open, which makes the connection.
        client.SetSocks("127.0.0.1", proxyPort);
        const std::string transcript = scratch / "proxy.log";
        EXPECT_EQ(client.Open(Pop3Client::UserPass, transcript.c_str()), 3u)
            << client.error << " " << (client.GetLastReply() ?: "") << ScratchDirectory::Read(transcript);
        EXPECT_TRUE(client.Quit());
    }
}

// Scripted peers for replies no real server gives on request.
struct ScriptedPop3 {
    // Plays the pairs in order, each being the text expected from the client and the answer to it,
    // then waits for QUIT and says goodbye. If the script breaks off, the handler returns without
    // that farewell. The handler keeps a pointer to this object, so the object must stay where it
    // was built.
    explicit ScriptedPop3(std::vector<std::pair<std::string, std::string>> script, std::string greeting = "+OK ready\r\n")
        : server([script, greeting, this](int peer) {
              if (!LoopbackServer::PlayScript(peer, greeting, script, received))
                  return;
              received += LoopbackServer::ReadUntil(peer, "QUIT\r\n");
              LoopbackServer::Write(peer, "+OK bye\r\n");
          })
    {
    }
    // Declared before the server because the handler writes to it: it has to exist before the
    // server can take a connection and must outlive it.
    std::string received;
    LoopbackServer server;
};

TEST(Pop3Client, ApopWithoutTimeStampSendsNoCredentials)
{
    // The default greeting has no time stamp in angle brackets and the script is empty, so the
    // client has to give up before sending a login command.
    ScriptedPop3 peer({});
    {
        HPop3Client client;
        ASSERT_TRUE(client.SetAccount("alice", "secret", "127.0.0.1", peer.server.Port(), Pop3Client::Plain));
        EXPECT_EQ(client.Open(Pop3Client::Apop, nullptr), 0u);
        EXPECT_EQ(client.error, uint32_t(Pop3Client::NoApopStamp));
    }
    EXPECT_EQ(peer.received.find("secret"), std::string::npos);
    EXPECT_EQ(peer.received.find("APOP"), std::string::npos);
}

// RFC 1939's APOP example: the digest of the time stamp and "tanstaaf".
TEST(Pop3Client, ApopDigestOfRfc1939Example)
{
    // The digest covers the time stamp with its angle brackets, followed directly by the password;
    // leaving out the brackets would give another value.
    ScriptedPop3 peer({{"APOP mrose c4c9334bac560ecc979e58001b3e22fb\r\n", "+OK maildrop has 0 messages\r\n"},
                       {"STAT", "+OK 0 0\r\n"}},
                      "+OK POP3 server ready <1896.697170952@dbc.mtview.ca.us>\r\n");
    HPop3Client client;
    ASSERT_TRUE(client.SetAccount("mrose", "tanstaaf", "127.0.0.1", peer.server.Port(), Pop3Client::Plain));
    // The maildrop is empty, so 0 is the right count here and only the error below shows that the
    // login worked.
    EXPECT_EQ(client.Open(Pop3Client::Apop, nullptr), 0u);
    EXPECT_EQ(client.error, 0u) << peer.received;
}

// Only a readable count is a count: a bare "+OK" taken for an empty maildrop
// would make the receiving clear its list of the messages kept on the server.
TEST(Pop3Client, StatAnswerWithoutReadableCountIsAnError)
{
    // The count must be the first word after "+OK", consist of digits only and fit in 32 bits.
    // 4294967295 is the largest that fits; 4294967296 would wrap to 0 and look like an empty
    // maildrop. An answer of -ERR is told apart from an unreadable +OK by its own error.
    const struct {
        const char* answer;
        uint32_t count;
        uint32_t error;
    } cases[] = {
        {"+OK 0 0\r\n", 0, Pop3Client::NoError},
        {"+OK 7 4096\r\n", 7, Pop3Client::NoError},
        {"+OK 4294967295 1\r\n", 4294967295u, Pop3Client::NoError},
        {"+OK\r\n", 0, Pop3Client::NoReply},
        {"+OK \r\n", 0, Pop3Client::NoReply},
        {"+OK maildrop has 3 messages\r\n", 0, Pop3Client::NoReply},
        {"+OK 3x 300\r\n", 0, Pop3Client::NoReply},
        {"+OK 4294967296 1\r\n", 0, Pop3Client::NoReply},
        {"+OK -1 0\r\n", 0, Pop3Client::NoReply},
        {"-ERR locked\r\n", 0, Pop3Client::NegativeReply},
    };
    for (const auto& c : cases) {
        ScriptedPop3 peer({{"USER", "+OK\r\n"}, {"PASS", "+OK\r\n"}, {"STAT", c.answer}});
        HPop3Client client;
        ASSERT_TRUE(client.SetAccount("u", "p", "127.0.0.1", peer.server.Port(), Pop3Client::Plain));
        EXPECT_EQ(client.Open(Pop3Client::UserPass, nullptr), c.count) << c.answer;
        EXPECT_EQ(client.error, c.error) << c.answer;
        if (c.error != Pop3Client::NoError) {
            ASSERT_NE(client.GetLastReply(), nullptr) << c.answer;
            // rfind at position 0 tests for a prefix. The last two characters of the answer, its
            // CRLF, are left out, so "+OK\r\n" is compared as "+OK".
            EXPECT_EQ(std::string(client.GetLastReply()).rfind(std::string(c.answer, std::strlen(c.answer) - 2), 0), 0u);
        }
    }
}

TEST(Pop3Client, ShortUidListingFailsAndKeepsWhatItRead)
{
    // STAT announces three messages but the UIDL listing ends after two, so a complete id list
    // cannot be built.
    ScriptedPop3 peer({{"USER", "+OK\r\n"},
                       {"PASS", "+OK\r\n"},
                       {"STAT", "+OK 3 300\r\n"},
                       {"UIDL", "+OK\r\n1 first\r\n2 second\r\n.\r\n"}});
    HPop3Client client;
    ASSERT_TRUE(client.SetAccount("u", "p", "127.0.0.1", peer.server.Port(), Pop3Client::Plain));
    ASSERT_EQ(client.Open(Pop3Client::UserPass, nullptr), 3u);
    EXPECT_EQ(client.GetUidl(), nullptr);
    // The method returned null, so the partial list is read from the field. A caller that ignores
    // the null result must expect fewer ids than messages.
    ASSERT_NE(client.uids, nullptr);
    EXPECT_STREQ(client.uids[0], "first");
    EXPECT_STREQ(client.uids[1], "second");
}

TEST(Pop3Client, RefusedTokenIsCancelled)
{
    // A "+" after the token is a further challenge, not a success. The client has to answer "*" to
    // cancel the exchange; only then does the server send its final -ERR, which becomes the last
    // reply.
    ScriptedPop3 peer({{"AUTH XOAUTH2", "+ \r\n"},
                       {"dXNlcj1hQGV4YW1wbGUuY29tAWF1dGg9QmVhcmVyIHRva2VuAQE=", "+ eyJzdGF0dXMiOiI0MDEifQ==\r\n"},
                       {"*", "-ERR authentication failed\r\n"}});
    HPop3Client client;
    ASSERT_TRUE(client.SetAccount("a@example.com", "token", "127.0.0.1", peer.server.Port(), Pop3Client::Plain));
    EXPECT_EQ(client.Open(Pop3Client::XOAuth2, nullptr), 0u);
    EXPECT_EQ(client.error, uint32_t(Pop3Client::TokenRefused));
    EXPECT_STREQ(client.GetLastReply(), "-ERR authentication failed\r\n");
}

// The token is a credential: neither it nor the response carrying it reaches the transcript.
TEST(Pop3Client, XOAuth2TokenNeverReachesTheTranscript)
{
    ScratchDirectory scratch;
    HByteBuffer response;
    ASSERT_TRUE(BuildXOAuth2Response(response, "a@example.com", "ya29.Token-Secret"));
    // The encoded response is built in advance, so the same string can serve as the script's
    // expected text and as what must be absent from the log.
    const std::string encoded(response.Text(), response.length);
    // One answer accepts the token and the other challenges it again, so the hiding is checked on
    // both paths. The result of Open does not matter here.
    for (const char* answer : {"+OK welcome\r\n", "+ eyJzdGF0dXMiOiI0MDEifQ==\r\n"}) {
        ScriptedPop3 peer({{"AUTH XOAUTH2", "+ \r\n"}, {encoded, answer}, {"", "-ERR no\r\n"}});
        const std::string transcript = scratch / "oauth.log";
        {
            HPop3Client client;
            ASSERT_TRUE(client.SetAccount("a@example.com", "ya29.Token-Secret", "127.0.0.1", peer.server.Port(),
                                          Pop3Client::Plain));
            client.Open(Pop3Client::XOAuth2, transcript.c_str());
        }
        EXPECT_NE(peer.received.find(encoded), std::string::npos) << answer;  // it was sent
        const std::string log = ScratchDirectory::Read(transcript);
        EXPECT_NE(log.find("AUTH XOAUTH2"), std::string::npos) << log;
        EXPECT_EQ(log.find("Token-Secret"), std::string::npos) << log;
        EXPECT_EQ(log.find(encoded), std::string::npos) << log;
    }
}

// A reply line has a bound: a longer one is refused, not read on (and
// searched again) for as long as the server keeps sending.
TEST(Pop3Client, OverlongReplyLineIsRefused)
{
    // The bound counts the whole line with its CRLF: 4 + 4090 + 2 = 4096 characters are accepted,
    // and one more is refused.
    const struct {
        std::string greeting;
        bool accepted;
    } cases[] = {
        {"+OK " + std::string(500, 'x') + "\r\n", true},
        {"+OK " + std::string(4090, 'x') + "\r\n", true},
        {"+OK " + std::string(4091, 'x') + "\r\n", false},
    };
    for (const auto& c : cases) {
        ScriptedPop3 peer({{"", "-ERR no\r\n"}}, c.greeting);
        HPop3Client client;
        ASSERT_TRUE(client.SetAccount("u", "p", "127.0.0.1", peer.server.Port(), Pop3Client::Plain));
        EXPECT_EQ(client.Open(Pop3Client::UserPass, nullptr), 0u);
        // An accepted greeting takes the client on to USER, which the peer refuses. An overlong
        // one stops it earlier, so QUIT is the first command sent and no user name goes out.
        EXPECT_EQ(client.error, uint32_t(c.accepted ? Pop3Client::UserRefused : Pop3Client::NoReply)) << c.greeting.size();
        EXPECT_EQ(peer.received.rfind(c.accepted ? "USER u" : "QUIT", 0), 0u) << c.greeting.size();
    }
}

TEST(Pop3Client, RefusedDeletionStopsTheRest)
{
    ScriptedPop3 peer({{"USER", "+OK\r\n"},
                       {"PASS", "+OK\r\n"},
                       {"STAT", "+OK 3 300\r\n"},
                       {"DELE 1", "+OK\r\n"},
                       {"DELE 2", "-ERR no such message\r\n"}});
    // Indexes count from 0 and DELE numbers from 1, so index 1 is the refused DELE 2, and index 2
    // would be DELE 3.
    const uint32_t indexes[] = {0, 1, 2};
    {
        HPop3Client client;
        ASSERT_TRUE(client.SetAccount("u", "p", "127.0.0.1", peer.server.Port(), Pop3Client::Plain));
        ASSERT_EQ(client.Open(Pop3Client::UserPass, nullptr), 3u);
        EXPECT_EQ(client.DeleteConfirmed(indexes, 3), 1u);
        EXPECT_EQ(client.error, uint32_t(Pop3Client::NoReply));
        ASSERT_NE(client.GetLastReply(), nullptr);
        EXPECT_EQ(std::string(client.GetLastReply()).rfind("-ERR no such message", 0), 0u);
    }
    EXPECT_EQ(peer.received.find("DELE 3"), std::string::npos);
}

TEST(Pop3Client, ServerDroppingMidReplyFailsWithNoReply)
{
    LoopbackServer server([](int peer) {
        LoopbackServer::Write(peer, "+OK ready\r\n");
        // Waiting for the client's first command makes the broken line below the answer to it, not
        // part of the greeting.
        LoopbackServer::ReadUntil(peer, "\r\n");
        // The piece begins with "+OK" but has no line end. It must not count as a positive reply.
        LoopbackServer::Write(peer, "+OK na");  // and the connection drops
    });
    HPop3Client client;
    ASSERT_TRUE(client.SetAccount("u", "p", "127.0.0.1", server.Port(), Pop3Client::Plain));
    EXPECT_EQ(client.Open(Pop3Client::UserPass, nullptr), 0u);
    EXPECT_EQ(client.error, uint32_t(Pop3Client::NoReply));
}

// A full disk must not pass for a received message (the caller would delete it on the server).
TEST(Pop3Client, MessageThatCannotBeStoredIsNotReceived)
{
    ScriptedPop3 peer({{"USER", "+OK\r\n"},
                       {"PASS", "+OK\r\n"},
                       {"STAT", "+OK 1 40\r\n"},
                       {"LIST", "+OK\r\n1 40\r\n.\r\n"},
                       {"RETR 1", "+OK\r\nSubject: x\r\n\r\nbody\r\n..dot\r\n.\r\n"}});
    HPop3Client client;
    ASSERT_TRUE(client.SetAccount("u", "p", "127.0.0.1", peer.server.Port(), Pop3Client::Plain));
    ASSERT_EQ(client.Open(Pop3Client::UserPass, nullptr), 1u);
    // On Linux this device opens normally, but writing to it fails with "no space left". The
    // server's reply is complete, so only the storing can fail.
    const int full = open("/dev/full", O_WRONLY);
    ASSERT_GE(full, 0);
    EXPECT_FALSE(client.Retrieve(0, full, nullptr, false));
    // Retrieve does not take over the descriptor; whoever opened it closes it.
    close(full);
}

TEST(Pop3Client, MissingHostOrCredentials)
{
    HPop3Client client;
    EXPECT_EQ(client.Open(Pop3Client::UserPass, nullptr), 0u);
    EXPECT_EQ(client.error, uint32_t(Pop3Client::MissingArgument));
    // Now a server is known but no credentials are. The expected error is the missing argument,
    // not a failed connection, so the test does not depend on port 110.
    ASSERT_TRUE(client.SetServer("127.0.0.1", 110, Pop3Client::Plain));
    EXPECT_FALSE(client.CheckLogin(Pop3Client::UserPass));
    EXPECT_EQ(client.error, uint32_t(Pop3Client::MissingArgument));
    // Without an open session there is no +OK to receive, so Quit reports failure.
    EXPECT_FALSE(client.Quit());
}


// Only a QUIT answered +OK makes the server remove what DELE marked, so
// only that counts as a finished session.
TEST(Pop3Client, QuitSucceedsOnlyWhenTheServerAnswersOk)
{
    ScratchDirectory scratch;
    // The silent case ends only when the client stops waiting, so the timeouts are shortened. They
    // are not tied to one client, which is why they are set back at the end.
    SetPop3Timeouts(300, 300);
    // A fault names the command it applies to first and what the server does to it last; an empty
    // list means normal service.
    const struct {
        std::vector<std::string> fault;
        bool done;
    } cases[] = {{{}, true}, {{"QUIT", "1", "drop"}, false}, {{"QUIT", "1", "err"}, false},
                 {{"QUIT", "1", "silent"}, false}};
    FaultPop3Server server;
    if (!server.Start(scratch.Path()))
        GTEST_SKIP() << "the POP3 server cannot start: " << server.Failure();
    int round = 0;
    for (const auto& c : cases) {
        // The empty check comes first because the fault-free case has no element 2.
        SCOPED_TRACE(c.fault.empty() ? "answered" : c.fault[2]);
        // Each round gets its own mailbox, since the successful one removes its message.
        const std::string mailbox = scratch / ("box" + std::to_string(round++));
        std::filesystem::create_directories(mailbox);
        // The temporary stream is closed at the end of this statement, so the message is
        // completely written before the server is given the mailbox.
        std::ofstream(mailbox + "/1.uid", std::ios::binary) << kFirst;
        server.Serve(mailbox, c.fault);
        HPop3Client client;
        ASSERT_TRUE(client.SetAccount("u", "p", "127.0.0.1", server.Port(), Pop3Client::Plain));
        ASSERT_EQ(client.Open(Pop3Client::UserPass, nullptr), 1u);
        const uint32_t first = 0;
        ASSERT_TRUE(client.Delete(&first, 1));
        EXPECT_EQ(client.Quit(), c.done);
        // DELE was confirmed in each round, so the file's fate depends on QUIT alone: gone after
        // +OK, still there after a drop, an error or silence.
        EXPECT_EQ(std::filesystem::exists(mailbox + "/1.uid"), !c.done) << "the server's mailbox";
    }
    SetPop3Timeouts(0, 0);
}

}  // namespace
