// The mail-to-record page of a database behind a real lighttpd, against a
// private Dovecot (plain POP3) on loopback: taro, who manages the database,
// reaches the page from the design page, saves the account after its
// connection test (the password shown only as the placeholder, which posted
// back keeps the stored one), chooses the fields and an admitted sender,
// receives (one record with its attachment from the admitted mail, the
// other mail listed as not admitted), deletes that mail on the server and
// finally the settings. The database's store and the mailbox are read
// after each step. A user without the design right and a post without the
// form key change nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "DBRecordPagesInstallation.h"
#include "ScratchDirectory.h"
#include "TestCertificates.h"
#include "mailclient/DovecotServer.h"
#include "objects/model/HCollection.h"
#include "objects/model/HIterator.h"
#include "objects/model/HRecord.h"

namespace dbrecord_pages {
namespace {

constexpr char kPopPassword[] = "pop-Secret9";
constexpr char kAttachment[] = "minutes of the meeting\r\nline two\r\n";

class DBMailRecordPage : public DBRecordPagesInstallation {
protected:
    void SetUp() override
    {
        DBRecordPagesInstallation::SetUp();
        if (HasFatalFailure())
            return;
        // Waiting before the server starts, so that it owns the files: one
        // mail of an admitted sender with an attachment, one of a stranger.
        std::filesystem::create_directories(m_mail / "home/alice/Maildir/new");
        std::ofstream(m_mail / "home/alice/Maildir/new/1.admitted", std::ios::binary)
            << "From: Hanako Sato <hanako@example.jp>\r\nTo: alice@example.jp\r\nSubject: Order 42\r\n"
               "Date: Mon, 14 Dec 2026 10:00:00 +0900\r\nMessage-ID: <order-42@example.jp>\r\nMIME-Version: 1.0\r\n"
               "Content-Type: multipart/mixed; boundary=\"b1\"\r\n\r\n"
               "--b1\r\nContent-Type: text/plain; charset=us-ascii\r\n\r\nPlease ship two boxes.\r\n"
               "--b1\r\nContent-Type: text/plain; charset=us-ascii\r\n"
               "Content-Disposition: attachment; filename=\"minutes.txt\"\r\n"
               "Content-Transfer-Encoding: base64\r\n\r\n"
               "bWludXRlcyBvZiB0aGUgbWVldGluZw0KbGluZSB0d28NCg==\r\n--b1--\r\n";
        std::ofstream(m_mail / "home/alice/Maildir/new/2.stranger", std::ios::binary)
            << "From: someone@example.net\r\nTo: alice@example.jp\r\nSubject: Cheap offer\r\n"
               "Date: Mon, 14 Dec 2026 11:00:00 +0900\r\nMessage-ID: <offer@example.net>\r\n\r\nBuy now.\r\n";
        ASSERT_TRUE(m_dovecot.Start(m_mail, m_authority, std::string("alice:{PLAIN}") + kPopPassword + "\n"))
            << m_dovecot.Failure();
    }

    std::string Page() const { return "DBMailRecord&" + D(); }
    // A form of the mail page posted with the page's ticket.
    Step MailPost(const std::string& fields) const
    {
        return DBPost("page=DBMailRecord&rw=dio&" + D() + "&" + fields, Page());
    }
    std::string AccountForm(const std::string& password, const std::string& code = "") const
    {
        return "Do=Account&code=" + code + "&POP3Server=localhost&POP3port=" + std::to_string(m_dovecot.Port()) +
               "&POP3Account=alice&POP3Password=" + password + "&LimittedMailSize=2048&IsValid=1";
    }
    std::string FieldsForm()
    {
        return "Do=Fields&FromFID=0&SubjectFID=" + F("Title") + "&DateFID=0&ContentFID=" + F("Memo") +
               "&FileFID=" + F("Attachment") + "&SourceFID=0&Count=1&HeaderName1=&HeaderFID1=0";
    }

