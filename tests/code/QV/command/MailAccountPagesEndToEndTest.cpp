// The mail's default pages behind a real lighttpd, against a private
// Dovecot (POP3 over TLS) and aiosmtpd (SMTP with STARTTLS and a login) on
// loopback: the administrator adds the server and the limits on
// MailServers, a user adds his account on MailAccount (each saved only
// after its connection test), receives and opens a mail on MailRead, and
// replies and forwards with attachments on MailCompose. What aiosmtpd
// holds afterwards is read with Python's email under policy.strict, and
// the stores by the object model.
#include <gtest/gtest.h>
#include <picojson.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "../program/LoginBrowser.h"
#include "QV/program/ProgramEntry.h"
#include "ScratchDirectory.h"
#include "ServerProcess.h"
#include "TestCertificates.h"
#include "mailclient/DovecotServer.h"
#include "mailclient/SmtpReceiver.h"
#include "QVObject/mail/MailSizes.h"
#include "objects/btree/HTimeStampMap.h"
#include "objects/model/HTarget.h"

namespace browser_tests {
namespace {

// AccountForm pastes the passwords into a form body without percent-encoding, so they hold only
// letters, digits and hyphens. The tests also search pages and files for them, so they must be
// texts that occur nowhere else there.
constexpr char kPopPassword[] = "pop-Secret9";
constexpr char kSmtpUser[] = "alice";
constexpr char kSmtpPassword[] = "s3cret-Pass";
// The attachment of the received mail, and the file attached to the reply.
constexpr char kOriginalFile[] = "minutes of the meeting\r\nline two\r\n";
// A null byte stands in the middle, so a std::string made from the bare pointer would end there.
// Uses pass sizeof minus 1 as the length, which drops only the literal's terminator.
constexpr char kReplyFile[] = "\x89PNG\r\n\x1a\n binary \x00\xff\xfe bytes";

// Hashes by pointer and length, so null bytes count. The result is compared as text with the
// "sha256" of the Python reader, so both must use the same letter case.
std::string Hex256(const std::string& bytes)
{
    HBasicString<> digest;
    Sha256HexString(digest, bytes.data(), static_cast<int>(bytes.size()), false);
    return digest.GetText();
}

// The text between the first open and the next close, or "" when either is not found. With "a[7]",
// "[" and "]": start is 1, end is 3, and substr(2, 1) gives "7". Callers check for "" themselves.
std::string Between(const std::string& text, const std::string& open, const std::string& close)
{
    const size_t start = text.find(open);
    if (start == std::string::npos)
        return "";
    // The search starts behind the opening mark because the callers' openings begin with the
    // closing mark itself. From start it would find that one, and the length below would wrap
    // around to the rest of the page.
    const size_t end = text.find(close, start + open.size());
    return end == std::string::npos ? "" : text.substr(start + open.size(), end - start - open.size());
}

// One element of a user's mail as the store holds it.
struct StoredElement {
    // The object's id in the store, which the pages take as EID, Reply or Forward.
    uint32_t id = 0;
    std::string type, subject;
    bool read = false;
    // Both folder flags stay false for an element without a folder link.
    bool inSent = false;
    bool inInbox = false;
};

// lighttpd and the test CA live for a suite; Dovecot, the SMTP receiver, the administrator file
// and the personal stores are made anew for each test. A test that needs an account calls
// MakeServerAndAccount first, drives the pages with Browse, and then reads the outcome with
// Elements and Delivered.
class MailAccountPages : public LoginThroughLighttpd {
protected:
    // Hides the base's suite set-up without calling it, because this lighttpd needs a CA in its
    // environment. The order is fixed: the directory, the authority that works in it, then the
    // server whose configuration names the certificate. MailInChromium inherits this, so its suite
    // runs it again.
    static void SetUpTestSuite()
    {
        // For Elements, which opens a store inside the test process and casts what it reads to
        // HTarget and HTimeStampMap.
        RegisterStoredClasses();
        s_certificates = new ScratchDirectory;
        s_authority = new TestCertificateAuthority(s_certificates->Path(), "mail");
        // The CGI program trusts the test CA only.
        s_server = new LighttpdServer(QV_SOURCE_ROOT, QV_EXECUTABLE,
                                      "server.modules += (\"mod_setenv\")\nsetenv.set-environment = (\"SSL_CERT_FILE\" => \"" +
                                          s_authority->CertificatePath() + "\")");
    }
    // Takes things down in reverse: the base's part first, while the certificate file still
    // exists, then the authority, then its directory. The pointers go back to null because the
    // suite of MailInChromium uses the same statics.
    static void TearDownTestSuite()
    {
        LoginThroughLighttpd::TearDownTestSuite();
        delete s_authority;
        s_authority = nullptr;
        delete s_certificates;
        s_certificates = nullptr;
    }
    // The base's set-up comes first, as everything below uses its Home() and m_ids. A failed
    // ASSERT here ends the set-up, and GoogleTest then skips the test body but still runs
    // TearDown.
    void SetUp() override
    {
        LoginThroughLighttpd::SetUp();
        std::ofstream(Home() + "/tx5/module/Mail");
        // hanako may enter the administration.
        HBasicString<> digest;
        ASSERT_TRUE(MakePasswordDigest(digest, "admin-pw"));
        // The first line is the digest, a colon and a time one hour from now, which stays in the
        // future while a test runs; the second is the user's id. The temporary stream closes the
        // file at the end of the statement.
        std::ofstream(Home() + "/tx5/data/admin") << digest.GetText() << ":" << time(nullptr) + 3600 << "\r\n"
                                                  << m_ids["hanako"] << "\r\n";
        // Tests of a suite share the installation. Without this, mail of an earlier test would
        // still be in the store and the exact element counts below would fail.
        for (const auto& entry : std::filesystem::directory_iterator(Home() + "/tx5/data/personal"))
            std::filesystem::remove_all(entry.path());
        // The mail waiting for taro, with an attachment.
        std::filesystem::create_directories(m_mailServers / "home/taro/Maildir/new");
        // Written straight into the Maildir, as if just delivered, and in binary so the line ends
        // stay CR LF. The base64 part must stay in step with kOriginalFile, whose hash the
        // forwarded attachment is compared with.
        std::ofstream(m_mailServers / "home/taro/Maildir/new/1.original", std::ios::binary)
            << "From: Hanako Sato <hanako@example.com>\r\n"
               "To: taro@example.com\r\n"
               "Subject: Meeting minutes\r\n"
               "Date: Mon, 14 Oct 2030 10:00:00 +0900\r\n"
               "Message-ID: <minutes-1@example.com>\r\n"
               "MIME-Version: 1.0\r\n"
               "Content-Type: multipart/mixed; boundary=\"b1\"\r\n\r\n"
               "--b1\r\nContent-Type: text/plain; charset=us-ascii\r\n\r\nPlease read the minutes.\r\n"
               "--b1\r\nContent-Type: text/plain; charset=us-ascii\r\n"
               "Content-Disposition: attachment; filename=\"minutes.txt\"\r\n"
               "Content-Transfer-Encoding: base64\r\n\r\n"
               "bWludXRlcyBvZiB0aGUgbWVldGluZw0KbGluZSB0d28NCg==\r\n"
               "--b1--\r\n";
        ASSERT_TRUE(m_dovecot.Start(m_mailServers, *s_authority, "taro:{PLAIN}" + std::string(kPopPassword) + "\n"))
            << m_dovecot.Failure();
        ASSERT_TRUE(m_smtp.Start(m_mailServers, s_authority->Issue("smtp", "localhost"), 0, "", "starttls"))
            << m_smtp.Failure();
    }
    // Runs after a failed or skipped set-up too. Removing a file that is not there only returns
    // false, so the two removals need no check.
    void TearDown() override
    {
        m_smtp.Stop();
        std::filesystem::remove(Home() + "/tx5/data/admin");
        std::filesystem::remove(Home() + "/tx5/module/Mail");
    }

