#include "QVObject/mailclient/SmtpClient.h"

#include <gtest/gtest.h>

#include <openssl/evp.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <filesystem>
#include <cstdlib>
#include <string>
#include <vector>

#include "LoopbackServer.h"
#include "PythonReference.h"
#include "QVObject/mailclient/MailProtocolText.h"
#include "ScratchDirectory.h"
#include "ServerProcess.h"
#include "TestCertificates.h"

namespace {

const char* const kPassword = "s3cret-Pass";

std::string Md5Hex(const std::string& bytes)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_md5(), nullptr);
    std::string hex;
    char pair[3];
    for (unsigned int index = 0; index < length; ++index) {
        std::snprintf(pair, sizeof pair, "%02x", digest[index]);
        hex += pair;
    }
    return hex;
}

// The recipients the client reports as refused, in order.
std::vector<std::string> Refused(const SmtpClient& client)
{
    std::vector<std::string> names;
    for (uint32_t at = 0; client.refused != nullptr && at < client.refused->length;) {
        names.emplace_back(client.refused->Text() + at);
        at += static_cast<uint32_t>(names.back().size()) + 1;
    }
    EXPECT_EQ(names.size(), client.refusedCount);
    return names;
}

// aiosmtpd in plain, STARTTLS and implicit TLS form, trusting a test CA.
class AiosmtpdServer : public ::testing::Test {
protected:
    void SetUp() override { setenv("SSL_CERT_FILE", authority.CertificatePath().c_str(), 1); }
    void TearDown() override { unsetenv("SSL_CERT_FILE"); }

    // Starts the server in mode; false (and the test skips) when it cannot.
    // Debian's Python, which has aiosmtpd, whatever python3 comes first in PATH.
    bool Serve(const std::string& mode)
    {
        server.Stop();
        port = FindFreePort();
        spool = scratch / ("spool-" + mode);
        std::filesystem::create_directories(spool);
        return server.Start({"/usr/bin/python3", QV_TEST_SOURCE_DIR "/fixtures/smtp_server.py",
                             std::to_string(port), mode, certificate.certificatePath, certificate.keyPath, spool},
                            port, scratch / "smtp.log");
    }

    void Configure(HSmtpClient& client, int32_t encryption, int32_t auth, const char* password = kPassword)
    {
        ASSERT_TRUE(client.SetServer("localhost", port, encryption));
        client.SetHeloName("client.example");
        client.timeoutMs = 20000;
        client.SetAuth(auth, "alice", password);
    }

    // What Python's email package reads from the n-th stored message.
    std::string Read(int number)
    {
        const std::string path = spool + "/" + std::to_string(number) + ".eml";
        return RunPythonScript(QV_TEST_SOURCE_DIR "/fixtures/read_sent_mail.py' '" + path, "");
    }

    std::string Envelope(int number) { return ScratchDirectory::Read(spool + "/" + std::to_string(number) + ".env"); }

    ScratchDirectory scratch;
    TestCertificateAuthority authority{scratch.Path(), "smtp"};
    TestCertificate certificate = authority.Issue("smtp", "localhost");
    ServerProcess server;
    uint16_t port = 0;
    std::string spool;
};

TEST_F(AiosmtpdServer, PlainMailThroughEveryAuthenticationAndEncryption)
{
    int stored = 0;
    for (const char* mode : {"plain", "starttls", "smtps"}) {
        if (!Serve(mode))
            GTEST_SKIP() << "aiosmtpd cannot start: " << server.Failure();
        const int32_t encryption = std::string(mode) == "plain"      ? SmtpClient::Unencrypted
                                   : std::string(mode) == "starttls" ? SmtpClient::StartTls
                                                                     : SmtpClient::ImplicitTls;
        stored = 0;
        for (int32_t auth : {SmtpClient::NoAuth, SmtpClient::Login, SmtpClient::Plain, SmtpClient::CramMd5}) {
            SCOPED_TRACE(std::string(mode) + " auth " + std::to_string(auth));
            HSmtpClient client;
            Configure(client, encryption, auth);
            ASSERT_TRUE(client.SetFrom("Sender <sender@example.com>"));
            ASSERT_TRUE(client.AddTo("ann@example.com, Bob <bob@example.com>"));
            ASSERT_TRUE(client.AddBcc("hidden@example.com"));
            ASSERT_TRUE(client.SetSubject("Status report"));
            ASSERT_TRUE(client.SetBody("Hello\r\n.hidden dot\r\nBye\r\n", "text/plain", nullptr));
            HByteBuffer copy;
            const std::string transcript = scratch / "smtp-session.log";
            ASSERT_TRUE(client.Send(&copy, transcript.c_str()))
                << client.error << " " << (client.GetLastReply() ?: "") << ScratchDirectory::Read(transcript);
            ++stored;
            EXPECT_EQ(Envelope(stored), "sender@example.com\nann@example.com\nbob@example.com\nhidden@example.com\n");
            const std::string seen = Read(stored);
            EXPECT_NE(seen.find("Subject: Status report"), std::string::npos) << seen;
            EXPECT_NE(seen.find("To: ann@example.com, Bob <bob@example.com>"), std::string::npos) << seen;
            EXPECT_NE(seen.find("'Hello\\n.hidden dot\\nBye\\n'"), std::string::npos) << seen;
            EXPECT_EQ(seen.find("hidden@"), std::string::npos) << seen;  // Bcc is in no header
            EXPECT_NE(std::string(copy.Text(), copy.length).find("\r\n..hidden dot\r\n"), std::string::npos);
            const std::string log = ScratchDirectory::Read(transcript);
            EXPECT_EQ(log.find(kPassword), std::string::npos) << log;
            EXPECT_NE(log.find("Data Sent: " + std::to_string(copy.length + 3) + " bytes."), std::string::npos) << log;
        }
    }
}

