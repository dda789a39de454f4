// The Mail service through lighttpd on a user's real mail: the
// administrator's server and taro's account are made on the mail pages, a
// mail is received from a private Dovecot (POP3 over TLS) on loopback, and
// the API then lists, files, moves and deletes it as taro. The personal
// store is read back by the object model after each write; another user
// asking for taro's ids finds nothing and changes nothing.
#include <gtest/gtest.h>
#include <picojson.h>

#include <filesystem>
#include <fstream>
#include <algorithm>
#include <ctime>
#include <regex>
#include <sstream>
#include <string>

#include "ChildProcesses.h"
#include "QV/program/ProgramEntry.h"
#include "QVObject/mail/MailSizes.h"
#include "ScratchDirectory.h"
#include "TestCertificates.h"
#include "mailclient/DovecotServer.h"
#include "mailclient/SmtpReceiver.h"
#include "objects/btree/HTimeStampMap.h"
#include "objects/model/HTarget.h"
#include "objects/model/HVector.h"
#include "papi/ServiceAnswers.h"
#include "papi/SoapRequests.h"
#include "papi/StoreSetUp.h"
#include "papi/ZeepCalls.h"
#include "script/TextEncodings.h"

using namespace browser_tests;
using namespace soap_requests;

namespace {

// Runs Mail service requests through a real web server against a real mailbox and SMTP receiver.
// SetUp starts both mail servers, creates the account on the web pages and receives the mail, so
// each test starts with known mail ids. Ask and AsTaro send one SOAP request; Stored then reads
// the personal store directly, and Delivered reads what reached the receiver. A typical test asks,
// checks the error and cause, and compares those two records. A derived fixture adds a message
// with attachments and a cabinet store. The last tests cover a strict SOAP client, session tokens
// and size limits.
constexpr char kPopPassword[] = "pop-Secret9";

// Returns what lies between the first open and the first close after it, or an empty string when
// either is missing. An empty value between the two looks the same as no match, so callers that
// need the value assert that it is not empty.
std::string Between(const std::string& text, const std::string& open, const std::string& close)
{
    const size_t start = text.find(open);
    if (start == std::string::npos)
        return "";
    // The search for close starts behind open, which matters where open itself contains the
    // closing text: in a pattern ending in key=", the quotes of open would otherwise be taken for
    // the end.
    const size_t end = text.find(close, start + open.size());
    return end == std::string::npos ? "" : text.substr(start + open.size(), end - start - open.size());
}

// taro's mail as his personal store holds it.
struct StoredMail {
    uint32_t id = 0;
    std::string type;
    // 0 when the mail has no folder relation.
    uint32_t folder = 0;
    std::string subject;
    std::vector<uint32_t> fileIDs;  // a draft's cabinet files
    std::vector<uint32_t> files;    // a sent mail's kept files
    // Empty when the store has no text for it; the tests see "forward" and "reply" here.
    std::string iconType;
};

// A plain copy of what the tests look at. It holds no pointers into the store, so it stays usable
// after the store is closed and shows the moment it was taken; a test calls Stored again after
// each write.
struct StoredState {
    std::vector<StoredMail> mails;
    // 0 stands for a folder that was not found.
    uint32_t inbox = 0, trash = 0, unsent = 0;
    std::map<uint32_t, std::string> folderNames;  // folders with a "Name"

    // The pointer refers into this state's vector. Assigning a new state to the same variable
    // invalidates it, so a test has to look the mail up again after such an assignment.
    const StoredMail* Find(uint32_t id) const
    {
        for (const StoredMail& mail : mails) {
            if (mail.id == id)
                return &mail;
        }
        return nullptr;
    }
    size_t Count(const std::string& type) const
    {
        size_t count = 0;
        // A comparison adds 1 when it holds and 0 when not.
        for (const StoredMail& mail : mails)
            count += mail.type == type;
        return count;
    }
};

// The fixture for a user with one account and one received mail. The web server and the
// certificate authority are shared by the suite, while the mail servers and the personal stores
// are made anew for each test.
class MailService : public LoginThroughLighttpd {
protected:
    // The order is fixed by what each step uses: the authority writes into the certificate folder,
    // and the web server is given the path of the authority's certificate. SSL_CERT_FILE names the
    // certificates OpenSSL trusts by default, which lets the program verify the test mail servers'
    // certificates.
    static void SetUpTestSuite()
    {
        RegisterStoredClasses();
        s_certificates = new ScratchDirectory;
        s_authority = new TestCertificateAuthority(s_certificates->Path(), "mail");
        s_server = new LighttpdServer(QV_SOURCE_ROOT, QV_EXECUTABLE,
                                      "server.modules += (\"mod_setenv\")\nsetenv.set-environment = (\"SSL_CERT_FILE\" => \"" +
                                          s_authority->CertificatePath() + "\")");
    }
    // The base teardown runs first, while the certificate file named in the server's environment
    // still exists; the authority and its folder go afterwards, in reverse order of their making.
    // The pointers are cleared so that none is left dangling.
    static void TearDownTestSuite()
    {
        LoginThroughLighttpd::TearDownTestSuite();
        delete s_authority;
        s_authority = nullptr;
        delete s_certificates;
        s_certificates = nullptr;
    }
    // The accounts can be made only when both mail servers run, because their ports go into the
    // form and saving the account tests them. The message files are therefore written first, the
    // servers started next, and the web pages used last.
    void SetUp() override
    {
        LoginThroughLighttpd::SetUp();
        std::filesystem::create_directories(Home() + "/tx5/module");
        // Creates an empty file; TearDown removes it again.
        std::ofstream(Home() + "/tx5/module/Mail");
        HBasicString<> digest;
        ASSERT_TRUE(MakePasswordDigest(digest, "admin-pw"));
        // The file holds the password's digest with a time one hour ahead, and on the next line
        // the id of the user hanako, who logs in before the administrator's login below.
        std::ofstream(Home() + "/tx5/data/admin") << digest.GetText() << ":" << time(nullptr) + 3600 << "\r\n"
                                                  << m_ids["hanako"] << "\r\n";
        // Personal stores from the previous test are deleted, so the mail counts and folder lists
        // below start from nothing.
        for (const auto& entry : std::filesystem::directory_iterator(Home() + "/tx5/data/personal"))
            std::filesystem::remove_all(entry.path());
        std::filesystem::create_directories(m_mailServers / "home/taro/Maildir/new");
        // Files in a Maildir's "new" folder are messages not yet seen by a client, so the server
        // offers this one at the first receive. Binary mode keeps the CRLF line ends exactly as
        // written.
        std::ofstream(m_mailServers / "home/taro/Maildir/new/1.first", std::ios::binary)
            << "From: Hanako Sato <hanako@example.com>\r\nTo: taro@example.com\r\nSubject: Plans\r\n"
               "Date: Mon, 14 Oct 2030 10:00:00 +0900\r\nMessage-ID: <plans-1@example.com>\r\n\r\nThe plans.\r\n";
        // Written only if a derived fixture filled m_second, which has to happen before SetUp
        // runs.
        if (!m_second.empty())
            std::ofstream(m_mailServers / "home/taro/Maildir/new/2.second", std::ios::binary) << m_second;
        ASSERT_TRUE(m_dovecot.Start(m_mailServers, *s_authority, "taro:{PLAIN}" + std::string(kPopPassword) + "\n"))
            << m_dovecot.Failure();
        ASSERT_TRUE(m_smtp.Start(m_mailServers, s_authority->Issue("smtp", "localhost"), 0, "", "starttls"))
            << m_smtp.Failure();
        MakeAccountAndReceive();
    }
    // Stops the receiver and removes the two files that SetUp wrote outside the personal folder.
    void TearDown() override
    {
        m_smtp.Stop();
        std::filesystem::remove(Home() + "/tx5/data/admin");
        std::filesystem::remove(Home() + "/tx5/module/Mail");
    }

    // The server (by the administrator), taro's account (tested against
    // both servers when saved) and the receive of his mail, on the pages.
    void MakeAccountAndReceive()
    {
        // The ports are taken from the servers just started, so this form can be built only after
        // both are up.
        const std::string serverForm =
            "page=MailServers&Do=Add&rw=1&Name=Loopback&SMTP=localhost&SMTPPort=" + std::to_string(m_smtp.Port()) +
            "&SMTPEncryption=1&SMTPEncryptionType=2&SMTPAuth=1&SMTPType=2&SMTPAccount=1&POP3=localhost&POP3Port=" +
            std::to_string(m_dovecot.TlsPort()) + "&POP3Encryption=1&POP3EncryptionType=1";
        // The three steps depend on each other: the ordinary login comes first, then the
        // administrator's login on top of it, and then the form that adds the server.
        auto answers = Browse({Login("hanako", "hana-pw", "&page=QVIndex"), AdminLogin("admin-pw", "MailServers"),
                               Posted(serverForm, "?page=MailServers")});
        ASSERT_EQ(answers.size(), 3u);
        // The page shows the new server's id in a span. An empty id means the server was not
        // added, and the page's text is printed to show why.
        const std::string server = Between(answers[2].body, "<span id=\"server\">", "<");
        ASSERT_FALSE(server.empty()) << answers[2].body;
        answers = Browse({Login("taro", "secret1"),
                          Posted("page=MailAccount&Do=Save&rw=1&MailAccountID=0&Code=&Mail=taro%40example.com"
                                 "&MailServerID=" + server + "&Name=taro&Password=" + kPopPassword +
                                     "&SMTPName=alice&SMTPPassword=s3cret-Pass",
                                 "?page=MailAccount"),
                          Posted("page=MailRead&Do=Receive&rw=1", "?page=MailRead")});
        ASSERT_EQ(answers.size(), 3u);
        m_account = Between(answers[1].body, "<span id=\"account\">", "<");
        ASSERT_FALSE(m_account.empty()) << answers[1].body;
        // The receive is judged by the store, not by the page: one mail, or two when the derived
        // fixture put a second one on the server.
        const StoredState state = Stored();
        ASSERT_EQ(state.mails.size(), m_second.empty() ? 1u : 2u) << answers[2].body;
        // The conditional picks which member is assigned: the mail with the subject "Plans"
        // becomes m_mail, any other becomes m_attached. This way the ids do not depend on the
        // order in which the mails were received.
        for (const StoredMail& mail : state.mails)
            (mail.subject == "Plans" ? m_mail : m_attached) = std::to_string(mail.id);
        ASSERT_FALSE(m_mail.empty());
    }

    // Sends one request with the credentials in its envelope, outside any session. The recorded
    // failed logins are cleared first, because some tables ask with a wrong password on purpose
    // and that must not affect the rows after them.
    BrowserAnswer Ask(const std::string& user, const std::string& password, const std::string& action,
                      const std::string& parameters, const std::string& attributes = "")
    {
        ForgetFailedLogins();
        Envelope envelope = AsUser(user, password, action);
        envelope.service = "mail";
        envelope.parameters = parameters;
        std::string body = envelope.Text();
        // The envelope text has a bare parameters tag; its 12 characters are replaced by one with
        // attributes. The attributes must therefore begin with a blank, as the callers' strings
        // do.
        body.replace(body.find("<parameters>"), 12, "<parameters" + attributes + ">");
        const auto answers = Browse({Soap(body, "PApiMail")});
        return answers.empty() ? BrowserAnswer{} : answers[0];
    }
    BrowserAnswer AsTaro(const std::string& action, const std::string& parameters, const std::string& attributes = "")
    {
        return Ask("taro", "secret1", action, parameters, attributes);
    }

