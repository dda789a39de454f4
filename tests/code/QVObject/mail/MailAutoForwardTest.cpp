// Automatic forwarding of received mail in cloud mode: mails received from
// the private Dovecot are forwarded by the user's rules to aiosmtpd, and
// what arrives is read with Python's email package under the strict
// policy, its attachments against those of the original read the same way.
#include "QVObject/mail/MailAutoForward.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "MailFilterForm.h"
#include "MailReceiveFixture.h"
#include "PythonReference.h"
#include "QVObject/mail/MailFilters.h"
#include "QVObject/mailclient/SystemMail.h"
#include "TXTools/files/UserDirectory.h"
#include "mailclient/SmtpReceiver.h"

using namespace mailtest;

namespace {

// A mail with a Japanese text, an image and a PDF.
const std::string kWithFiles =
    "From: Sender <sender@example.com>\r\nTo: alice@example.jp\r\nSubject: fwd files\r\n"
    "Message-Id: <files@example.com>\r\nDate: Tue, 1 Feb 2022 10:00:00 +0900\r\nMIME-Version: 1.0\r\n"
    "Content-Type: multipart/mixed; boundary=\"b1\"\r\n\r\n"
    "--b1\r\nContent-Type: text/plain; charset=UTF-8\r\nContent-Transfer-Encoding: base64\r\n\r\n"
    "5pys5paH44Gn44GZ44CC\r\n"
    "--b1\r\nContent-Type: image/png\r\nContent-Transfer-Encoding: base64\r\n"
    "Content-Disposition: attachment; filename=\"=?UTF-8?B?5Zuz?=.png\"\r\n\r\n"
    "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR4nGNgYPgPAAEDAQAIicLsAAAAAElFTkSuQmCC\r\n"
    "--b1\r\nContent-Type: application/pdf; name=\"report.pdf\"\r\nContent-Transfer-Encoding: base64\r\n"
    "Content-Disposition: attachment; filename=\"report.pdf\"\r\n\r\n"
    "JVBERi0xLjQKJcOkw7zDtsOfCjEgMCBvYmoKPDwvVHlwZS9DYXRhbG9nPj4KZW5kb2JqCg==\r\n"
    "--b1--\r\n";

// Plain and HTML alternatives: forwarded as HTML with nothing attached.
const std::string kAlternative =
    "From: sender@example.com\r\nTo: alice@example.jp\r\nSubject: fwd html\r\n"
    "Message-Id: <html@example.com>\r\nDate: Tue, 1 Feb 2022 11:00:00 +0900\r\nMIME-Version: 1.0\r\n"
    "Content-Type: multipart/alternative; boundary=\"a1\"\r\n\r\n"
    "--a1\r\nContent-Type: text/plain; charset=us-ascii\r\n\r\nplain words\r\n"
    "--a1\r\nContent-Type: text/html; charset=us-ascii\r\n\r\n<p>html <b>words</b></p>\r\n"
    "--a1--\r\n";

// The types of the attachments here, in place of the program's table.
bool AttachmentType(const char* extension, std::string& mainType, std::string& subType)
{
    // Knows two extensions, giving image/png and application/pdf. For anything else it returns
    // false and leaves both output strings as they were.
    const std::string name = extension;
    if (name != "png" && name != "pdf")
        return false;
    mainType = name == "png" ? "image" : "application";
    subType = name;
    return true;
}

// Adds the sending side to the receive fixture: an SMTP server that keeps what it gets, cloud
// mode, and two more users as forwarding targets. Tests add rules, deliver mails into the mailbox,
// receive, and then read the files the SMTP server wrote.
class MailAutoForwardTest : public MailReceiveFixture {
protected:
    void TearDown() override
    {
        // The lookup and the directory are set through free functions and outlive the fixture
        // object, so they are reset here, before the base takes down its own part.
        SetMailContentTypeLookup(nullptr);
        SetUserDirectory(nullptr);
        MailReceiveFixture::TearDown();
    }
    void SetUp() override
    {
        MailReceiveFixture::SetUp();
        SetMailContentTypeLookup(&AttachmentType);
        // A skip in the base's SetUp returns from that function only, so this one has to check for
        // it and stop as well.
        if (IsSkipped())
            return;
        // Where aiosmtpd is not available the tests are skipped, not failed.
        if (!receiver.Start(scratch, certificate))
            GTEST_SKIP() << "aiosmtpd cannot start: " << receiver.Failure();
        server.cloud = true;
        SetUserDirectory((scratch.Path() + "/").c_str());
        SwitchMailModule(scratch, true);
        // Points the SMTP side of the account's own mail server at the local receiver, whose port
        // is known only once it has started.
        HObject* mailServer = FindMailServer(GetMailAccount(accountID)->GetProperty("MailServerID")->GetDWord());
        mailServer->SetProperty("SMTP", "127.0.0.1");
        mailServer->SetProperty("SMTPPort", static_cast<int>(receiver.Port()));
        // The blanks around the address are deliberate: the forwarded mail must carry it trimmed.
        // The second user has no address and must add no recipient.
        colleague = AddUser(" colleague@example.jp ");
        noMail = AddUser("");
    }