TEST_F(AiosmtpdServer, JapaneseAndMultipartMail)
{
    if (!Serve("starttls"))
        GTEST_SKIP() << "aiosmtpd cannot start: " << server.Failure();
    const std::string subject = "\xe4\xbc\x9a\xe8\xad\xb0\xe3\x81\xae\xe3\x81\x94\xe6\xa1\x88\xe5\x86\x85";  // 会議のご案内
    const std::string body = "\xe6\x98\x8e\xe6\x97\xa5\xe3\x81\xaf\xe4\xbc\x9a\xe8\xad\xb0\xe3\x81\xa7\xe3\x81\x99\xe3\x80\x82\n";
    const std::string name = "\xe8\xb3\x87\xe6\x96\x99.txt";  // 資料.txt
    const std::string attachment = "\x82\xa0\x82\xa2\x82\xa4 Shift_JIS text\r\n";
    std::string binary(6000, '\0');
    for (size_t at = 0; at < binary.size(); ++at)
        binary[at] = static_cast<char>(at * 7);
    const struct {
        const char* charset;
        const char* expectedCharset;
        const char* expectedTransfer;
    } cases[] = {{"ISO-2022-JP", "iso-2022-jp", "7bit"}, {"UTF-8", "utf-8", "8bit"}};
    int stored = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.charset);
        HSmtpClient client;
        Configure(client, SmtpClient::StartTls, SmtpClient::Plain);
        ASSERT_TRUE(client.SetCharset(c.charset));
        ASSERT_TRUE(client.SetFrom("\xe5\xb1\xb1\xe7\x94\xb0 <yamada@example.com>"));
        ASSERT_TRUE(client.AddTo("\"\xe9\x88\xb4\xe6\x9c\xa8\" <suzuki@example.com>"));
        ASSERT_TRUE(client.SetSubject(subject.c_str()));
        ASSERT_TRUE(client.SetBody(body.c_str(), "text/plain", nullptr));
        ASSERT_TRUE(client.AddAttachment(attachment.data(), attachment.size(), "text/plain", name.c_str(), false));
        ASSERT_TRUE(client.AddAttachment(binary.data(), binary.size(), "application/octet-stream", "data.bin", false));
        ASSERT_TRUE(client.Send(nullptr, nullptr)) << client.error << " " << (client.GetLastReply() ?: "");
        EXPECT_STREQ(client.charset, c.charset);
        const std::string seen = Read(++stored);
        EXPECT_NE(seen.find("Subject: " + subject), std::string::npos) << seen;
        EXPECT_NE(seen.find("From: \xe5\xb1\xb1\xe7\x94\xb0 <yamada@example.com>"), std::string::npos) << seen;
        EXPECT_NE(seen.find(std::string("text text/plain ") + c.expectedCharset + " " + c.expectedTransfer), std::string::npos)
            << seen;
        EXPECT_NE(seen.find("\\u660e\\u65e5") == std::string::npos ? seen.find("\xe6\x98\x8e\xe6\x97\xa5") : 0,
                  std::string::npos)
            << seen;
        EXPECT_NE(seen.find("attachment: " + name + " " + std::to_string(attachment.size()) + " " + Md5Hex(attachment)),
                  std::string::npos)
            << seen;
        EXPECT_NE(seen.find("attachment: data.bin 6000 " + Md5Hex(binary)), std::string::npos) << seen;
    }
    // a name outside JIS X 0208 switches the whole message to UTF-8
    HSmtpClient client;
    ASSERT_TRUE(client.SetCharset("ISO-2022-JP"));
    ASSERT_TRUE(client.SetSubject(subject.c_str()));
    EXPECT_STREQ(client.charset, "ISO-2022-JP");
    ASSERT_TRUE(client.AddTo("\xf0\x9f\x98\x80 <smile@example.com>"));
    EXPECT_STREQ(client.charset, "UTF-8");
}