    // Each user's store is a file named after the user's id, so comparing its bytes shows whether
    // a request wrote to this user's data.
    std::string PersonalStore() const { return Home() + "/tx5/data/personal/" + m_ids.at("taro") + ".odbx"; }

    // Reads the store file with the object model instead of asking the service, so a wrong answer
    // of the service cannot hide a wrong record. Everything needed is copied into the result
    // before the store is closed, since the objects belong to the store.
    StoredState Stored()
    {
        StoredState state;
        HSQLiteDatabase store;
        HDatabaseException error(0);
        if (!store.Open(PersonalStore().c_str(), 1, &error, 10, nullptr)) {
            // ASSERT macros return without a value and so cannot be used in a function with a
            // result. The failure is recorded and an empty state handed back.
            ADD_FAILURE() << "no personal store";
            return state;
        }
        // Each step passes a null on, so a store without a mail part gives empty lists and zero
        // ids instead of a crash in the helper.
        HObject* root = store.GetObject("Personal");
        auto* mail = dynamic_cast<HTarget*>(root ? root->GetObject("Mail") : nullptr);
        auto* map = dynamic_cast<HTimeStampMap*>(mail ? mail->GetObject("Elements") : nullptr);
        HObject* inbox = mail ? mail->GetRelation("Inbox", RELATION_PEER, nullptr) : nullptr;
        HObject* trash = mail ? mail->GetRelation("Trash", RELATION_PEER, nullptr) : nullptr;
        HObject* unsent = mail ? mail->GetRelation("Unsent", RELATION_PEER, nullptr) : nullptr;
        state.inbox = inbox ? inbox->GetID() : 0;
        state.trash = trash ? trash->GetID() : 0;
        state.unsent = unsent ? unsent->GetID() : 0;
        if (map) {
            WalkMailsAscending(map, false, [&](HPersist* object) {
                // Objects of another type are left out of the list.
                auto* element = dynamic_cast<HTarget*>(object);
                if (!element)
                    return;
                HObject* folder = element->GetRelation("Folder", RELATION_MAP_LINK, nullptr);
                StoredMail stored;
                stored.id = element->GetID();
                stored.type = element->GetProperty("ElementType")->GetString();
                stored.folder = folder ? folder->GetID() : 0;
                // A std::string cannot be assigned from a null pointer, so a missing text becomes
                // an empty one.
                const char* subject = element->GetProperty("Subject")->GetString();
                stored.subject = subject ? subject : "";
                const char* icon = element->GetProperty("MailIconType")->GetString();
                stored.iconType = icon ? icon : "";
                // The two file lists differ in form: a draft has a vector of plain numbers that
                // name cabinet files, while a sent mail has a collection of file objects whose own
                // ids are taken.
                if (auto* ids = dynamic_cast<HVector*>(element->GetObject("FileIDs"))) {
                    for (int32_t k = 0; k < ids->GetCount(); ++k)
                        stored.fileIDs.push_back(ids->GetAt(k)->GetDWord());
                }
                auto* files = dynamic_cast<HCollection*>(element->GetObject("Files"));
                // Without a collection the iterator is null and the loop ends at once.
                for (HIterator* it = files ? files->GetIterator() : nullptr; it && it->HasNext();) {
                    if (HObject* file = it->GetNext())
                        stored.files.push_back(file->GetID());
                }
                state.mails.push_back(stored);
            });
        }
        HObject* folders = mail ? mail->GetObject("Folders") : nullptr;
        auto* list = dynamic_cast<HCollection*>(folders);
        for (HIterator* it = list ? list->GetIterator() : nullptr; it && it->HasNext();) {
            HObject* folder = it->GetNext();
            const char* name = folder ? folder->GetProperty("Name")->GetString() : nullptr;
            // Folders without a name are skipped. The tests can therefore count the folders they
            // made: two after adding a folder and a subfolder, none once both are removed.
            if (name && *name)
                state.folderNames[folder->GetID()] = name;
        }
        store.Close(nullptr);
        return state;
    }

    // What aiosmtpd stored, as Python's email under policy.strict reads it.
    picojson::array Delivered() const
    {
        // The receiver keeps all mails of a test, so the list grows with each send and a test
        // checks the new entry at the end. picojson's parse returns an error text, which is empty
        // on success.
        picojson::value read;
        const std::string output = RunPythonReference("read_sent_strict.py", m_smtp.Spool());
        EXPECT_TRUE(picojson::parse(read, output).empty() && read.is<picojson::array>()) << output;
        return read.is<picojson::array>() ? read.get<picojson::array>() : picojson::array{};
    }