    // The stored settings, one line: the switch, the account, whether a
    // password is kept (and never in the clear), the field choices and the
    // admitted senders; "(none)" without settings.
    std::string Settings()
    {
        const std::map<std::string, std::string> users = m_ids;
        return ReadStore(StorePath(did), [&](HObject* inner) {
            HObject* conf = inner->GetObject("MailRecord");
            if (!conf)
                return std::string("(none)");
            const auto text = [&](const char* name) {
                const char* value = conf->GetProperty(name)->GetString();
                return std::string(value ? value : "");
            };
            const std::string secret = text("_POP3Password");
            std::string line = "valid=" + text("IsValid") + " " + text("POP3Account") + "@" + text("POP3Server") + ":" +
                               text("POP3Port") + " password=" +
                               (secret.empty() ? "none" : secret.find(kPopPassword) == std::string::npos ? "sealed" : "clear") +
                               " subject=" + text("SubjectFieldID") + " content=" + text("ContentFieldID") +
                               " file=" + text("FileFieldID") + " admitted-only=" + text("ReceiveAdmittedAddress");
            auto* admitted = InterfaceOf<HCollection>(conf->GetObject("Admitted"));
            for (HIterator* it = admitted ? admitted->GetIterator() : nullptr; it && it->HasNext();)
                if (HObject* entry = it->GetNext())
                    line += std::string(" admit:") + entry->GetProperty("Address")->GetString();
            // An access setting as stored: its own readers ask the running
            // system, which this reader has not.
            if (auto* access = dynamic_cast<HRecord*>(conf->GetObject("Access"))) {
                line += " access:All=" + std::string(access->HRecord::GetProperty("All")->GetString());
                for (const auto& [account, id] : users)
                    if (const HValue* level = access->HRecord::GetValue(static_cast<uint32_t>(std::stoul(id)));
                        level && !level->IsEmpty())
                        line += " " + account + "=" + level->GetString();
            }
            return line;
        });
    }
    std::string Configured()
    {
        return "valid=1 alice@localhost:" + std::to_string(m_dovecot.Port()) + " password=sealed subject=" + F("Title") +
               " content=" + F("Memo") + " file=" + F("Attachment");
    }
    // The mails waiting in the mailbox, by subject.
    std::vector<std::string> OnServer() const
    {
        std::vector<std::string> subjects;
        for (const char* box : {"new", "cur"}) {
            for (const auto& entry : std::filesystem::directory_iterator(m_mail / ("home/alice/Maildir/" + std::string(box)))) {
                const std::string text = FileBytes(entry.path());
                const size_t at = text.find("Subject: ");
                subjects.push_back(text.substr(at + 9, text.find('\r', at) - at - 9));
            }
        }
        std::sort(subjects.begin(), subjects.end());
        return subjects;
    }
    std::vector<std::string> AttachedFiles()
    {
        std::vector<std::string> files;
        const std::string folder = Home() + "/tx5/file/DB/" + std::to_string(did) + "/" + F("Attachment");
        if (std::filesystem::exists(folder))
            for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
                if (entry.is_regular_file())
                    files.push_back(FileBytes(entry.path()));
        return files;
    }
    static std::string Done(const BrowserAnswer& answer) { return Between(answer.body, "<p id=\"done\">", "</p>"); }
    // The value of the named input of the form with that id.
    static std::string InputValue(const BrowserAnswer& answer, const std::string& form, const std::string& name)
    {
        const std::string text = Between(answer.body, "<form id=\"" + form + "\"", "</form>");
        return Between(text, "name=\"" + name + "\" value=\"", "\"");
    }

    ScratchDirectory m_mail;
    TestCertificateAuthority m_authority{m_mail.Path(), "dbmailrecord"};
    DovecotServer m_dovecot;
};

TEST_F(DBMailRecordPage, TheDesignerSetsUpTheImportAndAReceiveRunMakesARecordWithItsAttachment)
{
    // Reached from the design page; nothing is set up yet.
    auto answers = AsTaro({DBGet("DBDesign&" + D()), DBGet(Page())});
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_TRUE(Shows(answers[0], "href=\"db.cgi?page=DBMailRecord&amp;" + D() + "\"")) << answers[0].body;
    EXPECT_TRUE(Shows(answers[1], "<form id=\"account\"")) << answers[1].body;
    EXPECT_FALSE(Shows(answers[1], "<form id=\"fields\"")) << answers[1].body;
    EXPECT_EQ(Settings(), "(none)");

    // A wrong password fails the connection test and stores nothing; the
    // right one is stored sealed and the import switched on.
    answers = AsTaro({MailPost(AccountForm("wrong-one"))});
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_NE(answers[0].error, "") << answers[0].body.substr(0, 400);
    EXPECT_EQ(Settings(), "(none)");
    answers = AsTaro({MailPost(AccountForm(kPopPassword)), MailPost(AccountForm(kPopPassword)), DBGet(Page())});
    ASSERT_EQ(answers.size(), 3u);
    EXPECT_EQ(answers[1].error, "") << answers[1].body.substr(0, 400);
    EXPECT_EQ(Settings(), "valid=1 alice@localhost:" + std::to_string(m_dovecot.Port()) +
                              " password=sealed subject= content= file= admitted-only=");
    // The page shows the placeholder, never the password; posted back as
    // the browser sends the untouched form, it keeps the stored password.
    const std::string code = InputValue(answers[2], "account", "code");
    EXPECT_NE(code, "") << answers[2].body;
    EXPECT_EQ(InputValue(answers[2], "account", "POP3Password"), code);
    EXPECT_FALSE(Shows(answers[2], kPopPassword));
    answers = AsTaro({MailPost(AccountForm(code, code))});
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].error, "") << answers[0].body.substr(0, 400);
    EXPECT_EQ(Done(answers[0]), "[Account] []");