// ISO-2022-JP as mail readers read it: ASCII, JIS Roman and JIS X 0208 in
// 7 bits. A message with a text that does not fit (half-width katakana, NEC
// and IBM extensions, the Windows FULLWIDTH TILDE, Hangul) goes out in UTF-8,
// and either way Python reads back every text as it was given.
TEST_F(AiosmtpdServer, Iso2022JpMailReadsBackTheSameTexts)
{
    if (!Serve("plain"))
        GTEST_SKIP() << "aiosmtpd cannot start: " << server.Failure();
    const struct {
        std::string subject, name, body, file;
        const char* charset;
    } cases[] = {
        {"会議のご案内", "山田", "明日は会議です〜よろしく。", "資料.txt", "ISO-2022-JP"},
        {"価格", "鈴木", "¥100‾ ‖ − ¢£¬ ―", "a.txt", "ISO-2022-JP"},
        {"件名", "山田", "ｶﾀｶﾅ", "a.txt", "UTF-8"},
        {"～", "山田", "本文", "a.txt", "UTF-8"},
        {"件名", "山田", "①㈱", "a.txt", "UTF-8"},
        {"件名", "髙橋", "本文", "a.txt", "UTF-8"},
        {"件名", "山田", "本文", "한국어.txt", "UTF-8"},
    };
    int stored = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.subject + " " + c.name + " " + c.body + " " + c.file);
        HSmtpClient client;
        Configure(client, SmtpClient::Unencrypted, SmtpClient::NoAuth);
        ASSERT_TRUE(client.SetCharset("ISO-2022-JP"));
        ASSERT_TRUE(client.SetFrom((c.name + " <a@example.com>").c_str()));
        ASSERT_TRUE(client.AddTo("b@example.com"));
        ASSERT_TRUE(client.SetSubject(c.subject.c_str()));
        ASSERT_TRUE(client.SetBody(c.body.c_str(), "text/plain", nullptr));
        ASSERT_TRUE(client.AddAttachment("data", 4, "application/octet-stream", c.file.c_str(), false));
        HByteBuffer copy;
        ASSERT_TRUE(client.Send(&copy, nullptr)) << client.error;
        EXPECT_STREQ(client.charset, c.charset);
        const std::string sent(copy.Text(), copy.length);
        const bool jis = std::string(c.charset) == "ISO-2022-JP";
        if (jis) {
            EXPECT_EQ(std::count_if(sent.begin(), sent.end(), [](char b) { return (b & 0x80) != 0; }), 0) << sent;
        }
        const std::string seen = Read(++stored);
        EXPECT_NE(seen.find("Subject: " + c.subject + "\n"), std::string::npos) << seen;
        EXPECT_NE(seen.find("From: " + c.name + " <a@example.com>\n"), std::string::npos) << seen;
        EXPECT_NE(seen.find(std::string("text text/plain ") + (jis ? "iso-2022-jp 7bit" : "utf-8 8bit") + ": '" +
                            c.body + "'"),
                  std::string::npos)
            << seen;
        EXPECT_NE(seen.find("\nattachment: " + c.file + " 4 "), std::string::npos) << seen;
    }
}

TEST_F(AiosmtpdServer, AlternativeTextAndLongLines)
{
    if (!Serve("plain"))
        GTEST_SKIP() << "aiosmtpd cannot start: " << server.Failure();
    const std::string longLine(2000, 'a');
    for (bool withAlternative : {false, true}) {
        HSmtpClient client;
        Configure(client, SmtpClient::Unencrypted, SmtpClient::NoAuth);
        ASSERT_TRUE(client.SetFrom("a@example.com"));
        ASSERT_TRUE(client.AddTo("b@example.com"));
        ASSERT_TRUE(client.SetBody(("<p>" + longLine + "</p>\n..\n").c_str(), withAlternative ? "text/html" : "text/plain",
                                   withAlternative ? "plain text" : nullptr));
        HByteBuffer copy;
        ASSERT_TRUE(client.Send(&copy, nullptr)) << client.error;
        const std::string sent(copy.Text(), copy.length);
        const std::string seen = Read(withAlternative ? 2 : 1);
        if (withAlternative) {
            EXPECT_NE(sent.find("Content-Transfer-Encoding: base64"), std::string::npos);
            // the line break before a boundary belongs to the boundary
            EXPECT_NE(seen.find("text text/plain utf-8 7bit: 'plain text'"), std::string::npos) << seen;
            // base64 carries the lines unstuffed
            EXPECT_NE(seen.find("text text/html utf-8 base64: '<p>" + longLine + "</p>\\r\\n..\\r\\n'"),
                      std::string::npos)
                << seen;
        } else {
            // cut into lines of 998, 998 and the rest; the dot line is stuffed on the wire
            EXPECT_NE(sent.find("\r\n<p>" + std::string(995, 'a') + "\r\n" + std::string(998, 'a') + "\r\n" +
                                std::string(7, 'a') + "</p>\r\n...\r\n"),
                      std::string::npos);
        }
    }
}