    // Not static, since the ports are those of the servers this test started; it is of use only
    // after SetUp. POP3EncryptionType 1 goes with Dovecot's TLS port, SMTPEncryptionType 2 with
    // the receiver started as "starttls".
    std::string ServerForm() const
    {
        return "page=MailServers&Do=Add&rw=1&Name=Loopback&SMTP=localhost&SMTPPort=" + std::to_string(m_smtp.Port()) +
               "&SMTPEncryption=1&SMTPEncryptionType=2&SMTPAuth=1&SMTPType=2&SMTPAccount=1&POP3=localhost&POP3Port=" +
               std::to_string(m_dovecot.TlsPort()) + "&POP3Encryption=1&POP3EncryptionType=1";
    }
    // The form of a new account: MailAccountID is 0 and Code is empty, where a later save posts
    // the account's own id. The server argument is the id that the MailServers page showed after
    // adding it.
    static std::string AccountForm(const std::string& server)
    {
        return std::string("page=MailAccount&Do=Save&rw=1&MailAccountID=0&Code=&Mail=taro%40example.com&MailServerID=") +
               server + "&Name=taro&Password=" + kPopPassword + "&SMTPName=" + kSmtpUser +
               "&SMTPPassword=" + kSmtpPassword;
    }
    // The administrator's server and taro's account; the server's id
    // (m_account: the account's).
    std::string MakeServerAndAccount()
    {
        // Two browser sessions in a fixed order: the account form needs the id that the
        // administrator's post answers with. The second login is to the administration and follows
        // the user's login.
        auto answers = Browse({Login("hanako", "hana-pw", "&page=QVIndex"), AdminLogin("admin-pw", "MailServers"),
                               Posted(ServerForm(), "?page=MailServers")});
        // EXPECT and not ASSERT, because ASSERT returns without a value and this function returns
        // a string. That is why each later use of an answer checks the size again before indexing.
        EXPECT_EQ(answers.size(), 3u);
        const std::string server = answers.size() == 3 ? Between(answers[2].body, "<span id=\"server\">", "<") : "";
        EXPECT_FALSE(server.empty()) << (answers.size() == 3 ? answers[2].body : "");
        answers = Browse({Login("taro", "secret1"), Posted(AccountForm(server), "?page=MailAccount")});
        EXPECT_EQ(answers.size(), 2u);
        EXPECT_TRUE(answers.size() == 2 && Shows(answers[1], "<span id=\"mail\">taro@example.com</span>"))
            << (answers.size() == 2 ? answers[1].body : "");
        // Kept in the fixture for the send forms, which name the account by this id.
        m_account = answers.size() == 2 ? Between(answers[1].body, "<span id=\"account\">", "<") : "";
        EXPECT_FALSE(m_account.empty());
        return server;
    }