    // The fields; the same field for the subject and a header is refused
    // and changes nothing.
    answers = AsTaro({MailPost(FieldsForm()),
                      MailPost("Do=Fields&SubjectFID=" + F("Title") + "&Count=1&HeaderName1=X-Order&HeaderFID1=" +
                               F("Title"))});
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_EQ(answers[0].error, "") << answers[0].body.substr(0, 400);
    EXPECT_EQ(answers[1].error, "13679") << answers[1].body.substr(0, 400);
    EXPECT_EQ(Settings(), Configured() + " admitted-only=0");

    // Only an admitted sender's mail is taken.
    answers = AsTaro({MailPost("Do=Senders&ReceiveAdmittedAddress=1&Address=hanako%40example.jp&AddUID=")});
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].error, "") << answers[0].body.substr(0, 400);
    EXPECT_EQ(Settings(), Configured() + " admitted-only=1 admit:hanako@example.jp");
    EXPECT_TRUE(Shows(answers[0], "] hanako@example.jp</li>")) << answers[0].body;
    EXPECT_TRUE(Records(did, {"Title"}).empty());

    // The receive run: one record, its body and its attachment; the
    // stranger's mail stays on the server and is listed.
    answers = AsTaro({MailPost("Do=Receive")});
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].error, "") << answers[0].body.substr(0, 400);
    EXPECT_EQ(Done(answers[0]), "[Receive] [1]");
    EXPECT_TRUE(Shows(answers[0], "<p id=\"count\">1 ")) << answers[0].body;
    EXPECT_EQ(Records(did, {"Title", "Attachment"}), "1 Title=Order 42 Attachment=minutes.txt\n");
    EXPECT_NE(Records(did, {"Memo"}).find("Please ship two boxes."), std::string::npos) << Records(did, {"Memo"});
    EXPECT_EQ(AttachedFiles(), std::vector<std::string>{kAttachment});
    EXPECT_EQ(OnServer(), std::vector<std::string>{"Cheap offer"});
    const std::string listed = Between(answers[0].body, "<table id=\"notadmitted\">", "</table>");
    EXPECT_NE(listed.find("Cheap offer"), std::string::npos) << answers[0].body;
    const std::string uid = Between(listed, "name=\"RemoveUID\" value=\"", "\"");
    ASSERT_NE(uid, "") << listed;

    // The listed mail deleted on the server; a second run takes nothing.
    answers = AsTaro({MailPost("Do=RemoveMail&RemoveUID=" + uid), MailPost("Do=Receive")});
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_EQ(Done(answers[0]), "[RemoveMail] [1]") << answers[0].body.substr(0, 400);
    EXPECT_EQ(OnServer(), std::vector<std::string>{});
    EXPECT_EQ(Done(answers[1]), "[Receive] [0]") << answers[1].body.substr(0, 400);
    EXPECT_EQ(Records(did, {"Title"}), "1 Title=Order 42\n");

    // The settings deleted; the record stays.
    answers = AsTaro({MailPost("Do=Delete"), DBGet(Page())});
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_EQ(answers[0].error, "") << answers[0].body.substr(0, 400);
    EXPECT_EQ(Settings(), "(none)");
    EXPECT_FALSE(Shows(answers[1], "<form id=\"receive\"")) << answers[1].body;
    EXPECT_EQ(Records(did, {"Title"}), "1 Title=Order 42\n");
}