    uint32_t AddUser(const char* mail)
    {
        auto* users = InterfaceOf<HCollection>(store.GetRoot()->GetObject("Users"));
        HPersist* user = store.CreateObject("Object");
        users->AddTail(user);
        user->SetProperty("Mail", mail);
        return user->GetID();
    }
    // Builds a rule form with one subject condition, the word also serving as the rule's name.
    // Lists are passed as a count and numbered fields: users {5, 8} become uidCount=2, uid0=5,
    // uid1=8, and addresses likewise with addressCount and address0 onwards.
    void AddRule(const char* subjectWord, const std::vector<uint32_t>& users, const std::vector<const char*>& to)
    {
        FilterForm form;
        form.Set("Name", subjectWord).Condition("Subject", subjectWord, "CO");
        form.Set("uidCount", static_cast<int32_t>(users.size()));
        for (size_t i = 0; i < users.size(); ++i)
            form.Set("uid" + std::to_string(i), static_cast<int32_t>(users[i]));
        form.Set("addressCount", static_cast<int32_t>(to.size()));
        for (size_t i = 0; i < to.size(); ++i)
            form.Set("address" + std::to_string(i), to[i]);
        AddAutoForwardRule(&form);
    }
    static std::string Read(const std::string& path)
    {
        // The single quotes inside the argument are not balanced by themselves: they divide it
        // into script, mail path and the word strict, and rely on an outer pair around the whole.
        return RunPythonScript(QV_TEST_SOURCE_DIR "/fixtures/read_sent_mail.py' '" + path + "' 'strict", "");
    }
    // The n-th message that arrived as Python reads it, then its envelope.
    std::string Arrived(int n) const
    {
        // Messages are counted from 1, each with an .eml file for its content and an .env file for
        // its envelope. The "envelope: " mark lets a test cut the second part off again.
        const std::string stem = scratch / "spool/" + std::to_string(n);
        return Read(stem + ".eml") + "envelope: " + ScratchDirectory::Read(stem + ".env");
    }
    // The attachment lines ("attachment: name size md5 type") of a text.
    static std::vector<std::string> Attachments(const std::string& read)
    {
        std::vector<std::string> lines;
        // Each search goes on from the end of the line just taken. If the last line has no line
        // break, end is npos: substr takes the rest, and the next find from npos ends the loop.
        size_t at = 0;
        while ((at = read.find("attachment: ", at)) != std::string::npos) {
            const size_t end = read.find('\n', at);
            lines.push_back(read.substr(at, end - at));
            at = end;
        }
        return lines;
    }

    // Issued by the base's authority, which exists already because base members are constructed
    // first.
    TestCertificate certificate = authority.Issue("mail", "localhost");
    SmtpReceiver receiver;
    uint32_t colleague = 0;
    uint32_t noMail = 0;
};

TEST_F(MailAutoForwardTest, MatchingMailsGoOnceToTheUnionOfTheirRulesButNeverToTheSender)
{
    // Both "fwd" rules match the first two mails and share a target; the
    // sender is a target of both, once in another letter case.
    AddRule("fwd", {colleague, noMail}, {"Boss <boss@example.com>", "shared@example.com", "Sender@Example.COM"});
    // Together the two rules name the colleague, the user without address, boss, shared twice and
    // the sender twice. What remains is three recipients: colleague, boss and shared.
    AddRule("fwd", {}, {"shared@example.com", "sender@example.com"});
    // The only target of this rule is the sender, so the third mail matches but leaves nobody to
    // forward to.
    AddRule("self", {}, {"\"Me\" <sender@example.com>"});
    Release();
    Reopen();
    // The numbers at the start of the names match the order the test relies on: the mail with
    // files is expected as arrival 1, the HTML one as arrival 2.
    Deliver("1.files", kWithFiles);
    Deliver("2.html", kAlternative);
    Deliver("3.self", Message("self only"));
    Deliver("4.none", Message("nothing"));
    ASSERT_EQ(Receive(), 0) << host.ReplyString();
    Release();
    Reopen();
    EXPECT_EQ(Stored().size(), 6u) << "the four received and the two sent";
    // Fatal, because the files of messages 1 and 2 are read next.
    ASSERT_EQ(receiver.StoredMessages(), 2) << receiver.MailCommands();

    const std::string files = Arrived(1);
    const std::string html = Arrived(2);
    for (const std::string* got : {&files, &html}) {
        // Display names are gone, the colleague's address is trimmed, and shared appears once, in
        // the order of the rules' targets.
        EXPECT_NE(got->find("To: colleague@example.jp, boss@example.com, shared@example.com\n"), std::string::npos)
            << *got;
        const std::string envelope = got->substr(got->find("envelope: "));
        // The first line is the envelope sender, the address of the receiving account and not that
        // of the original author; the recipients follow in the same order as in the To header.
        EXPECT_EQ(envelope, "envelope: alice@example.jp\ncolleague@example.jp\nboss@example.com\nshared@example.com\n");
    }
    EXPECT_NE(files.find("Subject: Fwd: fwd files"), std::string::npos) << files;
    EXPECT_NE(files.find("----- Original Message -----"), std::string::npos) << files;
    EXPECT_NE(files.find("本文です。"), std::string::npos) << files;
    // The attachments arrive as the original carried them.
    const std::vector<std::string> original = Attachments(Read(scratch.Write("original.eml", kWithFiles)));
    // Makes sure that the comparison below is not one of two empty lists.
    ASSERT_EQ(original.size(), 2u);
    EXPECT_EQ(Attachments(files), original);
    EXPECT_TRUE(Attachments(html).empty()) << html;
    EXPECT_NE(html.find("text/html"), std::string::npos) << html;
    EXPECT_NE(html.find("html <b>words</b>"), std::string::npos) << html;
}

TEST_F(MailAutoForwardTest, NothingIsForwardedOutsideCloudMode)
{
    AddRule("fwd", {}, {"boss@example.com"});
    Release();
    Reopen();
    // The rule is stored while cloud mode is still on, and the delivered subject "fwd html"
    // matches it, so the switch alone keeps the mail from going out.
    server.cloud = false;
    Deliver("1.html", kAlternative);
    ASSERT_EQ(Receive(), 0) << host.ReplyString();
    EXPECT_EQ(receiver.StoredMessages(), 0);
}

} // namespace