// A line break in an address (quoted or not) or a header given as it is
// would add commands and header lines of the caller's choosing.
TEST_F(AiosmtpdServer, LineBreaksNeverReachTheWire)
{
    if (!Serve("plain"))
        GTEST_SKIP() << "aiosmtpd cannot start: " << server.Failure();
    HSmtpClient client;
    Configure(client, SmtpClient::Unencrypted, SmtpClient::NoAuth);
    ASSERT_TRUE(client.SetFrom("a@example.com"));
    ASSERT_TRUE(client.AddTo("b@example.com"));
    const struct {
        const char* what;
        std::function<bool(HSmtpClient&)> set;
        int32_t error = SmtpClient::BadArgument;  // a list only tells that nothing was added
    } cases[] = {
        {"quoted To", [](HSmtpClient& c) { return c.AddTo("\"x\r\nRCPT TO:<evil@example.com>\" <c@example.com>"); },
         SmtpClient::NoError},
        {"quoted Bcc", [](HSmtpClient& c) { return c.AddBcc("\"x\r\nBcc: evil@example.com\" <c@example.com>"); },
         SmtpClient::NoError},
        {"From", [](HSmtpClient& c) { return c.SetFrom("\"a\nBcc: evil@example.com\" <a@example.com>"); }},
        {"Reply-To", [](HSmtpClient& c) { return c.SetReplyTo("<r@example.com\r\nBcc: evil@example.com>"); }},
        {"References", [](HSmtpClient& c) { return c.SetReferences("<1@x>\r\nBcc: evil@example.com"); }},
        {"In-Reply-To", [](HSmtpClient& c) { return c.SetInReplyTo("<1@x>\nBcc: evil@example.com"); }},
        {"notify value", [](HSmtpClient& c) { return c.AddHeader("Tarvex-Notify-Id", "1\r\nBcc: evil@example.com"); }},
        {"header name", [](HSmtpClient& c) { return c.AddHeader("Name\r\nBcc", "evil@example.com"); }},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(c.set(client)) << c.what;
        EXPECT_EQ(client.error, c.error) << c.what;
    }
    ASSERT_TRUE(client.SetFrom("a@example.com"));
    ASSERT_TRUE(client.SetReferences("<1@example.com>"));
    ASSERT_TRUE(client.AddHeader("Tarvex-Notify-Id", "7"));
    HByteBuffer copy;
    ASSERT_TRUE(client.Send(&copy, nullptr)) << client.error;
    EXPECT_EQ(Envelope(1), "a@example.com\nb@example.com\n");
    const std::string sent(copy.Text(), copy.length);
    EXPECT_EQ(sent.find("evil"), std::string::npos) << sent;
    EXPECT_NE(sent.find("\r\nReferences: <1@example.com>\r\n"), std::string::npos) << sent;
    EXPECT_NE(sent.find("\r\nX-Tarvex-Notify-Id: 7\r\n"), std::string::npos) << sent;
}

// A body line holding a boundary must not make a reader see a part of the
// sender's choosing: the boundaries are drawn for each message.
TEST_F(AiosmtpdServer, BoundariesAreDrawnForEachMessage)
{
    if (!Serve("plain"))
        GTEST_SKIP() << "aiosmtpd cannot start: " << server.Failure();
    // the boundaries written before they were drawn at random
    const std::string forged = "--------------C22YB6063O2ZUI92SC65P537\r\nContent-Type: text/plain\r\n\r\nforged\r\n"
                               "--------------F46D042FD7668F5C6504B730A5A1\r\nContent-Type: text/plain\r\n\r\nforged\r\n";
    std::vector<std::string> boundaries;
    for (int number = 1; number <= 2; ++number) {
        HSmtpClient client;
        Configure(client, SmtpClient::Unencrypted, SmtpClient::NoAuth);
        ASSERT_TRUE(client.SetFrom("a@example.com"));
        ASSERT_TRUE(client.AddTo("b@example.com"));
        ASSERT_TRUE(client.SetBody(("<p>hi</p>\r\n" + forged).c_str(), "text/html", ("hi\r\n" + forged).c_str()));
        ASSERT_TRUE(client.AddAttachment("data", 4, "application/octet-stream", "data.bin", false));
        HByteBuffer copy;
        ASSERT_TRUE(client.Send(&copy, nullptr)) << client.error;
        const std::string seen = Read(number);
        // the plain text, the HTML text and the attachment: nothing more
        size_t parts = 0;
        for (size_t at = seen.find("\ntext "); at != std::string::npos; at = seen.find("\ntext ", at + 1))
            ++parts;
        EXPECT_EQ(parts, 2u) << seen;
        EXPECT_NE(seen.find("text text/plain utf-8 7bit: 'hi\\n--------------C22YB6063O2ZUI92SC65P537\\n"),
                  std::string::npos)
            << seen;
        EXPECT_NE(seen.find("attachment: data.bin 4 "), std::string::npos) << seen;
        const std::string sent(copy.Text(), copy.length);
        for (size_t at = sent.find("boundary=\""); at != std::string::npos; at = sent.find("boundary=\"", at + 1))
            boundaries.push_back(sent.substr(at + 10, sent.find('"', at + 10) - at - 10));
    }
    ASSERT_EQ(boundaries.size(), 4u);
    std::sort(boundaries.begin(), boundaries.end());
    EXPECT_EQ(std::unique(boundaries.begin(), boundaries.end()), boundaries.end());
}