    // Static, because the certificates are made once for the suite and used by the servers of each
    // test.
    inline static ScratchDirectory* s_certificates = nullptr;
    inline static TestCertificateAuthority* s_authority = nullptr;
    // Ids as text, ready to be pasted into requests; both are read back during SetUp.
    std::string m_account, m_mail;
    // A second message on the server when set, received as m_attached.
    std::string m_second, m_attached;
    // Declared before the two servers that keep their files in it, so it is destroyed after them.
    ScratchDirectory m_mailServers;
    DovecotServer m_dovecot;
    SmtpReceiver m_smtp;
};

// Returns the key attribute of the first such element in the answer. It matches only when key is
// the first attribute, and gives an empty string for a fault or an empty result.
std::string Key(const BrowserAnswer& answer, const std::string& element)
{
    return Between(answer.body, "<" + element + " key=\"", "\"");
}

// The received mail is filed into a new folder, the folder cannot go while
// it holds the mail, and the mail's delete takes it to Trash: each answer
// read back from the store.
TEST_F(MailService, FoldersAndMailsOfTheUser)
{
    EXPECT_EQ(Key(AsTaro("MailGetAccountsById", "<account_id>" + m_account + "</account_id>"), "account"), m_account);
    EXPECT_EQ(Key(AsTaro("MailGetMailsById", "<mail_id>" + m_mail + "</mail_id>"), "mail"), m_mail);
    const BrowserAnswer filters = AsTaro("MailGetFilters", "", " account_id=\"" + m_account + "\"");
    EXPECT_NE(filters.body.find("<filters account_id=\"" + m_account + "\"/>"), std::string::npos) << filters.body;
    // The inbox cannot be removed: the request is no fault, but the answer lists no folder.
    const BrowserAnswer removedNothing = AsTaro("MailRemoveFolders", "<folder_id>" + std::to_string(Stored().inbox) +
                                                                         "</folder_id>");
    EXPECT_NE(removedNothing.body.find("<returns/>"), std::string::npos) << removedNothing.body;
    const BrowserAnswer added =
        AsTaro("MailAddFolders", "<add_folder account_id=\"" + m_account +
                                     "\"><folder name=\"Projects &amp; plans\" description=\"work\"/></add_folder>");
    ASSERT_EQ(added.error, "") << added.body;
    const std::string folder = Key(added, "folder");
    ASSERT_FALSE(folder.empty()) << added.body;
    // The ampersand was sent as an entity and has to be stored as the plain character.
    EXPECT_EQ(Stored().folderNames[std::stoul(folder)], "Projects & plans");
    // A subfolder below it, then renamed.
    const BrowserAnswer sub = AsTaro("MailAddFolders", "<add_folder account_id=\"" + m_account +
                                                           "\" parent_folder_id=\"" + folder +
                                                           "\"><folder name=\"Sub\"/></add_folder>");
    const std::string subId = Key(sub, "folder");
    ASSERT_FALSE(subId.empty()) << sub.body;
    const BrowserAnswer renamed = AsTaro("MailModifyFolders", "<modify_folder account_id=\"" + m_account +
                                                                  "\"><folder key=\"" + subId +
                                                                  "\" name=\"Renamed\"/></modify_folder>");
    EXPECT_EQ(Key(renamed, "folder"), subId) << renamed.body;
    EXPECT_EQ(Stored().folderNames[std::stoul(subId)], "Renamed");

    const BrowserAnswer moved = AsTaro("MailMoveMailsToOtherFolder", "<operation folder_id=\"" + subId +
                                                                         "\" mail_id=\"" + m_mail + "\"/>");
    EXPECT_EQ(Key(moved, "mail"), m_mail) << moved.body;
    // With a single mail in the store, index 0 is the moved one.
    EXPECT_EQ(Stored().mails.at(0).folder, std::stoul(subId));
    // Both folders stay: the one holds the mail, the other the subfolder.
    EXPECT_EQ(AsTaro("MailRemoveFolders", "<folder_id>" + subId + "</folder_id><folder_id>" + folder + "</folder_id>")
                  .error,
              "");
    // The request above answered without an error although neither folder went, so only the store
    // shows that both are still there.
    EXPECT_EQ(Stored().folderNames.size(), 2u);

    EXPECT_EQ(AsTaro("MailRemoveMails", "<mail_id>" + m_mail + "</mail_id>").error, "");
    StoredState state = Stored();
    ASSERT_EQ(state.mails.size(), 1u);
    // The mail now lies in Trash and no longer in the subfolder, which is what lets the folders be
    // removed next.
    EXPECT_EQ(state.mails[0].folder, state.trash);
    // Now both go, the subfolder first.
    EXPECT_EQ(AsTaro("MailRemoveFolders", "<folder_id>" + subId + "</folder_id><folder_id>" + folder + "</folder_id>")
                  .error,
              "");
    // The order of the ids matters: the parent can go because the subfolder named before it is
    // already gone.
    EXPECT_TRUE(Stored().folderNames.empty());
    // From Trash the delete is for good.
    EXPECT_EQ(AsTaro("MailRemoveMails", "<mail_id>" + m_mail + "</mail_id>").error, "");
    // A second delete of the same id finds the mail in Trash and removes its record.
    EXPECT_TRUE(Stored().mails.empty());
}

// The received mail's source comes back as strict base64 (Python's base64
// reads it) of the message Dovecot served; a folder id or an unknown id is
// no received mail.
TEST_F(MailService, SourceOfAReceivedMail)
{
    // The content is decoded by Python instead of the program's own code, so an error shared by
    // encoder and decoder would not go unnoticed. The two searches include the CRLF line ends and
    // the empty line between header and body, so the source must keep both.
    const BrowserAnswer source = AsTaro("MailSourceDownload", "", " mail_id=\"" + m_mail + "\"");
    ASSERT_EQ(source.error, "") << source.body;
    const std::string decoded = RunPythonScript(QV_TEST_SOURCE_DIR "/../QVObject/fixtures/base64_decode.py",
                                                ElementText(source.body, "content"));
    EXPECT_NE(decoded.find("Subject: Plans\r\n"), std::string::npos) << decoded;
    EXPECT_NE(decoded.find("\r\n\r\nThe plans.\r\n"), std::string::npos) << decoded;
    EXPECT_EQ(AsTaro("MailSourceDownload", "", " mail_id=\"99999\"").error, "501");
    // The inbox's id does exist in the same store, but it names a folder: the id alone is not
    // enough, the object must be a received mail.
    EXPECT_EQ(AsTaro("MailSourceDownload", "", " mail_id=\"" + std::to_string(Stored().inbox) + "\"").error, "501");
    EXPECT_EQ(ElementText(AsTaro("MailSourceDownload", "").body, "cause"), "mail_id");
    // The same id asked by another user gives the same error as an unknown one, so the answer does
    // not tell that the mail exists.
    EXPECT_EQ(Ask("hanako", "hana-pw", "MailSourceDownload", "", " mail_id=\"" + m_mail + "\"").error, "501");
}

// The search finds the received mail by its subject or body within the
// period, not outside it, not by words it lacks, and never in another
// user's mail.
TEST_F(MailService, SearchWithinThePeriod)
{
    // Writes all six flags each time, because leaving one out is a fault, as the request with
    // title_search alone shows further down.
    auto flags = [](bool title, bool body) {
        return std::string(" title_search=\"") + (title ? "true" : "false") + "\" body_search=\"" +
               (body ? "true" : "false") +
               "\" from_search=\"false\" to_search=\"false\" cc_search=\"false\" bcc_search=\"false\"";
    };
    const std::string all = " search_all_accounts=\"true\"";
    // The rows change one thing at a time: with the same text, turning off the title flag loses
    // the mail, a period that ended in 2001 excludes it, and a start without an end keeps it. The
    // account or folder can narrow the search and still find it.
    const struct {
        std::string attributes;
        bool found;
    } cases[] = {
        {" text=\"Plans\"" + all + flags(true, false), true},
        {" text=\"Plans\"" + all + flags(false, false), false},
        {" text=\"Holiday\"" + all + flags(true, true), false},
        {" text=\"Plans\"" + all + flags(true, false) + " start=\"2000-01-01T00:00:00Z\" end=\"2001-01-01T00:00:00Z\"",
         false},
        {" text=\"Plans\"" + all + flags(true, false) + " start=\"2000-01-01T00:00:00Z\"", true},
        {" text=\"Plans\" search_all_accounts=\"false\" account_id=\"" + m_account + "\"" + flags(true, false), true},
        {" text=\"Plans\" folder_id=\"" + std::to_string(Stored().inbox) + "\"" + all + flags(true, false), true},
    };
    for (const auto& c : cases) {
        const BrowserAnswer answer = AsTaro("MailSearchMails", "", c.attributes);
        EXPECT_EQ(answer.error, "") << c.attributes << answer.body;
        // The whole element is searched for, with its closing quote, so an id that merely begins
        // with the same digits does not count.
        EXPECT_EQ(answer.body.find("<mail key=\"" + m_mail + "\"/>") != std::string::npos, c.found)
            << c.attributes << answer.body;
    }
    const BrowserAnswer other = Ask("hanako", "hana-pw", "MailSearchMails", "", " text=\"Plans\"" + all + flags(true, true));
    EXPECT_EQ(other.body.find("<mail key="), std::string::npos) << other.body;
    // Only title_search is given, and the fault names the next flag that is missing.
    const BrowserAnswer noFlag = AsTaro("MailSearchMails", "", " text=\"Plans\"" + all + " title_search=\"true\"");
    EXPECT_EQ(ElementText(noFlag.body, "cause"), "body_search") << noFlag.body;
    // A date that is present but unreadable has an error of its own, different from that of a
    // missing parameter.
    const BrowserAnswer badStart = AsTaro("MailSearchMails", "", " text=\"Plans\" start=\"soon\"" + all + flags(true, true));
    EXPECT_EQ(badStart.error, "19106") << badStart.body;
    EXPECT_EQ(ElementText(AsTaro("MailSearchMails", "", all).body, "cause"), "text");
}

TEST_F(MailService, FaultsNameTheirParameter)
{
    // Begins with a blank so that it can follow a tag name directly.
    const std::string account = " account_id=\"" + m_account + "\"";
    // In these rows 19105 comes with the name of the parameter at fault, and the other errors come
    // with an empty cause. Unreadable counts as missing: an account_id of "x" gives the same error
    // as none. A well-formed id that names nothing, such as 9999 for an account or 99999 for a
    // mail, gives an error without a cause. For a folder to modify, a missing key and a key of "0"
    // are told apart.
    const struct {
        const char* action;
        std::string parameters;
        std::string attributes;
        const char* error;
        const char* cause;
    } cases[] = {
        {"MailGetAccountsById", "", "", "19105", "account_id"},
        {"MailGetAccountsById", "<account_id>x</account_id>", "", "19105", "account_id"},
        {"MailGetAccountsById", "<account_id>9999</account_id>", "", "14707", ""},
        {"MailGetMailsById", "", "", "19105", "mail_id"},
        {"MailGetMailsById", "<mail_id>99999</mail_id>", "", "501", ""},
        {"MailGetFilters", "", "", "19105", "account_id"},
        {"MailGetFilters", "", " account_id=\"9999\"", "14707", ""},
        {"MailGetSignatures", "", "", "19105", "account_id"},
        {"MailAddFolders", "", "", "19105", "add_folder"},
        {"MailAddFolders", "<add_folder><folder name=\"a\"/></add_folder>", "", "19105", "add_folder"},
        {"MailAddFolders", "<add_folder" + account + "/>", "", "19105", "name"},
        {"MailAddFolders", "<add_folder" + account + " parent_folder_id=\"99999\"><folder name=\"a\"/></add_folder>",
         "", "501", ""},
        {"MailModifyFolders", "<modify_folder" + account + "><folder name=\"a\"/></modify_folder>", "", "19105",
         "key"},
        {"MailModifyFolders", "<modify_folder" + account + "><folder key=\"0\" name=\"a\"/></modify_folder>", "",
         "14603", ""},
        {"MailMoveMailsToOtherFolder", "", "", "19105", "mail_id"},
        {"MailMoveMailsToOtherFolder", "<operation mail_id=\"" + m_mail + "\"/>", "", "19105", "folder_id"},
        {"MailOpenDispositionNotifications", "<operation" + account + " mail_id=\"" + m_mail + "\"/>", "", "19105",
         "type"},
        {"MailOpenDispositionNotifications", "<operation account_id=\"9999\" mail_id=\"" + m_mail + "\" type=\"a\"/>",
         "", "14707", ""},
        {"MailRemoveMails", "<mail_id>99999</mail_id>", "", "501", ""},
        {"MailGetAccountVersions", "<account_item id=\"3\"/>", "", "19105", "version"},
        {"MailSetProfiles", "", "", "19105", "account_id"},
        {"MailSetProfiles", "<personal_profile use_trash=\"true\"/>", "", "19105", "show_preview"},
    };
    // Taken before the loop and compared after it, so one comparison covers all rows: not one of
    // these refused requests may write to the store.
    const std::string before = FileBytes(PersonalStore());
    for (const auto& c : cases) {
        const BrowserAnswer answer = AsTaro(c.action, c.parameters, c.attributes);
        EXPECT_EQ(answer.error, c.error) << c.action << c.parameters << "\n" << answer.body;
        EXPECT_EQ(ElementText(answer.body, "cause"), c.cause) << c.action << c.parameters;
    }
    EXPECT_EQ(FileBytes(PersonalStore()), before);
}

// hanako names taro's mail, folder and account: his ids are unknown in her
// own mail, every write is refused, and his store stays as it was.
TEST_F(MailService, AnotherUsersMailIsNotFound)
{
    // Makes a folder whose id the other user can then name; the bytes are recorded only after this
    // write.
    const BrowserAnswer added =
        AsTaro("MailAddFolders", "<add_folder account_id=\"" + m_account + "\"><folder name=\"Mine\"/></add_folder>");
    const std::string folder = Key(added, "folder");
    ASSERT_FALSE(folder.empty()) << added.body;
    const std::string before = FileBytes(PersonalStore());
    // The expected errors are those for ids that do not exist: 501 for a mail or folder and 14707
    // for an account, as in the table of faults above. A different error here would tell the asker
    // that the id belongs to someone.
    const struct {
        const char* action;
        std::string parameters;
        std::string attributes;
        const char* error;
    } cases[] = {
        {"MailGetMailsById", "<mail_id>" + m_mail + "</mail_id>", "", "501"},
        {"MailGetAccountsById", "<account_id>" + m_account + "</account_id>", "", "14707"},
        {"MailGetFilters", "", " account_id=\"" + m_account + "\"", "14707"},
        {"MailRemoveMails", "<mail_id>" + m_mail + "</mail_id>", "", "501"},
        {"MailMoveMailsToOtherFolder", "<operation folder_id=\"" + folder + "\" mail_id=\"" + m_mail + "\"/>", "",
         "501"},
        {"MailRemoveFolders", "<folder_id>" + folder + "</folder_id>", "", "501"},
        {"MailModifyFolders", "<modify_folder account_id=\"1\"><folder key=\"" + folder +
                                  "\" name=\"Taken\"/></modify_folder>", "", "501"},
    };
    for (const auto& c : cases) {
        const BrowserAnswer answer = Ask("hanako", "hana-pw", c.action, c.parameters, c.attributes);
        EXPECT_EQ(answer.error, c.error) << c.action << "\n" << answer.body;
    }
    EXPECT_EQ(FileBytes(PersonalStore()), before);
    // Checked by content as well: the mail is still in the inbox and the folder keeps its name.
    const StoredState state = Stored();
    ASSERT_EQ(state.mails.size(), 1u);
    EXPECT_EQ(state.mails[0].folder, state.inbox);
    EXPECT_EQ(state.folderNames.at(std::stoul(folder)), "Mine");
}

// The account's version against the client's copy: an unknown copy is
// removed, the account added; the same version again gives nothing.
TEST_F(MailService, AccountVersions)
{
    // The client claims an account 9999 at version 4, which the user does not have, so it comes
    // back as a remove with the version the client sent. The real account, which the client did
    // not mention, comes as an add.
    const BrowserAnswer first = AsTaro("MailGetAccountVersions", "<account_item id=\"9999\" version=\"4\"/>");
    ASSERT_EQ(first.error, "") << first.body;
    EXPECT_NE(first.body.find("<account_item id=\"9999\" version=\"4\" operation=\"remove\"/>"), std::string::npos)
        << first.body;
    const std::string open = "<account_item id=\"" + m_account + "\" version=\"";
    // The version is not known beforehand, so it is taken from the answer and sent back as the
    // client's copy; equal versions then produce no item.
    const std::string version = Between(first.body, open, "\"");
    ASSERT_FALSE(version.empty()) << first.body;
    EXPECT_NE(first.body.find(open + version + "\" operation=\"add\"/>"), std::string::npos) << first.body;
    const BrowserAnswer again =
        AsTaro("MailGetAccountVersions", "<account_item id=\"" + m_account + "\" version=\"" + version + "\"/>");
    EXPECT_EQ(again.body.find("<account_item "), std::string::npos) << again.body;
}

// The digest as text, in the form in which the Python reader reports each attachment's, so
// contents with unprintable bytes can be compared.
std::string Sha256Hex(const std::string& bytes)
{
    HBasicString<> digest;
    Sha256HexString(digest, bytes.data(), static_cast<int>(bytes.size()), false);
    return digest.GetText();
}

// A mail sent through the API leaves by the account's SMTP server with the
// uploaded file, is stored in Sent, and a reply goes the same way; the
// request is refused before anything is sent when it names no addressee, an
// account that is not the sender's own, or lacks its subject.
TEST_F(MailService, SendingFromTheUsersOwnAccount)
{
    // The zero-free control bytes and the CRLF would be changed by any handling as text, and the
    // digest would then differ. A hex escape runs on while hex digits follow, so the blank after
    // \x02 is needed: without it the b of "binary" would belong to the escape.
    const std::string file = "report line one\r\n\x01\x02 binary";
    const std::string base64 = "cmVwb3J0IGxpbmUgb25lDQoBAiBiaW5hcnk=";
    // A file is sent in two halves joined by its id: name and type inside the mail element, the
    // bytes in a file element beside it.
    const std::string item = "<send_mail account_id=\"" + m_account +
                             "\" to_string=\"Hanako &lt;hanako@example.com&gt;\" cc_string=\"\" bcc_string=\"\">"
                             "<mail key=\"0\" version=\"0\" subject=\"Weekly report\" body=\"See the file.\">"
                             "<file id=\"f1\" name=\"report.bin\" size=\"23\" mime_type=\"application/octet-stream\"/>"
                             "</mail><file id=\"f1\"><content>" + base64 + "</content></file></send_mail>";
    const BrowserAnswer sent = AsTaro("MailSendMails", item);
    ASSERT_EQ(sent.error, "") << sent.body;
    const std::string sentId = Key(sent, "mail");
    ASSERT_FALSE(sentId.empty()) << sent.body;
    picojson::array delivered = Delivered();
    ASSERT_EQ(delivered.size(), 1u);
    const picojson::value& mail = delivered[0];
    EXPECT_EQ(mail.get("sender").to_str(), "taro@example.com") << mail.serialize();
    EXPECT_EQ(mail.get("subject").to_str(), "Weekly report");
    // Only the bare address is used as recipient; the display name is dropped, and the empty cc
    // and bcc add nobody.
    EXPECT_EQ(mail.get("recipients").serialize(), "[\"hanako@example.com\"]");
    EXPECT_NE(mail.get("body").to_str().find("See the file."), std::string::npos) << mail.serialize();
    ASSERT_TRUE(mail.get("attachments").is<picojson::array>());
    ASSERT_EQ(mail.get("attachments").get<picojson::array>().size(), 1u) << mail.serialize();
    const picojson::value& attachment = mail.get("attachments").get<picojson::array>()[0];
    EXPECT_EQ(attachment.get("filename").to_str(), "report.bin");
    EXPECT_EQ(attachment.get("sha256").to_str(), Sha256Hex(file));
    // Both the id from the answer and the type must match, so a record stored as something else
    // under that id would not do.
    StoredState state = Stored();
    bool stored = false;
    for (const StoredMail& element : state.mails)
        stored |= std::to_string(element.id) == sentId && element.type == "SentMail";
    EXPECT_TRUE(stored) << sentId;

    const BrowserAnswer replied =
        AsTaro("MailReplyMails",
               "<reply_mail account_id=\"" + m_account + "\" to_string=\"hanako@example.com\"><mail key=\"" + m_mail +
                   "\" version=\"0\" subject=\"Re: Plans\" body=\"Agreed.\"/></reply_mail>",
               " reply_all=\"false\"");
    ASSERT_EQ(replied.error, "") << replied.body;
    delivered = Delivered();
    // Two in all: the list still holds the first mail, and the reply is the entry at index 1.
    ASSERT_EQ(delivered.size(), 2u);
    EXPECT_EQ(delivered[1].get("subject").to_str(), "Re: Plans");

    // A mail that is complete in itself, so a refusal below is due to what surrounds it.
    const std::string plain = "<mail key=\"0\" version=\"0\" subject=\"s\" body=\"b\"/>";
    // The row with two items is the special one: its first item is good and its second names an
    // unknown account. The request answers with the error, although the first mail has already
    // left.
    const struct {
        const char* user;
        const char* password;
        const char* action;
        std::string parameters;
        std::string attributes;
        const char* error;
        const char* cause;
    } refused[] = {
        {"taro", "secret1", "MailSendMails", "", "", "19105", "send_mail"},
        {"taro", "secret1", "MailSendMails", "<send_mail to_string=\"a@example.com\">" + plain + "</send_mail>", "",
         "19105", "account_id"},
        {"taro", "secret1", "MailSendMails", "<send_mail account_id=\"" + m_account + "\">" + plain + "</send_mail>",
         "", "10204", ""},
        {"taro", "secret1", "MailSendMails",
         "<send_mail account_id=\"" + m_account + "\" to_string=\"a@example.com\"><mail key=\"0\" version=\"0\" "
         "body=\"b\"/></send_mail>", "", "19105", "subject"},
        {"taro", "secret1", "MailSendMails",
         "<send_mail account_id=\"" + m_account + "\" to_string=\"a@example.com\">" + plain +
             "</send_mail><send_mail account_id=\"9999\" to_string=\"a@example.com\">" + plain + "</send_mail>",
         "", "14707", ""},
        {"taro", "secret1", "MailReplyMails", "<reply_mail account_id=\"" + m_account + "\" to_string=\"a@example.com\">" +
         plain + "</reply_mail>", "", "19105", "reply_all"},
        // hanako has no account: taro's is not hers to send from.
        {"hanako", "hana-pw", "MailSendMails",
         "<send_mail account_id=\"" + m_account + "\" to_string=\"a@example.com\">" + plain + "</send_mail>", "",
         "14707", ""},
    };
    for (const auto& c : refused) {
        const BrowserAnswer answer = Ask(c.user, c.password, c.action, c.parameters, c.attributes);
        EXPECT_EQ(answer.error, c.error) << c.action << c.parameters << "\n" << answer.body;
        EXPECT_EQ(ElementText(answer.body, "cause"), c.cause) << c.parameters;
    }
    // The first item of the two-item request was sent before the second
    // failed and keeps its stored record; nothing else left.
    EXPECT_EQ(Delivered().size(), 3u);
    // Three sent mails: the report, the reply and the first item of the two-item request. The
    // receiver's count above is the same, so each mail that left has its record.
    size_t sentMails = 0;
    for (const StoredMail& element : Stored().mails)
        sentMails += element.type == "SentMail";
    EXPECT_EQ(sentMails, 3u);
}

// A long body, in lines far over the mail's line length and with
// characters of one to four UTF-8 bytes, leaves whole: the SMTP receiver
// takes it and Python's email (policy.strict) reads back every character
// sent, in order. Without an alternative part the body goes as lines, so a
// line over 998 bytes arrives broken into lines of at most that. Saved as a
// draft, the same kind of body is stored whole.
TEST_F(MailService, ALongBodyArrivesWhole)
{
    // The item of the action with a mail of that body.
    auto compose = [&](const std::string& action, const std::string& item, const std::string& body) {
        // The body travels in an attribute, so it has to be escaped for XML before it is pasted
        // in.
        return AsTaro(action, "<" + item + " account_id=\"" + m_account +
                                  "\" to_string=\"hanako@example.com\"><mail key=\"0\" version=\"0\" "
                                  "subject=\"Long body\" body=\"" + service_answers::XmlEscaped(body) + "\"/></" +
                                  item + ">");
    };
    const std::string text = service_answers::LongText("mail body", 3000) + "\n";
    const BrowserAnswer sent = compose("MailSendMails", "send_mail", text);
    // Only the start of the answer is printed, which keeps a failure readable with a body this
    // long.
    ASSERT_EQ(sent.error, "") << sent.body.substr(0, 400);
    const picojson::array delivered = Delivered();
    ASSERT_EQ(delivered.size(), 1u);
    EXPECT_FALSE(delivered[0].contains("error")) << delivered[0].get("error").to_str();
    // A mail's text lines end in CRLF on the wire; the text sent had LF.
    const std::string body = std::regex_replace(delivered[0].get("body").to_str(), std::regex("\r\n"), "\n");
    std::istringstream lines(body);
    size_t count = 0;
    // count is raised after each line, so a failure names the line by its index from 0, and after
    // the loop it holds the number of lines.
    for (std::string line; std::getline(lines, line); ++count)
        EXPECT_LE(line.size(), 998u) << count;
    // A lower bound on the lines keeps the length check above from passing on an empty or
    // shortened body.
    EXPECT_GT(count, 60u);
    // Line breaks added on the way cannot be told from those of the text, so they are taken out of
    // both sides; what remains has to be equal character for character.
    auto unbroken = [](std::string value) {
        value.erase(std::remove(value.begin(), value.end(), '\n'), value.end());
        return value;
    };
    const std::string received = unbroken(body), written = unbroken(text);
    EXPECT_EQ(received.size(), written.size());
    // mismatch stops at the end of the shorter text, so the index is at most received's length and
    // the substr below cannot start past its end.
    const size_t differs = static_cast<size_t>(
        std::mismatch(received.begin(), received.end(), written.begin(), written.end()).first - received.begin());
    // Compares with == and prints at most 60 bytes, starting 20 before the first difference,
    // instead of both long texts.
    EXPECT_TRUE(received == written) << "first difference at " << differs << ": "
                                     << received.substr(differs < 20 ? 0 : differs - 20, 60);

    const std::string draft = service_answers::LongText("draft body", 3000);
    // The draft does not pass through the receiver, so it is looked for in the installation's
    // stored data.
    const BrowserAnswer saved = compose("MailSaveDraftMails", "save_mail", draft);
    ASSERT_EQ(saved.error, "") << saved.body.substr(0, 400);
    service_answers::ExpectStoredWhole(Home(), draft, "draft");
}

}  // namespace