    // taro's mail elements, as the object model reads his personal store.
    std::vector<StoredElement> Elements()
    {
        // Reads the SQLite file directly, between browser sessions and not through a page. When
        // the store or the map cannot be reached, a failure is recorded and the list comes back
        // empty, so the size assertions of the callers stop the test.
        std::vector<StoredElement> elements;
        HSQLiteDatabase store;
        HDatabaseException error(0);
        // A personal store is named after the user's id, not the login name.
        const std::string path = Home() + "/tx5/data/personal/" + m_ids["taro"] + ".odbx";
        if (!store.Open(path.c_str(), 1, &error, 10, nullptr)) {
            ADD_FAILURE() << "no personal store " << path;
            return elements;
        }
        // Each step passes a null on to the next, and dynamic_cast of null is null, so a missing
        // "Personal" or "Mail" ends in the one check of map below.
        HObject* root = store.GetObject("Personal");
        auto* mail = dynamic_cast<HTarget*>(root ? root->GetObject("Mail") : nullptr);
        auto* map = dynamic_cast<HTimeStampMap*>(mail ? mail->GetObject("Elements") : nullptr);
        // The two folders are looked up once, before the walk, to compare each element's folder
        // with them.
        HObject* sent = mail ? mail->GetRelation("Sent", RELATION_PEER, nullptr) : nullptr;
        HObject* inbox = mail ? mail->GetRelation("Inbox", RELATION_PEER, nullptr) : nullptr;
        if (!map) {
            ADD_FAILURE() << "no element map";
            return elements;
        }
        WalkMailsAscending(map, false, [&](HPersist* object) {
            auto* element = dynamic_cast<HTarget*>(object);
            if (!element)
                return;
            // Everything is copied into plain values, since the list is used after the store is
            // closed.
            StoredElement entry;
            entry.id = element->GetID();
            entry.type = element->GetProperty("ElementType")->GetString();
            // A mail may have no subject text; a std::string must not be built from null.
            const char* subject = element->GetProperty("Subject")->GetString();
            entry.subject = subject ? subject : "";
            entry.read = element->GetProperty("Read")->GetInt() != 0;
            // Folders are compared by object id, after the null checks. With Sent as 12 and Inbox
            // as 11, a folder link to 12 gives inSent true and inInbox false.
            HObject* folder = element->GetRelation("Folder", RELATION_MAP_LINK, nullptr);
            entry.inSent = folder && sent && folder->GetID() == sent->GetID();
            entry.inInbox = folder && inbox && folder->GetID() == inbox->GetID();
            elements.push_back(entry);
        });
        store.Close(nullptr);
        return elements;
    }