// The settings' access decides who may receive: with only taro admitted,
// hanako, who may add records, is refused and the mailbox keeps its mails.
TEST_F(DBMailRecordPage, TheSettingsAccessDecidesWhoMayReceive)
{
    auto answers = AsTaro({MailPost(AccountForm(kPopPassword)), MailPost(FieldsForm()),
                           MailPost("Do=Access&All=0&" + m_ids["taro"] + "=15")});
    ASSERT_EQ(answers.size(), 3u);
    for (const BrowserAnswer& answer : answers)
        ASSERT_EQ(answer.error, "") << answer.body.substr(0, 400);
    EXPECT_EQ(Settings(), Configured() + " admitted-only=0 access:All= taro=15");
    Step receive = MailPost("Do=Receive");
    receive.form = "db.cgi?page=DBList";
    const auto other = Browse({Login("hanako", "hana-pw"), receive});
    ASSERT_EQ(other.size(), 2u);
    EXPECT_EQ(other[1].error, "13680") << other[1].body.substr(0, 400);
    EXPECT_EQ(OnServer(), (std::vector<std::string>{"Cheap offer", "Order 42"}));
    EXPECT_EQ(Records(did, {"Title"}), "");
    answers = AsTaro({MailPost("Do=Receive")});
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(Done(answers[0]), "[Receive] [2]") << answers[0].body.substr(0, 400);
    EXPECT_EQ(OnServer(), std::vector<std::string>{});
}

// Each changing form of the page, as hanako (no design right, no right to
// add records) posts it with her own form key, and as taro posts it
// without one: refused, and neither the settings, the records nor the
// mailbox change.
TEST_F(DBMailRecordPage, AUserWithoutTheDesignRightAndAPostWithoutTheFormKeyChangeNothing)
{
    auto answers = AsTaro({MailPost(AccountForm(kPopPassword)), MailPost(FieldsForm())});
    ASSERT_EQ(answers.size(), 2u);
    ASSERT_EQ(answers[0].error + answers[1].error, "") << answers[0].body.substr(0, 400) << answers[1].body.substr(0, 400);
    KeepRecordsToTaro();
    const std::string before = Settings();
    ASSERT_EQ(before, Configured() + " admitted-only=0");
    const std::vector<std::string> forms = {
        AccountForm("other-pw") + "&POP3Server=127.0.0.1",
        "Do=Fields&SubjectFID=0&ContentFID=0&FileFID=0&Count=0",
        "Do=Senders&ReceiveAdmittedAddress=1&Address=x%40example.jp",
        "Do=Access&All=15",
        "Do=Receive",
        "Do=RemoveMail&RemoveUID=1.admitted",
        "Do=Delete",
    };
    const auto hanakoPage = Browse({Login("hanako", "hana-pw"), DBGet(Page())});
    ASSERT_EQ(hanakoPage.size(), 2u);
    EXPECT_TRUE(Shows(hanakoPage[1], "id=\"refused\"")) << hanakoPage[1].body;
    EXPECT_FALSE(Shows(hanakoPage[1], "name=\"Do\"")) << hanakoPage[1].body;
    for (const std::string& form : forms) {
        Step theirs = MailPost(form);
        theirs.form = "db.cgi?page=DBList";
        const auto other = Browse({Login("hanako", "hana-pw"), theirs});
        ASSERT_EQ(other.size(), 2u);
        EXPECT_NE(other[1].error, "") << form << "\n" << other[1].body.substr(0, 300);
        EXPECT_FALSE(Shows(other[1], "<p id=\"done\">")) << form;
        Step keyless = MailPost(form);
        keyless.form.clear();
        const auto owner = AsTaro({keyless});
        ASSERT_EQ(owner.size(), 1u);
        EXPECT_EQ(owner[0].error, "14011") << form << "\n" << owner[0].body.substr(0, 300);
        EXPECT_EQ(Settings(), before) << form;
        EXPECT_TRUE(Records(did, {"Title"}).empty()) << form;
        EXPECT_EQ(OnServer(), (std::vector<std::string>{"Cheap offer", "Order 42"})) << form;
    }
}

} // namespace
} // namespace dbrecord_pages