namespace {

// A mail with an HTML alternative and two attachments: its leaf parts are
// the plain body (0), the HTML body (1), "one.bin" (2) and "two.txt" (3).
const char kAttachedMessage[] =
    "From: Hanako Sato <hanako@example.com>\r\nTo: taro@example.com\r\nSubject: Photos\r\n"
    "Date: Tue, 15 Oct 2030 10:00:00 +0900\r\nMessage-ID: <photos-1@example.com>\r\nMIME-Version: 1.0\r\n"
    "Content-Type: multipart/mixed; boundary=\"outer\"\r\n\r\n"
    "--outer\r\nContent-Type: multipart/alternative; boundary=\"alt\"\r\n\r\n"
    "--alt\r\nContent-Type: text/plain; charset=us-ascii\r\n\r\nSee the files.\r\n"
    "--alt\r\nContent-Type: text/html; charset=us-ascii\r\n\r\n<p>See the files.</p>\r\n--alt--\r\n"
    "--outer\r\nContent-Type: application/octet-stream; name=\"one.bin\"\r\n"
    "Content-Disposition: attachment; filename=\"one.bin\"\r\nContent-Transfer-Encoding: base64\r\n\r\n"
    "AAECIG9uZSBiaW5hcnkg/v8=\r\n"
    "--outer\r\nContent-Type: text/plain; charset=us-ascii; name=\"two.txt\"\r\n"
    "Content-Disposition: attachment; filename=\"two.txt\"\r\n\r\nsecond file\r\n--outer--\r\n";

// Adds the message with attachments as a second mail. Tests of this fixture have m_mail without
// attachments and m_attached with two, which lets them check that a request touched the right one.
class MailServiceAttachments : public MailService {
protected:
    // Set in the constructor because SetUp reads it when it fills the mailbox; set later, the
    // message would never reach the mail server.
    MailServiceAttachments() { m_second = kAttachedMessage; }