    // What aiosmtpd stored, as Python's email under policy.strict reads it.
    picojson::array Delivered() const
    {
        // picojson::parse returns an error text that is empty on success. Output that is no JSON
        // array records a failure and becomes an empty array, so callers stop at their size
        // assertion and not in a get on the wrong type.
        picojson::value read;
        const std::string output = RunPythonReference("read_sent_strict.py", m_smtp.Spool());
        EXPECT_TRUE(picojson::parse(read, output).empty() && read.is<picojson::array>()) << output;
        return read.is<picojson::array>() ? read.get<picojson::array>() : picojson::array{};
    }

    inline static ScratchDirectory* s_certificates = nullptr;
    inline static TestCertificateAuthority* s_authority = nullptr;
    // Empty until MakeServerAndAccount has run.
    std::string m_account;
    // Declared before the two servers that work in it: members are destroyed in reverse order, so
    // the directory is still there when their destructors run.
    ScratchDirectory m_mailServers;
    DovecotServer m_dovecot;
    SmtpReceiver m_smtp;
};

TEST_F(MailAccountPages, TheAdministratorKeepsServersAndLimitsAndTheUserSeesOnlyAPlaceholder)
{
    // Limits: the form stores them, and a cap of the installation holds
    // them below it.
    auto answers = Browse({Login("hanako", "hana-pw", "&page=QVIndex"), AdminLogin("admin-pw", "MailServers"),
                           Posted("page=MailServers&Do=Limit&rw=1&SendLimit=2048&ReceiveLimit=300", "?page=MailServers"),
                           Get("MailServers")});
    // Answers match the steps by index, with the login at 0, so the count is asserted before any
    // of them is read.
    ASSERT_EQ(answers.size(), 4u);
    EXPECT_TRUE(Shows(answers[1], "Mail servers")) << answers[1].status << answers[1].error << answers[1].body;
    EXPECT_EQ(answers[2].error, "") << answers[2].body;
    EXPECT_TRUE(Shows(answers[3], "<span id=\"send\">2048</span>")) << answers[3].body;
    EXPECT_TRUE(Shows(answers[3], "<span id=\"receive\">300</span>")) << answers[3].body;
    // A user without the administrator's session is sent to the
    // administrator's login and changes nothing.
    answers = Browse({Login("taro", "secret1"),
                      Posted("page=MailServers&Do=Limit&rw=1&SendLimit=1&ReceiveLimit=1", "?page=MailServers"),
                      Posted(ServerForm(), "?page=MailServers"), Get("MailServers")});
    ASSERT_EQ(answers.size(), 4u);
    for (int step : {1, 2, 3})
        EXPECT_FALSE(Shows(answers[step], "Size limits")) << answers[step].body;
    // Read back as the administrator: the limit is still 2048 and not the 1 that taro posted, and
    // no server "Loopback" exists. This has to come before MakeServerAndAccount, which adds a
    // server of that name.
    answers = Browse({Login("hanako", "hana-pw", "&page=QVIndex"), AdminLogin("admin-pw", "MailServers")});
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_TRUE(Shows(answers[1], "<span id=\"send\">2048</span>")) << answers[1].body;
    EXPECT_FALSE(Shows(answers[1], "Loopback"));

    const std::string server = MakeServerAndAccount();
    // The account form shows the placeholder, never a stored password.
    answers = Browse({Login("taro", "secret1"), Get("MailAccount")});
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_TRUE(Shows(answers[1], "value=\"***************\"")) << answers[1].body;
    // The page is searched for the clear passwords and for the "enc1:" mark alike; none of them
    // may reach the browser.
    for (const char* secret : {kPopPassword, kSmtpPassword, "enc1:"})
        EXPECT_FALSE(Shows(answers[1], secret)) << secret;
    // Saving the form again with the placeholder keeps the passwords: the
    // next receive still logs in.
    const std::string account = Between(answers[1].body, "<span id=\"account\">", "<");
    // An empty id would not name the existing account, and the save below would test something
    // else.
    ASSERT_FALSE(account.empty());
    answers = Browse({Login("taro", "secret1"),
                      Posted("page=MailAccount&Do=Save&rw=1&MailAccountID=" + account +
                                 "&Code=***************&Mail=taro%40example.com&MailServerID=" + server +
                                 "&Name=taro&Password=***************&SMTPName=alice&SMTPPassword=***************",
                             "?page=MailAccount"),
                      Posted("page=MailRead&Do=Receive&rw=1", "?page=MailRead")});
    ASSERT_EQ(answers.size(), 3u);
    EXPECT_TRUE(Shows(answers[2], "id=\"received\"")) << answers[2].body;
    EXPECT_NE(m_dovecot.Log().find("Login: user=<taro>"), std::string::npos) << m_dovecot.Log();
}

// The OAuth session ids of a real session: two in one request (same process,
// same second) and one in the next request all differ, so they come from
// the system's random source and not from the process id and the time.
TEST_F(MailAccountPages, OAuthSessionIdsAreRandom)
{
    // Both ids are made in a single run of the page, and each is printed in a paragraph of its own
    // so that Between can pick it out.
    WritePage("OAuthSession", "'$a = $Command.Mail.CreateOAuthSession\n'$b = $Command.Mail.CreateOAuthSession\n"
                              "<p id=\"a\">$a</p><p id=\"b\">$b</p>\n");
    const auto answers = Browse({Login("taro", "secret1"), Get("OAuthSession&rw=1"), Get("OAuthSession&rw=1")});
    ASSERT_EQ(answers.size(), 3u);
    const std::vector<std::string> ids = {Between(answers[1].body, "<p id=\"a\">", "<"),
                                          Between(answers[1].body, "<p id=\"b\">", "<"),
                                          Between(answers[2].body, "<p id=\"a\">", "<")};
    // regex_match has to cover the whole text, so an empty id, a longer one or one with capital
    // letters fails.
    const std::regex hex("[0-9a-f]{32}");
    for (const std::string& id : ids)
        EXPECT_TRUE(std::regex_match(id, hex)) << id << answers[1].body;
    EXPECT_NE(ids[0], ids[1]);
    EXPECT_NE(ids[0], ids[2]);
    EXPECT_NE(ids[1], ids[2]);
}

TEST_F(MailAccountPages, AUserReceivesOpensRepliesAndForwardsWithAttachments)
{
    MakeServerAndAccount();
    auto answers = Browse({Login("taro", "secret1"), Posted("page=MailRead&Do=Receive&rw=1", "?page=MailRead")});
    ASSERT_EQ(answers.size(), 2u);
    ASSERT_TRUE(Shows(answers[1], "id=\"received\"")) << answers[1].body;
    std::vector<StoredElement> elements = Elements();
    ASSERT_EQ(elements.size(), 1u);
    // A copy, because elements is filled again at the end of the test.
    const StoredElement received = elements[0];
    EXPECT_EQ(received.type, "Mail");
    EXPECT_TRUE(received.inInbox);
    EXPECT_FALSE(received.read);
    const std::string eid = std::to_string(received.id);
    // The account keeps no mail on the server: Dovecot holds none after the receive.
    std::vector<std::string> onServer;
    // A Maildir keeps new messages in "new" and moves them to "cur" once the server has taken note
    // of them, so a mail left behind could be in either.
    for (const char* sub : {"new", "cur"})
        for (const auto& entry : std::filesystem::directory_iterator(m_mailServers / ("home/taro/Maildir/" + std::string(sub))))
            onServer.push_back(entry.path().filename().string());
    // The message after the macro is evaluated only on failure, when the list has an entry;
    // front() is not called on an empty one. The same holds for at("error") further down.
    EXPECT_TRUE(onServer.empty()) << onServer.front();

    // Opening it marks it read; the reply form is filled from it.
    answers = Browse({Login("taro", "secret1"), Get("MailRead&EID=" + eid), Get("MailCompose&Reply=" + eid)});
    ASSERT_EQ(answers.size(), 3u);
    EXPECT_TRUE(Shows(answers[1], "<span id=\"subject\">Meeting minutes</span>")) << answers[1].body;
    EXPECT_TRUE(Shows(answers[1], "Please read the minutes.")) << answers[1].body;
    EXPECT_TRUE(Shows(answers[2], "value=\"Re: Meeting minutes\"")) << answers[2].body;
    EXPECT_TRUE(Elements()[0].read);

    // The reply carries a file uploaded on the page; the forward the
    // received mail's own attachment.
    Step attach = Posted("page=MailCompose&Do=Attach&rw=1&Reply=" + eid, "?page=MailCompose&Reply=" + eid);
    // The form field "File" carries a file name and the bytes, with the length given because of
    // the null byte.
    attach.files["File"] = {"chart.png", std::string(kReplyFile, sizeof kReplyFile - 1)};
    answers = Browse({Login("taro", "secret1"), attach});
    ASSERT_EQ(answers.size(), 2u);
    // The page answers with its own name for the uploaded file, which the send form hands back as
    // File. The upload has to outlast the session, as the send follows a new login.
    const std::string file = Between(answers[1].body, "<span id=\"file\">", "<");
    ASSERT_FALSE(file.empty()) << answers[1].body;
    // Subject and text are percent-encoded by hand; the checks below expect them decoded,
    // "Re%3A+Meeting+minutes" as "Re: Meeting minutes".
    answers = Browse({Login("taro", "secret1"),
                      Posted("page=MailCompose&Do=Send&rw=1&MailAccountID=" + m_account + "&Reply=" + eid + "&File=" + file +
                                 "&To=hanako%40example.com&Subject=Re%3A+Meeting+minutes&Data=Thanks%2C+see+the+chart.",
                             "?page=MailCompose&Reply=" + eid),
                      Posted("page=MailCompose&Do=Send&rw=1&MailAccountID=" + m_account + "&Forward=" + eid +
                                 "&To=jiro%40example.com&Subject=Fw%3A+Meeting+minutes&Data=For+you.",
                             "?page=MailCompose&Forward=" + eid)});
    ASSERT_EQ(answers.size(), 3u);
    EXPECT_TRUE(Shows(answers[1], "id=\"sent\"")) << answers[1].body;
    EXPECT_TRUE(Shows(answers[2], "id=\"sent\"")) << answers[2].body;

    const picojson::array delivered = Delivered();
    ASSERT_EQ(delivered.size(), 2u);
    // Relies on the reader listing the mails in the order they were sent: the reply first, then
    // the forward.
    const auto& reply = delivered[0].get<picojson::object>();
    const auto& forward = delivered[1].get<picojson::object>();
    for (const auto* message : {&reply, &forward}) {
        ASSERT_EQ(message->count("error"), 0u) << message->at("error").get<std::string>();
        EXPECT_EQ(message->at("sender").get<std::string>(), "taro@example.com");
    }
    EXPECT_EQ(reply.at("subject").get<std::string>(), "Re: Meeting minutes");
    EXPECT_EQ(reply.at("recipients").get<picojson::array>().size(), 1u);
    EXPECT_EQ(reply.at("recipients").get<picojson::array>()[0].get<std::string>(), "hanako@example.com");
    EXPECT_NE(reply.at("body").get<std::string>().find("Thanks, see the chart."), std::string::npos);
    ASSERT_EQ(reply.at("attachments").get<picojson::array>().size(), 1u);
    const auto& chart = reply.at("attachments").get<picojson::array>()[0].get<picojson::object>();
    EXPECT_EQ(chart.at("filename").get<std::string>(), "chart.png");
    // Equal hashes show that the null byte and the bytes above 127 came through unchanged.
    EXPECT_EQ(chart.at("sha256").get<std::string>(), Hex256(std::string(kReplyFile, sizeof kReplyFile - 1)));
    EXPECT_EQ(forward.at("subject").get<std::string>(), "Fw: Meeting minutes");
    EXPECT_EQ(forward.at("recipients").get<picojson::array>()[0].get<std::string>(), "jiro@example.com");
    ASSERT_EQ(forward.at("attachments").get<picojson::array>().size(), 1u);
    const auto& minutes = forward.at("attachments").get<picojson::array>()[0].get<picojson::object>();
    EXPECT_EQ(minutes.at("filename").get<std::string>(), "minutes.txt");
    // The plain conversion to std::string is enough here, as this text has no null byte inside.
    EXPECT_EQ(minutes.at("sha256").get<std::string>(), Hex256(kOriginalFile));

    // The store: the received mail, and each sent one once, in Sent.
    elements = Elements();
    int sent = 0;
    for (const StoredElement& element : elements) {
        if (element.type != "SentMail")
            continue;
        ++sent;
        EXPECT_TRUE(element.inSent) << element.subject;
    }
    EXPECT_EQ(sent, 2);
    // One received mail and two sent ones; a copy stored twice or filed as another type would
    // raise the total.
    EXPECT_EQ(elements.size(), 3u);

    // After saving, receiving and sending, no file of the installation (its
    // logs, stores, sessions and mail files) holds a password in clear.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(Home() + "/tx5")) {
        if (!entry.is_regular_file())
            continue;
        const std::string bytes = FileBytes(entry.path().string());
        for (const char* secret : {kPopPassword, kSmtpPassword})
            EXPECT_EQ(bytes.find(secret), std::string::npos) << entry.path() << " holds " << secret;
    }
}

} // namespace
} // namespace browser_tests

