// The system mail account as the notification mails read it: each key of
// "Config"/"MailConfig" into its member, the defaults of missing keys,
// nothing but the sender without an SMTP host, the passwords through the
// reader of the sealed form, and every object kept in the request's list.
#include <gtest/gtest.h>

#include <string>

#include "db/DesignRightTestSupport.h"
#include "QVObject/db/catalogue/DBObjectCreator.h"
#include "QVObject/db/notifymail/HDBMailServer.h"
#include "QVObject/mailclient/SystemMail.h"
#include "objects/model/ObjectLookup.h"

namespace {

// Stores mail settings as properties under the root's configuration object and checks what
// GetDBMailServer makes of them. A test first fills the mail target, then calls GetDBMailServer,
// and compares the members of the object it gets back. The settings must be in place before that
// call. The returned object belongs to the request's object list, so most tests just hold a
// reference to it and delete nothing. The secret reader is shared by the whole process and is
// therefore reset after each test.
class HDBMailServerTest : public DBDesignRightTest {
protected:
    void SetUp() override
    {
        DBDesignRightTest::SetUp();
        HTarget* config = AddRootChild(main, "Config");
        // Config was added just above, so the mail settings start out without keys; the default
        // tests depend on that.
        mail = dynamic_cast<HTarget*>(GetChildObject(config, "MailConfig", IFACE_TARGET, "Object"));
    }
    void TearDown() override
    {
        // The reader outlives the fixture. Left in place, it would turn the plain passwords
        // expected by the next test into "open:" texts.
        SetSystemMailSecretReader(nullptr);
        DBDesignRightTest::TearDown();
    }
    HTarget* mail = nullptr;
};

TEST_F(HDBMailServerTest, EveryKeyReachesItsMember)
{
    mail->SetProperty("Mail", "system@example.jp");
    mail->SetProperty("SMTP", "smtp.example.jp");
    // The two ports, the two encryption types and the two passwords differ from each other, so a
    // key read into the wrong member shows up.
    mail->SetProperty("SMTPPort", 587);
    mail->SetProperty("SMTPEncryptionType", 2);
    mail->SetProperty("POPBeforeSMTP", 1);
    mail->SetProperty("APOP", 1);
    mail->SetProperty("WaitingTimeBeforeSMTP", 250);
    mail->SetProperty("POP3", "pop.example.jp");
    mail->SetProperty("POP3Port", 995);
    mail->SetProperty("POP3EncryptionType", 1);
    mail->SetProperty("Name", "system");
    mail->SetProperty("_Password", "pop-Secret");
    mail->SetProperty("SMTPAuth", 1);
    mail->SetProperty("SMTPType", 3);
    // With SMTPAuth and SMTPAccount both 1, the SMTP login is expected from SMTPName and
    // _SMTPPassword, not from the POP3 pair Name and _Password.
    mail->SetProperty("SMTPAccount", 1);
    mail->SetProperty("SMTPName", "relay");
    mail->SetProperty("_SMTPPassword", "smtp-Secret");
    const HDBMailServer& s = *GetDBMailServer();
    EXPECT_EQ(s.sender, "system@example.jp");
    EXPECT_TRUE(s.HasSmtpHost());
    EXPECT_EQ(s.smtpHost, "smtp.example.jp");
    EXPECT_EQ(s.smtpPort, 587);
    EXPECT_EQ(s.smtpEncryption, 2);
    EXPECT_TRUE(s.popBeforeSmtp);
    EXPECT_TRUE(s.apop);
    EXPECT_EQ(s.waitBeforeSmtp, 250);
    EXPECT_EQ(s.pop3Host, "pop.example.jp");
    EXPECT_EQ(s.pop3Port, 995);
    EXPECT_EQ(s.pop3Encryption, 1);
    EXPECT_EQ(s.pop3User, "system");
    EXPECT_EQ(s.pop3Password, "pop-Secret");
    EXPECT_EQ(s.auth.enabled, 1);
    EXPECT_EQ(s.auth.type, 3);
    EXPECT_EQ(s.auth.user, "relay");
    EXPECT_EQ(s.auth.password, "smtp-Secret");
    const HSmtpServer server = s.SmtpServer();
    EXPECT_EQ(server.host, "smtp.example.jp");
    EXPECT_EQ(server.port, 587);
    EXPECT_EQ(server.encryption, 2);
}

TEST_F(HDBMailServerTest, MissingKeysTakeTheirDefaults)
{
    // The host has to be set here: without it the other keys are skipped, and the test could not
    // tell a default from a key that was not read.
    mail->SetProperty("SMTP", "smtp.example.jp");
    const HDBMailServer& s = *GetDBMailServer();
    EXPECT_EQ(s.sender, "");
    // 25 is the standard SMTP port, and 110 below is the one for POP3.
    EXPECT_EQ(s.smtpPort, 25);
    EXPECT_EQ(s.smtpEncryption, 0);
    EXPECT_FALSE(s.popBeforeSmtp);
    EXPECT_FALSE(s.apop);
    EXPECT_EQ(s.waitBeforeSmtp, 0);
    EXPECT_EQ(s.pop3Host, "");
    EXPECT_EQ(s.pop3Port, 110);
    EXPECT_EQ(s.pop3Encryption, 0);
    EXPECT_EQ(s.pop3User, "");
    EXPECT_EQ(s.pop3Password, "");
    EXPECT_EQ(s.auth.enabled, 0);
    EXPECT_EQ(s.auth.user, "");
}

TEST_F(HDBMailServerTest, WithoutAnSmtpHostNoOtherKeyIsRead)
{
    mail->SetProperty("Mail", "system@example.jp");
    mail->SetProperty("SMTPPort", 587);
    mail->SetProperty("POP3", "pop.example.jp");
    mail->SetProperty("_Password", "pop-Secret");
    mail->SetProperty("SMTPAuth", 1);
    const HDBMailServer& s = *GetDBMailServer();
    EXPECT_FALSE(s.HasSmtpHost());
    EXPECT_EQ(s.sender, "system@example.jp");
    // The stored 587 is ignored and the default stays.
    EXPECT_EQ(s.smtpPort, 25);
    EXPECT_EQ(s.pop3Host, "");
    EXPECT_EQ(s.pop3Password, "");
    EXPECT_EQ(s.auth.enabled, 0);
    // Without any mail settings at all: the defaults.
    EXPECT_FALSE(HDBMailServer(nullptr).HasSmtpHost());
}

TEST_F(HDBMailServerTest, PasswordsAreReadThroughTheSealedFormsReader)
{
    mail->SetProperty("SMTP", "smtp.example.jp");
    mail->SetProperty("SMTPAuth", 1);
    mail->SetProperty("SMTPAccount", 1);
    mail->SetProperty("_Password", "sealed-1");
    mail->SetProperty("_SMTPPassword", "sealed-2");
    SetSystemMailSecretReader([](HObject*, const char* name) { return std::string("open:") + name; });
    const HDBMailServer& s = *GetDBMailServer();
    EXPECT_EQ(s.pop3Password, "open:_Password");
    EXPECT_EQ(s.auth.password, "open:_SMTPPassword");
}

TEST_F(HDBMailServerTest, EachOneIsKeptInTheRequestsObjectList)
{
    mail->SetProperty("SMTP", "smtp.example.jp");
    // The list may already hold other objects, so the test compares against this count and not
    // against zero.
    const size_t before = CountRequestObjects();
    HDBMailServer* first = GetDBMailServer();
    HDBMailServer* second = GetDBMailServer();
    // Two calls give two objects; nothing is cached between them.
    EXPECT_NE(first, second);
    EXPECT_EQ(CountRequestObjects(), before + 2);
    // Deleting takes the object off the list as well, which brings the count back to its start.
    // Both pointers are dead after this.
    DeleteRequestObject(first);
    DeleteRequestObject(second);
    EXPECT_EQ(CountRequestObjects(), before);
}

} // namespace