    // A draft's files live in the cabinet, whose store an installation
    // starts with its root.
    void SetUp() override
    {
        MailService::SetUp();
        // A failed ASSERT in the base only leaves the base's own function, so the failure must be
        // asked for here; otherwise the cabinet would be built on a half-made installation.
        if (HasFatalFailure())
            return;
        std::filesystem::remove_all(Home() + "/tx5/file/Cabinet");
        // The store is built in a child process, so its objects are not left behind in the test
        // process. The steps are joined by &&: each runs only if the one before succeeded, and the
        // test goes on only if all did.
        ASSERT_TRUE(RunInChildProcess([&] {
            const std::string path = Home() + "/tx5/data/cabinet.odbx";
            std::filesystem::remove(path);
            HSQLiteDatabase store;
            return store.Create(path.c_str(), 3, nullptr) && store.SetObject("Cabinet", store.CreateObject("Object")) == 1 &&
                   store.Commit(1) && store.Close(nullptr);
        }));
    }

    // The leaf parts of the message as Python's email package decodes them:
    // content type and base64 of the payload.
    static std::vector<std::pair<std::string, std::string>> ReferenceParts()
    {
        HBasicString<> encoded;
        // sizeof counts the literal's terminating zero, which is no part of the message, hence the
        // minus one.
        encoded = HBasicString<>(kAttachedMessage, static_cast<int>(sizeof kAttachedMessage - 1));
        Base64EncodeString(encoded);
        // Encoded as base64, the message can be handed over as one plain text, whatever line ends
        // it contains.
        std::istringstream lines(
            RunPythonScript(QV_TEST_SOURCE_DIR "/../QVObject/fixtures/mime_leaves.py", encoded.GetText()));
        std::vector<std::pair<std::string, std::string>> parts;
        std::string type, payload;
        // Each line is a type, a blank and the payload. Reading with >> stops before the blank, so
        // the rest of the line starts with it and one blank is taken off. A part without a payload
        // is kept with an empty text, so the indexes still match the part numbers.
        while (lines >> type) {
            payload.clear();
            std::getline(lines, payload);
            if (!payload.empty() && payload[0] == ' ')
                payload.erase(0, 1);
            parts.emplace_back(type, payload);
        }
        return parts;
    }

    // Builds one item with the account filled in. attributes has to begin with a blank, and inside
    // takes what belongs beside the mail element, such as file contents or the ids of files to
    // drop.
    std::string Composed(const std::string& item, const std::string& attributes, const std::string& mail,
                         const std::string& inside = "")
    {
        return "<" + item + " account_id=\"" + m_account + "\"" + attributes + ">" + mail + inside + "</" + item + ">";
    }