namespace browser_tests {
namespace {

// The compose page in a real browser: Debian's Chromium, headless, driven by
// chromedriver (started here on a free loopback port, stopped by its pid)
// through Python's selenium.
class MailInChromium : public MailAccountPages {
protected:
    void SetUp() override
    {
        // Skips before the base's set-up, so no mail server is started for a test that cannot run.
        if (FindProgram("chromium").empty() || FindProgram("chromedriver").empty())
            GTEST_SKIP() << "chromium and chromedriver are not installed";
        MailAccountPages::SetUp();
        // The same port goes to chromedriver's command line and, in the test, to the script that
        // connects to it.
        m_port = FindFreePort();
        ASSERT_TRUE(m_driver.Start({FindProgram("chromedriver"), "--port=" + std::to_string(m_port)}, m_port,
                                   Home() + "/tx5/log/chromedriver.log"))
            << m_driver.Failure();
    }
    void TearDown() override
    {
        // The browser's driver stops first, while the servers it talks to are still up.
        m_driver.Stop();
        MailAccountPages::TearDown();
    }

    ServerProcess m_driver;
    uint16_t m_port = 0;
};

TEST_F(MailInChromium, AMailComposedWithAnAttachmentReachesTheServerOnceAndSentOnce)
{
    MakeServerAndAccount();
    // Bytes of every value, so that any change on the way shows.
    std::string bytes;
    // 7 is odd, so each run of 256 bytes holds every value once. Adding i / 256 shifts each run by
    // one: byte 0 is 0 and byte 256 is 1793 & 0xff = 1. Without it the pattern would repeat, and a
    // lost or doubled block would be harder to tell.
    for (int i = 0; i < 3000; ++i)
        bytes += static_cast<char>((i * 7 + i / 256) & 0xff);
    const std::string path = m_mailServers / "report.bin";
    std::ofstream(path, std::ios::binary) << bytes;
    // The script reads its input by line: driver address, site address, user and password, file
    // path, recipient, subject, text. The order must match the script.
    const std::string input = "http://127.0.0.1:" + std::to_string(m_port) + "\n" + s_server->BaseURL() +
                              "\ntaro secret1\n" + path + "\nhanako@example.com\nQuarterly report\nThe report is attached.\n";
    const std::string output = RunPythonReference("chromium_mail_compose.py", input);
    // The script's output serves as its progress report. Both marks are asserted, so the spool is
    // read only after the page has said that the mail was sent.
    ASSERT_NE(output.find("attached "), std::string::npos) << output;
    ASSERT_NE(output.find("\nsent"), std::string::npos) << output;

    const picojson::array delivered = Delivered();
    // Exactly one: a form submitted twice by the browser would show here as a second mail.
    ASSERT_EQ(delivered.size(), 1u);
    const auto& mail = delivered[0].get<picojson::object>();
    ASSERT_EQ(mail.count("error"), 0u) << mail.at("error").get<std::string>();
    EXPECT_EQ(mail.at("subject").get<std::string>(), "Quarterly report");
    EXPECT_EQ(mail.at("recipients").get<picojson::array>()[0].get<std::string>(), "hanako@example.com");
    EXPECT_NE(mail.at("body").get<std::string>().find("The report is attached."), std::string::npos);
    ASSERT_EQ(mail.at("attachments").get<picojson::array>().size(), 1u);
    const auto& file = mail.at("attachments").get<picojson::array>()[0].get<picojson::object>();
    EXPECT_EQ(file.at("filename").get<std::string>(), "report.bin");
    EXPECT_EQ(file.at("sha256").get<std::string>(), Hex256(bytes));
    // Once in Sent.
    int sent = 0;
    // Filtered by type and subject, so the waiting mail that SetUp placed cannot be counted. The
    // list returned by Elements lives until the loop ends.
    for (const StoredElement& element : Elements()) {
        if (element.type == "SentMail" && element.subject == "Quarterly report") {
            ++sent;
            EXPECT_TRUE(element.inSent);
        }
    }
    EXPECT_EQ(sent, 1);
}

} // namespace
} // namespace browser_tests