// A file name is one parameter value whatever it holds.
TEST_F(AiosmtpdServer, AttachmentNamesStayOneParameter)
{
    if (!Serve("plain"))
        GTEST_SKIP() << "aiosmtpd cannot start: " << server.Failure();
    const std::vector<std::string> names = {
        "a\"b.txt", "x.txt\"; filename*=UTF-8''evil.exe", "back\\slash.txt", "\\\"", "\xe8\xb3\x87\xe6\x96\x99\"1\".txt",
        "a name with blanks that is long enough to be folded over more than one line \"quoted\".txt"};
    HSmtpClient client;
    Configure(client, SmtpClient::Unencrypted, SmtpClient::NoAuth);
    ASSERT_TRUE(client.SetFrom("a@example.com"));
    ASSERT_TRUE(client.AddTo("b@example.com"));
    for (const std::string& name : names)
        ASSERT_TRUE(client.AddAttachment("data", 4, "application/octet-stream", name.c_str(), false));
    ASSERT_TRUE(client.Send(nullptr, nullptr)) << client.error;
    const std::string seen = Read(1);
    for (const std::string& name : names)
        EXPECT_NE(seen.find("\nattachment: " + name + " 4 "), std::string::npos) << name << "\n" << seen;
}

// aiosmtpd refuses every address that begins with "refused": the send fails
// naming both refused recipients, nobody gets the mail, and the resend to
// the others reaches each of them once.
TEST_F(AiosmtpdServer, RefusedRecipientsAreNamedAndNobodyGetsTheMailTwice)
{
    if (!Serve("plain"))
        GTEST_SKIP() << "aiosmtpd cannot start: " << server.Failure();
    const auto compose = [this](HSmtpClient& client, const char* to, const char* bcc) {
        Configure(client, SmtpClient::Unencrypted, SmtpClient::NoAuth);
        ASSERT_TRUE(client.SetFrom("sender@example.com"));
        ASSERT_TRUE(client.AddTo(to));
        ASSERT_TRUE(client.AddCc("bob@example.com"));
        if (bcc != nullptr) {
            ASSERT_TRUE(client.AddBcc(bcc));
        }
        ASSERT_TRUE(client.SetSubject("team news"));
        ASSERT_TRUE(client.SetBody("body\r\n", "text/plain", nullptr));
    };
    HSmtpClient client;
    compose(client, "ann@example.com, Refused One <refused1@example.com>", "refused2@example.com");
    EXPECT_FALSE(client.Send(nullptr, nullptr));
    EXPECT_EQ(client.error, SmtpClient::MailboxUnavailable);
    ASSERT_NE(client.GetLastReply(), nullptr);
    EXPECT_EQ(std::string(client.GetLastReply()).rfind("550 5.1.1", 0), 0u);
    EXPECT_EQ(Refused(client), (std::vector<std::string>{"refused1@example.com", "refused2@example.com"}));
    EXPECT_FALSE(std::filesystem::exists(spool + "/1.eml"));

    HSmtpClient resend;
    compose(resend, "ann@example.com", nullptr);
    ASSERT_TRUE(resend.Send(nullptr, nullptr)) << resend.error;
    EXPECT_EQ(resend.refused, nullptr);
    EXPECT_EQ(resend.refusedCount, 0u);
    EXPECT_EQ(Envelope(1), "sender@example.com\nann@example.com\nbob@example.com\n");
    EXPECT_NE(Read(1).find("Subject: team news"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(spool + "/2.eml"));
}

TEST_F(AiosmtpdServer, WrongPasswordIsAnAuthenticationRefusal)
{
    if (!Serve("plain"))
        GTEST_SKIP() << "aiosmtpd cannot start: " << server.Failure();
    const std::string transcript = scratch / "refused.log";
    for (int32_t auth : {SmtpClient::Login, SmtpClient::Plain, SmtpClient::CramMd5}) {
        HSmtpClient client;
        Configure(client, SmtpClient::Unencrypted, auth, "Wrong-Secret");
        ASSERT_TRUE(client.SetFrom("a@example.com"));
        ASSERT_TRUE(client.AddTo("b@example.com"));
        EXPECT_FALSE(client.Send(nullptr, transcript.c_str()));
        EXPECT_EQ(client.error, SmtpClient::AuthRefused) << auth;
        ASSERT_NE(client.GetLastReply(), nullptr);
        EXPECT_EQ(std::string(client.GetLastReply()).substr(0, 3), "535");
    }
    const std::string log = ScratchDirectory::Read(transcript);
    EXPECT_EQ(log.find("Wrong-Secret"), std::string::npos) << log;
    EXPECT_EQ(log.find("V3JvbmctU2VjcmV0"), std::string::npos) << log;  // nor its base64
    EXPECT_NE(log.find("AUTH PLAIN ***"), std::string::npos);
}

TEST_F(AiosmtpdServer, SendsThroughSocks5Proxy)
{
    if (!Serve("plain"))
        GTEST_SKIP() << "aiosmtpd cannot start: " << server.Failure();
    const uint16_t proxyPort = FindFreePort();
    ServerProcess proxy;
    if (!proxy.Start({FindProgram("microsocks"), "-i", "127.0.0.1", "-p", std::to_string(proxyPort)}, proxyPort,
                     scratch / "microsocks.log"))
        GTEST_SKIP() << "SOCKS5 proxy cannot start: " << proxy.Failure();
    HSmtpClient client;
    Configure(client, SmtpClient::Unencrypted, SmtpClient::Login);
    // The proxy resolves the server's name itself and takes its first
    // address, which may be ::1; the server listens on 127.0.0.1.
    ASSERT_TRUE(client.SetServer("127.0.0.1", port, SmtpClient::Unencrypted));
    client.SetSocks("127.0.0.1", proxyPort);
    ASSERT_TRUE(client.SetFrom("a@example.com"));
    ASSERT_TRUE(client.AddTo("b@example.com"));
    ASSERT_TRUE(client.SetSubject("via proxy"));
    ASSERT_TRUE(client.Send(nullptr, nullptr)) << client.error << " " << (client.GetLastReply() ?: "");
    EXPECT_NE(Read(1).find("Subject: via proxy"), std::string::npos);
}

// RFC 2195's CRAM-MD5 example, answered by a scripted server.
TEST(SmtpClient, CramMd5OfRfc2195Example)
{
    std::string received;
    LoopbackServer server([&received](int peer) {
        LoopbackServer::Write(peer, "220 ready\r\n");
        received += LoopbackServer::ReadUntil(peer, "\r\n");
        LoopbackServer::Write(peer, "250-hi\r\n250 AUTH CRAM-MD5\r\n");
        received += LoopbackServer::ReadUntil(peer, "CRAM-MD5\r\n");
        LoopbackServer::Write(peer, "334 PDE4OTYuNjk3MTcwOTUyQHBvc3RvZmZpY2UucmVzdG9uLm1jaS5uZXQ+\r\n");
        received += LoopbackServer::ReadUntil(peer, "\r\n");
        LoopbackServer::Write(peer, "235 ok\r\n");
        received += LoopbackServer::ReadUntil(peer, "QUIT\r\n");
        LoopbackServer::Write(peer, "221 bye\r\n");
    });
    HSmtpClient client;
    ASSERT_TRUE(client.SetServer("127.0.0.1", server.Port(), SmtpClient::Unencrypted));
    client.SetHeloName("client.example");
    client.SetAuth(SmtpClient::CramMd5, "tim", "tanstaaftanstaaf");
    ASSERT_TRUE(client.Open(nullptr)) << client.error;
    EXPECT_TRUE(client.Quit());
    EXPECT_NE(received.find("EHLO client.example\r\n"), std::string::npos);
    EXPECT_NE(received.find("dGltIGI5MTNhNjAyYzdlZGE3YTQ5NWI0ZTZlNzMzNGQzODkw\r\n"), std::string::npos) << received;
}

// Scripted servers for replies and failures a real server gives only by accident.
struct ScriptedSmtp {
    ScriptedSmtp(std::string greeting, std::vector<std::pair<std::string, std::string>> script, bool drop = false)
        : server([this, greeting, script, drop](int peer) {
              if (LoopbackServer::PlayScript(peer, greeting, script, received) && !drop) {
                  received += LoopbackServer::ReadUntil(peer, "QUIT\r\n");
                  LoopbackServer::Write(peer, "221 bye\r\n");
              }
          })
    {
    }
    // What the peer received, once its session is over.
    const std::string& Received()
    {
        server.Join();
        return received;
    }
    std::string received;
    LoopbackServer server;
};

void ConfigureScripted(HSmtpClient& client, uint16_t port)
{
    ASSERT_TRUE(client.SetServer("127.0.0.1", port, SmtpClient::Unencrypted));
    client.SetHeloName("client.example");
    client.timeoutMs = 5000;
    ASSERT_TRUE(client.SetFrom("a@example.com"));
}

TEST(SmtpClient, RepliesMapToTheirCodes)
{
    const struct {
        const char* greeting;
        std::vector<std::pair<std::string, std::string>> script;
        int32_t error;
    } cases[] = {
        {"554 no service here\r\n", {}, SmtpClient::TransactionFailed},
        {"421 busy\r\n", {}, SmtpClient::NotAvailable},
        {"220-first\r\n220-second\r\n220 ready\r\n",
         {{"HELO", "250 hi\r\n"}, {"MAIL FROM", "552 too big\r\n"}},
         SmtpClient::StorageExceeded},
        {"220 ready\r\n", {{"HELO", "250 hi\r\n"}, {"MAIL FROM", "451 later\r\n"}}, SmtpClient::LocalError},
        {"220 ready\r\n", {{"HELO", "250 hi\r\n"}, {"MAIL FROM", "551 elsewhere\r\n"}}, SmtpClient::UserNotLocal},
        {"220 ready\r\n", {{"HELO", "250 hi\r\n"}, {"MAIL FROM", "599 odd\r\n"}}, SmtpClient::BadReply},
        {"220 ready\r\n", {{"HELO", "25\r\n"}}, SmtpClient::BadReply},
    };
    for (const auto& c : cases) {
        ScriptedSmtp peer(c.greeting, c.script);
        HSmtpClient client;
        ConfigureScripted(client, peer.server.Port());
        ASSERT_TRUE(client.AddTo("b@example.com"));
        EXPECT_FALSE(client.Send(nullptr, nullptr));
        EXPECT_EQ(client.error, c.error) << c.greeting;
        ASSERT_NE(client.GetLastReply(), nullptr);
    }
}

// Every recipient is asked for, so the failure names all that were refused;
// with one refused nothing is sent. A server that stops answering ends it.
TEST(SmtpClient, RefusedRecipientsAreAllNamedAndNothingIsSent)
{
    using Script = std::vector<std::pair<std::string, std::string>>;
    const Script start = {{"HELO", "250 hi\r\n"}, {"MAIL FROM:<a@example.com>", "250 ok\r\n"}};
    const struct {
        const char* label;
        Script rcpt;
        int32_t error;
        const char* reply;
        std::vector<std::string> refused;
        bool dAsked;
    } cases[] = {
        {"one refused",
         {{"RCPT TO:<b@example.com>", "250 ok\r\n"},
          {"RCPT TO:<c@example.com>", "550 no such user\r\n"},
          {"RCPT TO:<d@example.com>", "250 ok\r\n"}},
         SmtpClient::MailboxUnavailable,
         "550 no such user\r\n",
         {"c@example.com"},
         true},
        {"all refused",
         {{"RCPT TO:<b@example.com>", "551 elsewhere\r\n"},
          {"RCPT TO:<c@example.com>", "452 too many\r\n"},
          {"RCPT TO:<d@example.com>", "501 bad address\r\n"}},
         SmtpClient::BadReply,
         "501 bad address\r\n",
         {"b@example.com", "c@example.com", "d@example.com"},
         true},
        {"no answer", {{"RCPT TO:<b@example.com>", "250 ok\r\n"}}, SmtpClient::BadReply, nullptr, {}, false},
    };
    for (const auto& c : cases) {
        Script script = start;
        script.insert(script.end(), c.rcpt.begin(), c.rcpt.end());
        ScriptedSmtp peer("220 ready\r\n", script, std::string(c.label) == "no answer");
        {
            HSmtpClient client;
            ConfigureScripted(client, peer.server.Port());
            ASSERT_TRUE(client.AddTo("b@example.com, c@example.com"));
            ASSERT_TRUE(client.AddBcc("d@example.com"));
            HByteBuffer copy;
            copy.AppendText("old");
            EXPECT_FALSE(client.Send(&copy, nullptr)) << c.label;
            EXPECT_EQ(client.error, c.error) << c.label;
            if (c.reply != nullptr) {
                EXPECT_STREQ(client.GetLastReply(), c.reply) << c.label;
            }
            EXPECT_EQ(Refused(client), c.refused) << c.label;
            EXPECT_EQ(copy.length, 0u) << c.label;
        }
        EXPECT_EQ(peer.Received().find("RCPT TO:<d@example.com>") != std::string::npos, c.dAsked) << c.label;
        EXPECT_EQ(peer.Received().find("DATA"), std::string::npos) << c.label;
    }
}

TEST(SmtpClient, RefusedTokenIsCancelledWithAnEmptyLine)
{
    ScriptedSmtp peer("220 ready\r\n", {{"EHLO", "250 hi\r\n"},
                                        {"AUTH XOAUTH2 ", "334 eyJzdGF0dXMiOiI0MDEifQ==\r\n"},
                                        {"\r\n", "535 5.7.8 token refused\r\n"}});
    HSmtpClient client;
    ConfigureScripted(client, peer.server.Port());
    client.SetAuth(SmtpClient::XOAuth2, "a@example.com", "token");
    EXPECT_FALSE(client.Open(nullptr));
    EXPECT_EQ(client.error, SmtpClient::AuthRefused);
    EXPECT_STREQ(client.GetLastReply(), "535 5.7.8 token refused\r\n");
}

TEST(SmtpClient, XOAuth2TokenNeverReachesTheTranscript)
{
    ScratchDirectory scratch;
    HByteBuffer response;
    ASSERT_TRUE(BuildXOAuth2Response(response, "a@example.com", "ya29.Token-Secret"));
    const std::string encoded(response.Text(), response.length);
    for (const char* answer : {"235 2.7.0 accepted\r\n", "334 eyJzdGF0dXMiOiI0MDEifQ==\r\n"}) {
        ScriptedSmtp peer("220 ready\r\n",
                          {{"EHLO", "250-hi\r\n250 AUTH XOAUTH2\r\n"}, {"AUTH XOAUTH2 " + encoded, answer}, {"", "535 no\r\n"}});
        const std::string transcript = scratch / "oauth.log";
        {
            HSmtpClient client;
            ConfigureScripted(client, peer.server.Port());
            client.SetAuth(SmtpClient::XOAuth2, "a@example.com", "ya29.Token-Secret");
            EXPECT_EQ(client.Open(transcript.c_str()), answer[0] == '2') << answer;
        }
        EXPECT_NE(peer.Received().find(encoded), std::string::npos);  // it was sent
        const std::string log = ScratchDirectory::Read(transcript);
        EXPECT_NE(log.find("AUTH XOAUTH2 ***"), std::string::npos) << log;
        EXPECT_EQ(log.find("Token-Secret"), std::string::npos) << log;
        EXPECT_EQ(log.find(encoded), std::string::npos) << log;
    }
}

// Reply lines and whole replies have bounds: a longer one is refused, not
// read on (and searched again) for as long as the server keeps sending.
TEST(SmtpClient, OverlongRepliesAreRefused)
{
    const auto lines = [](int count) {
        std::string text;
        for (int line = 0; line < count; ++line)
            text += "220-" + std::string(996, 'x') + "\r\n";
        return text + "220 ok\r\n";
    };
    const struct {
        std::string greeting;
        bool accepted;
    } cases[] = {
        {"220 " + std::string(500, 'x') + "\r\n", true},
        {"220 " + std::string(4090, 'x') + "\r\n", true},
        {"220 " + std::string(4091, 'x') + "\r\n", false},
        {"220-" + std::string(4091, 'x') + "\r\n220 ok\r\n", false},
        {lines(60), true},
        {lines(70), false},  // more than 64 KiB in all
    };
    for (const auto& c : cases) {
        ScriptedSmtp peer(c.greeting, {{"", "554 no\r\n"}});
        {
            HSmtpClient client;
            ConfigureScripted(client, peer.server.Port());
            ASSERT_TRUE(client.AddTo("b@example.com"));
            EXPECT_FALSE(client.Send(nullptr, nullptr));
            EXPECT_EQ(client.error, c.accepted ? SmtpClient::TransactionFailed : SmtpClient::BadReply)
                << c.greeting.size();
        }
        EXPECT_EQ(peer.Received().rfind(c.accepted ? "HELO" : "QUIT", 0), 0u) << c.greeting.size();
    }
}

TEST(SmtpClient, StallingServerHitsTheDeadline)
{
    LoopbackServer server([](int peer) {
        LoopbackServer::Write(peer, "220 ready\r\n");
        LoopbackServer::ReadUntil(peer, "never");  // answers nothing more
    });
    HSmtpClient client;
    ConfigureScripted(client, server.Port());
    client.timeoutMs = 500;
    ASSERT_TRUE(client.AddTo("b@example.com"));
    const auto started = std::chrono::steady_clock::now();
    EXPECT_FALSE(client.Send(nullptr, nullptr));
    EXPECT_EQ(client.error, SmtpClient::BadReply);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
}

TEST(SmtpClient, ServerDroppingMidReplyIsABadReply)
{
    ScriptedSmtp peer("220 ready\r\n", {{"HELO", "250-hi\r\n250-PIPE"}}, true);
    HSmtpClient client;
    ConfigureScripted(client, peer.server.Port());
    ASSERT_TRUE(client.AddTo("b@example.com"));
    EXPECT_FALSE(client.Send(nullptr, nullptr));
    EXPECT_EQ(client.error, SmtpClient::BadReply);
}

TEST(SmtpClient, MissingRecipientsOrSenderFailBeforeConnecting)
{
    HSmtpClient client;
    ASSERT_TRUE(client.SetServer("127.0.0.1", 1, SmtpClient::Unencrypted));
    EXPECT_FALSE(client.Send(nullptr, nullptr));
    EXPECT_EQ(client.error, SmtpClient::NoRecipients);
    ASSERT_TRUE(client.AddTo("b@example.com"));
    EXPECT_FALSE(client.Send(nullptr, nullptr));
    EXPECT_EQ(client.error, SmtpClient::NoSender);
    EXPECT_FALSE(client.SetFrom("not an address"));
    EXPECT_EQ(client.error, SmtpClient::BadArgument);
    EXPECT_FALSE(client.SetPriority(6));
    EXPECT_FALSE(client.SetCharset("no-such-charset"));
    EXPECT_STREQ(client.charset, "UTF-8");
}

}  // namespace