    static std::vector<std::string> AttachmentNames(const picojson::value& mail)
    {
        std::vector<std::string> names;
        // A delivered mail without such a list gives no names, so callers can compare with an
        // empty vector.
        if (mail.get("attachments").is<picojson::array>()) {
            for (const picojson::value& file : mail.get("attachments").get<picojson::array>())
                names.push_back(file.get("filename").to_str());
        }
        return names;
    }
};

// Decodes the answer's content with Python, so the result does not rest on the program's own
// base64 code.
std::string DownloadedBytes(const BrowserAnswer& answer)
{
    return RunPythonScript(QV_TEST_SOURCE_DIR "/../QVObject/fixtures/base64_decode.py",
                           ElementText(answer.body, "content"));
}

// Each leaf part of the received mail comes back as Python's email package
// decodes it; past the last part the answer is empty, not a fault; the
// faults name their parameter, and hanako never reaches taro's mail.
TEST_F(MailServiceAttachments, FileDownloadOfAReceivedMail)
{
    const auto reference = ReferenceParts();
    ASSERT_EQ(reference.size(), 4u);
    EXPECT_EQ(reference[2].first, "application/octet-stream");
    // For a received mail the file_id is the index of the leaf part, counted from 0 and including
    // the two bodies: 0 and 1 are the texts, 2 is "one.bin", 3 is "two.txt".
    for (size_t n = 0; n < reference.size(); ++n) {
        const BrowserAnswer answer =
            AsTaro("MailFileDownload", "", " mail_id=\"" + m_attached + "\" file_id=\"" + std::to_string(n) + "\"");
        ASSERT_EQ(answer.error, "") << n << answer.body;
        EXPECT_EQ(ElementText(answer.body, "content"), reference[n].second) << n;
    }
    // The message has parts 0 to 3, so 4 is the first index past the end.
    const BrowserAnswer past = AsTaro("MailFileDownload", "", " mail_id=\"" + m_attached + "\" file_id=\"4\"");
    EXPECT_EQ(past.error, "") << past.body;
    EXPECT_EQ(ElementText(past.body, "content"), "") << past.body;

    const std::string before = FileBytes(PersonalStore());
    // A mail_id that is no number is reported like a missing one and names the parameter. An
    // unknown mail and another user's mail give the same 501, and a wrong password is refused with
    // an error of its own.
    const struct {
        const char* user;
        const char* password;
        std::string attributes;
        const char* error;
        const char* cause;
    } refused[] = {
        {"taro", "secret1", " file_id=\"0\"", "19105", "mail_id"},
        {"taro", "secret1", " mail_id=\"" + m_attached + "\"", "19105", "file_id"},
        {"taro", "secret1", " mail_id=\"x\" file_id=\"0\"", "19105", "mail_id"},
        {"taro", "secret1", " mail_id=\"99999\" file_id=\"0\"", "501", ""},
        {"hanako", "hana-pw", " mail_id=\"" + m_attached + "\" file_id=\"2\"", "501", ""},
        {"taro", "wrong-pw", " mail_id=\"" + m_attached + "\" file_id=\"2\"", "19108", ""},
    };
    for (const auto& c : refused) {
        const BrowserAnswer answer = Ask(c.user, c.password, "MailFileDownload", "", c.attributes);
        EXPECT_EQ(answer.error, c.error) << c.user << c.attributes << "\n" << answer.body;
        EXPECT_EQ(ElementText(answer.body, "cause"), c.cause) << c.attributes;
        // A refusal must not carry any file content along with the error.
        EXPECT_EQ(answer.body.find("<content>"), std::string::npos) << answer.body;
    }
    EXPECT_EQ(FileBytes(PersonalStore()), before);
}

// The received mail's versions are their receive times; the client's copy
// decides what is added, changed or removed; the period and the folders
// limit the list; another user lists none of taro's mails.
TEST_F(MailServiceAttachments, MailVersionsWithinThePeriod)
{
    const StoredState state = Stored();
    const BrowserAnswer all = AsTaro("MailGetMailVersions", "", " start=\"2000-01-01T00:00:00Z\"");
    ASSERT_EQ(all.error, "") << all.body;
    // Ends inside the version attribute, so Between can cut out the version, and the same prefix
    // then serves to check the operation.
    const std::string open = "<mail_item id=\"" + m_attached + "\" version=\"";
    const std::string version = Between(all.body, open, "\"");
    ASSERT_FALSE(version.empty()) << all.body;
    EXPECT_NE(all.body.find(open + version + "\" operation=\"add\"/>"), std::string::npos) << all.body;
    EXPECT_NE(all.body.find("<mail_item id=\"" + m_mail + "\" version=\""), std::string::npos) << all.body;
    // Seconds since 1970 of a time this test run saw.
    EXPECT_GT(std::stoll(version), 1700000000LL);
    EXPECT_LE(std::stoll(version), static_cast<long long>(std::time(nullptr)));

    const std::string inbox = "<folder_id>" + std::to_string(state.inbox) + "</folder_id>";
    // Rows with "2037" start after the mail's receive time, so they list nothing on their own. The
    // client's copy decides the operation: the current version gives no item, version 1 gives
    // modify, and version 1 in a period without the mail gives remove. The folder ids show the
    // filter: the inbox lists the mail, Trash and an unknown folder do not, and the unknown one is
    // no fault.
    const struct {
        std::string parameters;
        std::string attributes;
        bool listsAttached;
        const char* operation;
    } cases[] = {
        {inbox, " start=\"2000-01-01T00:00:00Z\"", true, "add"},
        {"<folder_id>99999</folder_id>", " start=\"2000-01-01T00:00:00Z\"", false, ""},
        {"<folder_id>" + std::to_string(state.trash) + "</folder_id>", " start=\"2000-01-01T00:00:00Z\"", false, ""},
        {"", " start=\"2037-01-01T00:00:00Z\"", false, ""},
        {"", " start=\"2000-01-01T00:00:00Z\" end=\"2001-01-01T00:00:00Z\"", false, ""},
        {"", " start=\"2000-01-01T00:00:00Z\" end=\"2037-01-01T00:00:00Z\"", true, "add"},
        {"<mail_item id=\"" + m_attached + "\" version=\"" + version + "\"/>", " start=\"2000-01-01T00:00:00Z\"",
         false, ""},
        {"<mail_item id=\"" + m_attached + "\" version=\"1\"/>", " start=\"2000-01-01T00:00:00Z\"", true, "modify"},
        // A copy the period no longer holds is removed.
        {"<mail_item id=\"" + m_attached + "\" version=\"1\"/>", " start=\"2037-01-01T00:00:00Z\"", true, "remove"},
    };
    for (const auto& c : cases) {
        const BrowserAnswer answer = AsTaro("MailGetMailVersions", c.parameters, c.attributes);
        ASSERT_EQ(answer.error, "") << c.parameters << c.attributes << answer.body;
        // Takes the rest of the element after the id, so the operation is checked on this mail's
        // item and not on another's. Empty means the mail is not listed.
        const std::string item = Between(answer.body, "<mail_item id=\"" + m_attached + "\"", "/>");
        EXPECT_EQ(!item.empty(), c.listsAttached) << c.parameters << c.attributes << answer.body;
        if (c.listsAttached) {
            EXPECT_NE(item.find(std::string("operation=\"") + c.operation + "\""), std::string::npos)
                << c.parameters << c.attributes << answer.body;
        }
    }
    // Listing names no id, so the other user gets a normal answer without items where the requests
    // by id get an error.
    const BrowserAnswer other = Ask("hanako", "hana-pw", "MailGetMailVersions", "", " start=\"2000-01-01T00:00:00Z\"");
    EXPECT_EQ(other.error, "") << other.body;
    EXPECT_EQ(other.body.find("<mail_item "), std::string::npos) << other.body;
    EXPECT_EQ(Ask("taro", "wrong-pw", "MailGetMailVersions", "", " start=\"2000-01-01T00:00:00Z\"").error, "19108");
    const BrowserAnswer noStart = AsTaro("MailGetMailVersions", "");
    EXPECT_EQ(noStart.error, "19105");
    EXPECT_EQ(ElementText(noStart.body, "cause"), "start");
    const BrowserAnswer badStart = AsTaro("MailGetMailVersions", "", " start=\"soon\"");
    EXPECT_EQ(badStart.error, "19106");
    EXPECT_EQ(ElementText(badStart.body, "cause"), "start");
    // A client item without a version cannot be compared, so it is a fault and not treated as an
    // unknown copy.
    const BrowserAnswer noVersion =
        AsTaro("MailGetMailVersions", "<mail_item id=\"3\"/>", " start=\"2000-01-01T00:00:00Z\"");
    EXPECT_EQ(ElementText(noVersion.body, "cause"), "version") << noVersion.body;
}

// A forward carries every part of the received mail but its bodies and the
// parts the client drops, goes out as HTML when it has an HTML body, and
// marks the received mail; forwarding a sent mail carries nothing of it.
TEST_F(MailServiceAttachments, ForwardingAReceivedMail)
{
    const std::string mail = "<mail key=\"" + m_attached + "\" version=\"0\" subject=\"Fw: Photos\" body=\"Here.\" "
                             "html_body=\"&lt;p&gt;Here.&lt;/p&gt;\"/>";
    const BrowserAnswer forwarded = AsTaro(
        "MailForwardMails",
        Composed("forward_mail", " to_string=\"jiro@example.com\" mail_id=\"" + m_attached + "\"", mail));
    ASSERT_EQ(forwarded.error, "") << forwarded.body;
    const std::string sentId = Key(forwarded, "mail");
    picojson::array delivered = Delivered();
    ASSERT_EQ(delivered.size(), 1u);
    EXPECT_EQ(delivered[0].get("subject").to_str(), "Fw: Photos");
    EXPECT_NE(delivered[0].get("html").to_str().find("<p>Here.</p>"), std::string::npos) << delivered[0].serialize();
    // Exactly the two attachments, in their order in the message: parts 0 and 1 are the old bodies
    // and are replaced by the new text.
    EXPECT_EQ(AttachmentNames(delivered[0]), (std::vector<std::string>{"one.bin", "two.txt"}))
        << delivered[0].serialize();
    // The length is given because the first byte is zero and a plain literal would end there: 3
    // bytes, then 12 characters with their blanks, then 2 bytes make 17.
    const std::string one("\x00\x01\x02 one binary \xfe\xff", 17);
    EXPECT_EQ(delivered[0].get("attachments").get<picojson::array>()[0].get("sha256").to_str(), Sha256Hex(one));
    StoredState state = Stored();
    ASSERT_NE(state.Find(std::stoul(sentId)), nullptr) << sentId;
    EXPECT_EQ(state.Find(std::stoul(sentId))->type, "SentMail");
    // The mark is set on the mail that was forwarded, not on the new one.
    EXPECT_EQ(state.Find(std::stoul(m_attached))->iconType, "forward");

    // Part 2 dropped; a plain forward.
    const BrowserAnswer dropped = AsTaro(
        "MailForwardMails",
        Composed("forward_mail", " to_string=\"jiro@example.com\" mail_id=\"" + m_attached + "\"",
                 "<mail key=\"" + m_attached + "\" version=\"0\" subject=\"Fw: two\" body=\"Only two.\"/>",
                 "<remove_file_id>2</remove_file_id>"));
    ASSERT_EQ(dropped.error, "") << dropped.body;
    // A sent mail is no received mail: nothing of it goes along.
    const BrowserAnswer ofSent = AsTaro(
        "MailForwardMails",
        Composed("forward_mail", " to_string=\"jiro@example.com\" mail_id=\"" + sentId + "\"",
                 "<mail key=\"" + sentId + "\" version=\"0\" subject=\"Fw: sent\" body=\"Again.\"/>"));
    ASSERT_EQ(ofSent.error, "") << ofSent.body;
    delivered = Delivered();
    ASSERT_EQ(delivered.size(), 3u);
    // Dropping file 2 removed "one.bin" and left "two.txt", so the client names parts by the same
    // index as a download does.
    EXPECT_EQ(AttachmentNames(delivered[1]), (std::vector<std::string>{"two.txt"})) << delivered[1].serialize();
    // This forward had no html_body, and the original's HTML part is not used in its place.
    EXPECT_EQ(delivered[1].get("html").to_str(), "") << delivered[1].serialize();
    // Naming a sent mail is no fault; it goes out without files.
    EXPECT_TRUE(AttachmentNames(delivered[2]).empty()) << delivered[2].serialize();

    const std::string plain = "<mail key=\"0\" version=\"0\" subject=\"s\" body=\"b\"/>";
    // A request without addressees is refused with 10204 and no cause, as when sending. The other
    // user is refused by the account with 14707, before the mail id matters.
    const struct {
        const char* user;
        const char* password;
        std::string parameters;
        const char* error;
        const char* cause;
    } refused[] = {
        {"taro", "secret1", "", "19105", "forward_mail"},
        {"taro", "secret1", Composed("forward_mail", " to_string=\"a@example.com\"", plain), "19105", "mail_id"},
        {"taro", "secret1", Composed("forward_mail", " mail_id=\"" + m_attached + "\"", plain), "10204", ""},
        {"taro", "secret1",
         Composed("forward_mail", " to_string=\"a@example.com\" mail_id=\"" + m_attached + "\"",
                  "<mail version=\"0\" subject=\"s\" body=\"b\"/>"),
         "19105", "key"},
        {"taro", "secret1",
         "<forward_mail account_id=\"9999\" to_string=\"a@example.com\" mail_id=\"" + m_attached + "\">" + plain +
             "</forward_mail>",
         "14707", ""},
        {"hanako", "hana-pw",
         Composed("forward_mail", " to_string=\"a@example.com\" mail_id=\"" + m_attached + "\"", plain), "14707", ""},
        {"taro", "wrong-pw", Composed("forward_mail", " to_string=\"a@example.com\" mail_id=\"" + m_attached + "\"", plain),
         "19108", ""},
    };
    // Recorded after the three successful forwards, so the count of 3 and the bytes below both
    // show that no refused row added anything.
    const std::string before = FileBytes(PersonalStore());
    for (const auto& c : refused) {
        const BrowserAnswer answer = Ask(c.user, c.password, "MailForwardMails", c.parameters);
        EXPECT_EQ(answer.error, c.error) << c.user << c.parameters << "\n" << answer.body;
        EXPECT_EQ(ElementText(answer.body, "cause"), c.cause) << c.parameters;
    }
    EXPECT_EQ(Delivered().size(), 3u);
    EXPECT_EQ(FileBytes(PersonalStore()), before);
}

// A draft saved as a forward holds the received mail's attachments and the
// forward mark; saved again under its id it keeps the id and loses the file
// the client drops; its files download; sent from, it goes out with its
// files and mark and is gone.
TEST_F(MailServiceAttachments, DraftSavedChangedAndSent)
{
    // The key names the received mail and the operation says what the draft is for; together they
    // bring its attachments into the draft, next to the one uploaded here.
    const BrowserAnswer saved = AsTaro(
        "MailSaveDraftMails",
        Composed("save_mail", " to_string=\"jiro@example.com\" operation=\"Forward\"",
                 "<mail key=\"" + m_attached + "\" version=\"0\" subject=\"Fw: Photos\" body=\"Draft.\">"
                 "<file id=\"u1\" name=\"notes.txt\"/></mail>",
                 "<file id=\"u1\"><content>bm90ZXM=</content></file>"));
    ASSERT_EQ(saved.error, "") << saved.body;
    const std::string draftId = Key(saved, "mail");
    ASSERT_FALSE(draftId.empty()) << saved.body;
    StoredState state = Stored();
    // Points into state, so it has to be looked up again when state is read anew below.
    const StoredMail* draft = state.Find(std::stoul(draftId));
    ASSERT_NE(draft, nullptr);
    EXPECT_EQ(draft->type, "Note");
    EXPECT_EQ(draft->folder, state.unsent);
    EXPECT_EQ(draft->subject, "Fw: Photos");
    EXPECT_EQ(draft->iconType, "forward");
    ASSERT_EQ(draft->fileIDs.size(), 3u);  // one.bin, two.txt, notes.txt
    // A copy, because the later state replaces the vector while these ids are still needed: index
    // 0 is "one.bin", 1 is "two.txt" and 2 is "notes.txt".
    const std::vector<uint32_t> files = draft->fileIDs;

    // The draft's files download; a cabinet id the draft does not hold is
    // refused, and hanako reaches nothing.
    const BrowserAnswer notes = AsTaro("MailFileDownload", "", " mail_id=\"" + draftId + "\" file_id=\"" +
                                                                   std::to_string(files[2]) + "\"");
    // For a draft the file_id is a cabinet id taken from the draft's list, not a part index as for
    // a received mail.
    ASSERT_EQ(notes.error, "") << notes.body;
    EXPECT_EQ(DownloadedBytes(notes), "notes");
    EXPECT_EQ(AsTaro("MailFileDownload", "", " mail_id=\"" + draftId + "\" file_id=\"99999\"").error, "10103");
    EXPECT_EQ(Ask("hanako", "hana-pw", "MailFileDownload", "",
                  " mail_id=\"" + draftId + "\" file_id=\"" + std::to_string(files[2]) + "\"")
                  .error,
              "501");

    // Saved again: two.txt dropped, the subject changed, the id kept.
    const BrowserAnswer changed = AsTaro(
        "MailSaveDraftMails",
        Composed("save_mail", " to_string=\"jiro@example.com\" draft_id=\"" + draftId + "\"",
                 "<mail key=\"" + m_attached + "\" version=\"0\" subject=\"Fw: one\" body=\"Draft 2.\"/>",
                 "<remove_file_id>" + std::to_string(files[1]) + "</remove_file_id>"));
    ASSERT_EQ(changed.error, "") << changed.body;
    // The same id means the draft was changed in place and no second one was made.
    EXPECT_EQ(Key(changed, "mail"), draftId);
    state = Stored();
    draft = state.Find(std::stoul(draftId));
    ASSERT_NE(draft, nullptr);
    EXPECT_EQ(draft->subject, "Fw: one");
    // The dropped file is gone from the list, while "notes.txt" from the first save is still there
    // although this request did not send it again.
    EXPECT_EQ(std::count(draft->fileIDs.begin(), draft->fileIDs.end(), files[1]), 0);
    EXPECT_EQ(std::count(draft->fileIDs.begin(), draft->fileIDs.end(), files[2]), 1);
    const size_t keptFiles = draft->fileIDs.size();

    // Sent from the draft, dropping notes.txt as well.
    const BrowserAnswer sent = AsTaro(
        "MailSendMails",
        Composed("send_mail", " to_string=\"jiro@example.com\" draft_id=\"" + draftId + "\"",
                 "<mail key=\"0\" version=\"0\" subject=\"Fw: one\" body=\"Sent.\"/>",
                 "<remove_file_id>" + std::to_string(files[2]) + "</remove_file_id>"));
    ASSERT_EQ(sent.error, "") << sent.body;
    const picojson::array delivered = Delivered();
    ASSERT_EQ(delivered.size(), 1u);
    // One less than the draft held, because the send drops "notes.txt" too.
    EXPECT_EQ(AttachmentNames(delivered[0]).size(), keptFiles - 1) << delivered[0].serialize();
    EXPECT_EQ(AttachmentNames(delivered[0]).at(0), "one.bin") << delivered[0].serialize();
    state = Stored();
    // Sending uses the draft up: its id is gone and no other draft is left in its place.
    EXPECT_EQ(state.Find(std::stoul(draftId)), nullptr);
    EXPECT_EQ(state.Count("Note"), 0u);
    const StoredMail* sentMail = state.Find(std::stoul(Key(sent, "mail")));
    ASSERT_NE(sentMail, nullptr);
    EXPECT_EQ(sentMail->type, "SentMail");

    // The sent mail lists its file; taro keeps no sent files, so there is
    // nothing to download until the file lies in his own folder.
    ASSERT_EQ(sentMail->files.size(), 1u);
    const std::string download = " mail_id=\"" + Key(sent, "mail") + "\" file_id=\"" +
                                 std::to_string(sentMail->files[0]) + "\"";
    // The record of the file exists but its bytes do not, and that is answered like an unknown id.
    EXPECT_EQ(AsTaro("MailFileDownload", "", download).error, "501");
    // A kept file lies in a folder named after the user's id, under the file's own id. Writing it
    // by hand shows that the download reads from exactly this place.
    const std::string kept = Home() + "/tx5/file/Personal/" + m_ids.at("taro") + "/" + std::to_string(sentMail->files[0]);
    std::ofstream(kept, std::ios::binary) << "kept bytes";
    const BrowserAnswer keptFile = AsTaro("MailFileDownload", "", download);
    EXPECT_EQ(keptFile.error, "") << keptFile.body;
    EXPECT_EQ(DownloadedBytes(keptFile), "kept bytes");
    EXPECT_EQ(Ask("hanako", "hana-pw", "MailFileDownload", "", download).error, "501");

    // A draft id naming a received mail carries nothing and the mail stays.
    const BrowserAnswer notADraft =
        AsTaro("MailSendMails", Composed("send_mail", " to_string=\"jiro@example.com\" draft_id=\"" + m_attached + "\"",
                                         "<mail key=\"0\" version=\"0\" subject=\"No draft\" body=\"b\"/>"));
    ASSERT_EQ(notADraft.error, "") << notADraft.body;
    // Two mails are at the receiver now: the one sent from the draft and this one without files.
    const picojson::array after = Delivered();
    ASSERT_EQ(after.size(), 2u);
    EXPECT_TRUE(AttachmentNames(after[1]).empty()) << after[1].serialize();
    ASSERT_NE(Stored().Find(std::stoul(m_attached)), nullptr);
    // A draft is deleted after sending, so the type is checked to show that the received mail
    // named as a draft was not treated as one.
    EXPECT_EQ(Stored().Find(std::stoul(m_attached))->type, "Mail");
}

// Saving refuses before anything is stored: no item, a missing key, a
// draft id that names a received mail, another user, a guest.
TEST_F(MailServiceAttachments, DraftFaults)
{
    const std::string plain = "<mail key=\"0\" version=\"0\" subject=\"s\" body=\"b\"/>";
    // A draft id that names a received mail and one that names nothing get the same 501. The row
    // without addressees is refused for its missing account, not for the addressees: saving asks
    // for none, as the successful save below shows.
    const struct {
        const char* user;
        const char* password;
        std::string parameters;
        const char* error;
        const char* cause;
    } refused[] = {
        {"taro", "secret1", "", "19105", "save_mail"},
        {"taro", "secret1", "<save_mail to_string=\"a@example.com\">" + plain + "</save_mail>", "19105", "account_id"},
        {"taro", "secret1", Composed("save_mail", "", "<mail key=\"0\" version=\"0\" subject=\"s\"/>"), "19105",
         "body"},
        {"taro", "secret1", Composed("save_mail", " draft_id=\"" + m_attached + "\"", plain), "501", ""},
        {"taro", "secret1", Composed("save_mail", " draft_id=\"99999\"", plain), "501", ""},
        {"taro", "wrong-pw", Composed("save_mail", "", plain), "19108", ""},
    };
    const std::string before = FileBytes(PersonalStore());
    for (const auto& c : refused) {
        const BrowserAnswer answer = Ask(c.user, c.password, "MailSaveDraftMails", c.parameters);
        EXPECT_EQ(answer.error, c.error) << c.user << c.parameters << "\n" << answer.body;
        EXPECT_EQ(ElementText(answer.body, "cause"), c.cause) << c.parameters;
    }
    EXPECT_EQ(FileBytes(PersonalStore()), before);
    // hanako's draft lands in her own mail, never in taro's.
    const BrowserAnswer hers = Ask("hanako", "hana-pw", "MailSaveDraftMails", Composed("save_mail", "", plain));
    EXPECT_EQ(hers.error, "") << hers.body;
    EXPECT_EQ(Stored().Count("Note"), 0u);
    EXPECT_EQ(FileBytes(PersonalStore()), before);
}


// Saving drafts gives the request a draft key of its own, as the mail pages
// do: a key of the hour's slot, whose turn empties the next slot's folder of
// drafts left there once the request is done; a request that makes no key
// leaves that folder alone.
TEST_F(MailServiceAttachments, SavingDraftsMakesTheRequestsDraftKey)
{
    const std::string plain = "<mail key=\"0\" version=\"0\" subject=\"s\" body=\"b\"/>";
    auto leftInNextSlot = [&] {
        // The slot of the hour (UTC) modulo 3, from 1; the next one follows.
        const int slot = static_cast<int>((std::time(nullptr) / 3600) % 24 % 3) + 1;
        const std::string folder = Home() + "/tx5/file/DB/File/" + std::to_string(slot % 3 + 1);
        std::filesystem::create_directories(folder);
        std::ofstream(folder + "/left-6660") << "old draft";
        return folder + "/left-6660";
    };
    // The counter-check comes first: an ordinary read must leave the old file, so its later
    // disappearance is due to saving a draft.
    const std::string other = leftInNextSlot();
    EXPECT_EQ(Ask("taro", "secret1", "MailGetProfiles", "").error, "");
    EXPECT_TRUE(std::filesystem::exists(other));
    // Computed again instead of reusing the first path, because the hour, and with it the slot,
    // may have changed in between.
    const std::string left = leftInNextSlot();
    const BrowserAnswer saved = Ask("taro", "secret1", "MailSaveDraftMails", Composed("save_mail", "", plain));
    ASSERT_EQ(saved.error, "") << saved.body;
    EXPECT_FALSE(std::filesystem::exists(left));
}

}  // namespace

namespace {

// Builds a JSON object from name and value pairs, which keeps the nested parameters below close to
// the shape of the SOAP elements.
picojson::value Json(std::initializer_list<std::pair<const std::string, picojson::value>> members)
{
    return picojson::value(picojson::object(members));
}

picojson::value Number(const std::string& id)
{
    // picojson holds numbers as doubles, which represent 32-bit ids exactly.
    return picojson::value(std::stod(id));
}

// The new actions as zeep, a real SOAP client, calls them through the
// installation's WSDL: each answer parses under zeep's strict schema and
// xmllint's check, and the store and the SMTP receiver are read after each
// write.
TEST_F(MailServiceAttachments, ThroughZeepAndTheWsdl)
{
    // Wraps the parameters under the one top-level name that the operation takes, and adds the
    // user's credentials.
    auto call = [](const std::string& operation, const picojson::object& parameters) {
        zeep_calls::Call each{"MailService", "MailPort", operation};
        each.parameters["parameters"] = picojson::value(parameters);
        each.credentials = {"taro", "secret1"};
        return each;
    };
    // An answer counts only if it has a result and its schema check said "valid". A missing schema
    // entry is compared as an empty text and fails too, so an answer that was never checked cannot
    // pass.
    auto valid = [](const std::vector<picojson::object>& answers, size_t count) {
        EXPECT_EQ(answers.size(), count);
        for (const auto& answer : answers) {
            EXPECT_EQ(answer.count("result"), 1u) << picojson::value(answer).serialize();
            EXPECT_EQ(answer.count("schema") ? answer.at("schema").to_str() : "", "valid")
                << picojson::value(answer).serialize();
        }
    };
    const auto reads = zeep_calls::Run(
        s_server->BaseURL(),
        {call("MailGetMailVersions", {{"start", picojson::value("2000-01-01T00:00:00Z")}}),
         call("MailFileDownload", {{"mail_id", Number(m_attached)}, {"file_id", picojson::value(3.0)}}),
         call("MailFileDownload", {{"mail_id", Number(m_attached)}, {"file_id", picojson::value(9.0)}}),
         call("MailSourceDownload", {{"mail_id", Number(m_mail)}}),
         call("MailSearchMails", {{"text", picojson::value("Photos")},
                                  {"search_all_accounts", picojson::value(true)},
                                  {"title_search", picojson::value(true)},
                                  {"body_search", picojson::value(false)},
                                  {"from_search", picojson::value(false)},
                                  {"to_search", picojson::value(false)},
                                  {"cc_search", picojson::value(false)},
                                  {"bcc_search", picojson::value(false)}})});
    valid(reads, 5u);
    // The helper above only records a wrong count and goes on, so the size is asserted here before
    // the answers are indexed.
    ASSERT_EQ(reads.size(), 5u);
    EXPECT_NE(picojson::value(reads[3]).serialize().find("Subject: Plans"), std::string::npos)
        << picojson::value(reads[3]).serialize();
    const std::string found = picojson::value(reads[4]).serialize();
    EXPECT_NE(found.find("\"key\":" + m_attached), std::string::npos) << found;
    // The closing brace belongs to the search: without it, the id 12 would also be found at the
    // start of 123.
    EXPECT_EQ(found.find("\"key\":" + m_mail + "}"), std::string::npos) << found;
    const std::string versions = picojson::value(reads[0]).serialize();
    EXPECT_NE(versions.find("\"id\":" + m_attached + ","), std::string::npos) << versions;
    EXPECT_NE(versions.find("\"operation\":\"add\""), std::string::npos) << versions;
    // zeep decodes the content to Python bytes, shown here in their printed form. The text has no
    // line end because in MIME the CRLF before a boundary belongs to the boundary.
    EXPECT_NE(picojson::value(reads[1]).serialize().find("b'second file'"), std::string::npos)
        << picojson::value(reads[1]).serialize();

    const picojson::object forward{
        {"forward_mail",
         picojson::value(picojson::array{Json({{"account_id", Number(m_account)},
                                               {"to_string", picojson::value("jiro@example.com")},
                                               {"mail_id", Number(m_attached)},
                                               {"mail", Json({{"key", Number(m_attached)},
                                                              {"version", picojson::value(0.0)},
                                                              {"subject", picojson::value("Fw: zeep")},
                                                              {"body", picojson::value("By zeep.")}})},
                                               {"remove_file_id", picojson::value(picojson::array{
                                                                      picojson::value(2.0)})}})})}};
    const auto forwarded = zeep_calls::Run(s_server->BaseURL(), {call("MailForwardMails", forward)});
    valid(forwarded, 1u);
    const picojson::array delivered = Delivered();
    ASSERT_EQ(delivered.size(), 1u);
    EXPECT_EQ(delivered[0].get("subject").to_str(), "Fw: zeep");
    // Part 2 was dropped, so only "two.txt" goes along, as in the hand-written request.
    EXPECT_EQ(AttachmentNames(delivered[0]), std::vector<std::string>{"two.txt"}) << delivered[0].serialize();
    EXPECT_EQ(Stored().Count("SentMail"), 1u);

    // A new mail with an attachment, read at the receiver and in Sent.
    const picojson::object send{
        {"send_mail",
         picojson::value(picojson::array{Json(
             {{"account_id", Number(m_account)},
              {"to_string", picojson::value("jiro@example.com")},
              {"mail", Json({{"key", picojson::value(0.0)},
                             {"version", picojson::value(0.0)},
                             {"subject", picojson::value("Sent by zeep")},
                             {"body", picojson::value("A new mail.")},
                             {"file", picojson::value(picojson::array{
                                          Json({{"id", picojson::value("s1")}, {"name", picojson::value("s.txt")}})})}})},
              {"file", picojson::value(picojson::array{
                           Json({{"id", picojson::value("s1")},
                                 {"content", Json({{"base64_bytes", picojson::value("emVlcCBmaWxl")}})}})})}})})}};
    const auto sent = zeep_calls::Run(s_server->BaseURL(), {call("MailSendMails", send)});
    valid(sent, 1u);
    const picojson::array afterSend = Delivered();
    // The forward from above is still at index 0, so the new mail is at index 1.
    ASSERT_EQ(afterSend.size(), 2u);
    EXPECT_EQ(afterSend[1].get("subject").to_str(), "Sent by zeep");
    EXPECT_EQ(afterSend[1].get("recipients").serialize(), "[\"jiro@example.com\"]");
    EXPECT_NE(afterSend[1].get("body").to_str().find("A new mail."), std::string::npos) << afterSend[1].serialize();
    EXPECT_EQ(AttachmentNames(afterSend[1]), std::vector<std::string>{"s.txt"}) << afterSend[1].serialize();
    ASSERT_TRUE(afterSend[1].get("attachments").is<picojson::array>());
    EXPECT_EQ(afterSend[1].get("attachments").get<picojson::array>()[0].get("sha256").to_str(), Sha256Hex("zeep file"));
    const StoredState afterSendState = Stored();
    EXPECT_EQ(afterSendState.Count("SentMail"), 2u);
    bool inSent = false;
    for (const StoredMail& mail : afterSendState.mails)
        inSent = inSent || (mail.type == "SentMail" && mail.subject == "Sent by zeep");
    EXPECT_TRUE(inSent);

    const picojson::object draft{
        {"save_mail",
         picojson::value(picojson::array{Json(
             {{"account_id", Number(m_account)},
              {"to_string", picojson::value("jiro@example.com")},
              {"operation", picojson::value("reply")},
              {"mail", Json({{"key", Number(m_mail)},
                             {"version", picojson::value(0.0)},
                             {"subject", picojson::value("Re: zeep")},
                             {"body", picojson::value("Draft by zeep.")},
                             {"file", picojson::value(picojson::array{Json(
                                          {{"id", picojson::value("z1")}, {"name", picojson::value("z.txt")}})})}})},
              {"file", picojson::value(picojson::array{
                           Json({{"id", picojson::value("z1")},
                                 {"content", Json({{"base64_bytes", picojson::value("emVlcCBmaWxl")}})}})})}})})}};
    const auto saved = zeep_calls::Run(s_server->BaseURL(), {call("MailSaveDraftMails", draft)});
    valid(saved, 1u);
    const StoredState state = Stored();
    // Exactly one draft, so the body of the loop below is sure to run once past its type check.
    ASSERT_EQ(state.Count("Note"), 1u);
    for (const StoredMail& mail : state.mails) {
        if (mail.type != "Note")
            continue;
        EXPECT_EQ(mail.subject, "Re: zeep");
        // The mark follows the operation sent with the draft.
        EXPECT_EQ(mail.iconType, "reply");
        ASSERT_EQ(mail.fileIDs.size(), 1u);
        // The download goes through zeep too, using the cabinet id just read from the store.
        const auto file = zeep_calls::Run(
            s_server->BaseURL(), {call("MailFileDownload", {{"mail_id", picojson::value(static_cast<double>(mail.id))},
                                                            {"file_id", picojson::value(static_cast<double>(
                                                                            mail.fileIDs[0]))}})});
        valid(file, 1u);
        EXPECT_NE(picojson::value(file.at(0)).serialize().find("b'zeep file'"), std::string::npos)
            << picojson::value(file.at(0)).serialize();
    }
}

}  // namespace

namespace {

// In a session the composing actions need the session's request token:
// without it, or with another, nothing is sent or stored.
TEST_F(MailServiceAttachments, SessionWritesNeedTheRequestToken)
{
    ForgetFailedLogins();
    Envelope tokenRequest;
    tokenRequest.action = "UtilGetRequestToken";
    // Both requests go in one run, so the token is asked for in the session that the login has
    // just opened.
    const auto first = Browse({Soap(UtilLogin("taro", "secret1").Text()), Soap(tokenRequest.Text())});
    ASSERT_EQ(first.size(), 2u);
    const std::string token = ElementText(first[1].body, "request_token");
    ASSERT_EQ(token.size(), 32u) << first[0].body << first[1].body;
    const std::string cookie = ElementText(first[0].body, "cookie");
    // The cookie text starts with QVSESSID and an equals sign, 9 characters, and the session id
    // runs from there to the first semicolon.
    const std::string session = cookie.substr(9, cookie.find(';') - 9);
    const std::string mail = "<mail key=\"" + m_attached + "\" version=\"0\" subject=\"s\" body=\"b\"/>";
    const std::string forward =
        Composed("forward_mail", " to_string=\"a@example.com\" mail_id=\"" + m_attached + "\"", mail);
    const std::string draft = Composed("save_mail", "", mail);
    // Sends the session's id but no credentials, so the request stands on the session alone and
    // the token rule applies.
    auto inSession = [&](const char* action, const std::string& parameters) {
        Envelope envelope;
        envelope.action = action;
        envelope.service = "mail";
        envelope.parameters = parameters;
        Step step = Soap(envelope.Text(), "PApiMail");
        step.set["QVSESSID"] = session;
        const auto answers = Browse({step});
        return answers.empty() ? BrowserAnswer{} : answers[0];
    };
    const std::string before = FileBytes(PersonalStore());
    // The rows cover no token, one with a character too many, and an empty one. The last row
    // writes the action in lower case, which must not let it past the check.
    const struct {
        const char* action;
        std::string parameters;
    } refused[] = {
        {"MailForwardMails", forward},
        {"MailForwardMails", "<request_token>" + token + "x</request_token>" + forward},
        {"MailSaveDraftMails", draft},
        {"mailsavedraftmails", "<request_token></request_token>" + draft},
    };
    for (const auto& c : refused)
        EXPECT_EQ(inSession(c.action, c.parameters).error, "14011") << c.action << c.parameters;
    EXPECT_EQ(FileBytes(PersonalStore()), before);
    EXPECT_TRUE(Delivered().empty());
    // The same draft with the right token is accepted, which shows that the refusals above were
    // due to the token and not to the request.
    const BrowserAnswer saved = inSession("MailSaveDraftMails", "<request_token>" + token + "</request_token>" + draft);
    EXPECT_EQ(saved.error, "") << saved.body;
    EXPECT_EQ(Stored().Count("Note"), 1u);
}

}  // namespace

namespace {

// With the cabinet's attachment limit at 1 KiB, a 2 KiB file sent or saved
// with a mail is refused: nothing reaches the receiver, the personal store
// keeps its bytes and no cabinet file is left.
TEST_F(MailServiceAttachments, OversizedAttachmentsAreRefusedAndStoreNothing)
{
    store_setup::SetConfigNumber(Home(), "Cabinet", "AttachedFileLimit", 1);  // KiB
    // Twice the limit of 1 KiB set above, counted before the base64 encoding.
    HBasicString<> content(std::string(2048, 'z').c_str());
    Base64EncodeString(content);
    const std::string mail = "<mail key=\"0\" version=\"0\" subject=\"Big\" body=\"b\">"
                             "<file id=\"b1\" name=\"big.txt\" size=\"2048\" mime_type=\"text/plain\"/></mail>"
                             "<file id=\"b1\"><content>" + std::string(content.GetText()) + "</content></file>";
    const std::string before = FileBytes(PersonalStore());
    // Both ways of composing go through the same checks, with the same mail in each.
    for (const auto& [action, item] : {std::pair{"MailSendMails", "send_mail"}, std::pair{"MailSaveDraftMails", "save_mail"}}) {
        const BrowserAnswer answer =
            Ask("taro", "secret1", action, Composed(item, " to_string=\"jiro@example.com\"", mail));
        EXPECT_EQ(answer.error, "14906") << action << "\n" << answer.body;
        EXPECT_TRUE(FileBytes(PersonalStore()) == before) << action;
        EXPECT_TRUE(Delivered().empty()) << action;
        // A folder that was never made is as good as an empty one; only a file left inside would
        // fail.
        EXPECT_FALSE(std::filesystem::exists(Home() + "/tx5/file/Cabinet") &&
                     !std::filesystem::is_empty(Home() + "/tx5/file/Cabinet"))
            << action;
    }
    // A file within the limit still goes.
    const std::string small = "<mail key=\"0\" version=\"0\" subject=\"Small\" body=\"b\">"
                              "<file id=\"s1\" name=\"small.txt\"/></mail>"
                              "<file id=\"s1\"><content>emVlcCBmaWxl</content></file>";
    const BrowserAnswer sent = Ask("taro", "secret1", "MailSendMails",
                                   Composed("send_mail", " to_string=\"jiro@example.com\"", small));
    EXPECT_EQ(sent.error, "") << sent.body;
    EXPECT_EQ(Delivered().size(), 1u);
}

// The installation's send limit of mail holds for a mail sent through the
// API as on the pages: a body or its files over it refuse the mail, nothing
// reaches the receiver and the personal store keeps its bytes; a mail within
// it goes.
TEST_F(MailServiceAttachments, TheSendLimitHolds)
{
    store_setup::SetConfigNumber(Home(), "Mail", "SendLimit", 2);  // KB
    HBasicString<> file(std::string(3000, 'f').c_str());
    Base64EncodeString(file);
    // The first row is over the limit by its body alone, the second by its file alone, so the
    // limit is shown to apply to either.
    const struct {
        const char* what;
        std::string mail;
    } refused[] = {
        {"body", "<mail key=\"0\" version=\"0\" subject=\"Big body\" body=\"" + std::string(3000, 'b') + "\"/>"},
        {"file", "<mail key=\"0\" version=\"0\" subject=\"Big file\" body=\"b\"><file id=\"f1\" name=\"f.txt\"/>"
                 "</mail><file id=\"f1\"><content>" + std::string(file.GetText()) + "</content></file>"},
    };
    for (const auto& c : refused) {
        // Read anew for each row, so a change is pinned to the row that made it.
        const std::string before = FileBytes(PersonalStore());
        const BrowserAnswer answer =
            Ask("taro", "secret1", "MailSendMails", Composed("send_mail", " to_string=\"jiro@example.com\"", c.mail));
        EXPECT_EQ(answer.error, "14704") << c.what << "\n" << answer.body;
        EXPECT_TRUE(FileBytes(PersonalStore()) == before) << c.what;
        EXPECT_TRUE(Delivered().empty()) << c.what;
    }
    // A body of 1000 characters stays within the limit and leaves, so the limit does not simply
    // stop all mail.
    const BrowserAnswer sent =
        Ask("taro", "secret1", "MailSendMails",
            Composed("send_mail", " to_string=\"jiro@example.com\"",
                     "<mail key=\"0\" version=\"0\" subject=\"Small\" body=\"" + std::string(1000, 'b') + "\"/>"));
    EXPECT_EQ(sent.error, "") << sent.body;
    EXPECT_EQ(Delivered().size(), 1u);
}

}  // namespace
