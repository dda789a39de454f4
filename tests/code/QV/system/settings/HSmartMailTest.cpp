// The mobile client's mails through aiosmtpd on loopback, read back with
// Python's email package: the settings file attached under the account's
// name with the body template filled in, the auto-login link, the refusals
// before anything is sent, the stop at the first user without a phone
// address, and who may send to whom.
#include "QV/system/settings/HSmartLogic.h"

#include <gtest/gtest.h>

#include "system/DataSystemFixture.h"
#include "PythonReference.h"
#include "QV/server/HServer.h"
#include "QVObject/mailclient/MailHostCheck.h"
#include "TestCertificates.h"
#include "mailclient/SmtpReceiver.h"
#include "objects/shell/HServerServices.h"
#include "objects/model/ObjectLookup.h"

namespace {

// Each test starts with a running receiver, both kinds of mail switched on, and a phone address
// and login name for taro and hanako. Admin deliberately gets no mobile settings, which the
// refusal test relies on.
class SmartMail : public DataSystemFixture {
protected:
    void SetUp() override
    {
        DataSystemFixture::SetUp();
        MakeMainStore({}, {"admin", "taro", "hanako"});
        // TearDown resets this to null, so the setting does not outlive the test's scratch folder.
        SetMailHostDenyListFolder((scratch.Path() + "/").c_str());
        std::filesystem::create_directories(scratch / "tx5/res/smart");
        // The placeholder stands here twice to show that every occurrence is filled in, not just
        // the first.
        std::ofstream(scratch / "tx5/res/smart/zerikmailmessage", std::ios::binary)
            << "Open %CONFIG_FILE_NAME% on the phone.\r\nAgain: %CONFIG_FILE_NAME%\r\n";
        // Without a receiver the test is skipped, not failed. TearDown still runs after a skip
        // here.
        if (!receiver.Start(scratch, certificate))
            GTEST_SKIP() << receiver.Failure();
        // This has to follow the receiver's start, because its port goes into the mail settings.
        ASSERT_EQ(As("admin", true, [&](TestRootSystem&) {
                      HObject* config = HSystem::GetInstance().GetObject("Config");
                      HObject* mail = GetChildObject(config, "MailConfig", 0, "Object");
                      mail->SetProperty("SMTP", "127.0.0.1");
                      mail->SetProperty("SMTPPort", HValue().SetInt(receiver.Port()));
                      mail->SetProperty("Mail", "groupware@example.jp");
                      mail->SetProperty("AvailableZERIKConfig", HValue().SetInt(1));
                      mail->SetProperty("AvailableZURL", HValue().SetInt(1));
                      HSmartLogic::SetClientURL("https://m.example.jp/z.exe");
                      HSmartLogic::SetAutoLogin(3);
                      for (const char* account : {"taro", "hanako"}) {
                          HObject* smart = HSmartLogic::GetUserSmartById(userIDs[account], true);
                          smart->SetProperty("Mail", (std::string(account) + "@phone.example").c_str());
                          smart->SetProperty("Name", account);
                      }
                  }),
                  0);
    }
    void TearDown() override
    {
        receiver.Stop();
        SetMailHostDenyListFolder(nullptr);
        DataSystemFixture::TearDown();
    }
    // One posted request of the account (as administrator when admin).
    int As(const char* account, bool admin, const std::function<void(TestRootSystem&)>& body)
    {
        return RunRequest(HServer::kPost, {}, [&](TestRootSystem& system) {
            // The base address is set again in each request, as the settings file takes its url
            // from it.
            dynamic_cast<HServer*>(GetServer())->GetSettings().baseURL.Assign("https://gw.example.jp/gw/", -1);
            system.ReopenMainStoreForWriting();
            system.LogIn(userIDs[account]);
            // The administrator's right comes from this flag and not from the account's name, so a
            // test picks the two separately.
            system.admin = admin;
            system.formPost = true;
            body(system);
        });
    }
    // The inner "' '" ends the quoted script path and opens a second quoted word. The folder
    // thereby becomes the script's argument, which relies on RunPythonScript putting single quotes
    // around what it is given.
    std::string Received() { return RunPythonScript(QV_TEST_SOURCE_DIR "/fixtures/read_phone_mails.py' '" + scratch / "spool", ""); }

    // Members are initialised in the order they are declared, so the authority has to stand before
    // the certificate it issues.
    TestCertificateAuthority authority{scratch.Path(), "mail"};
    TestCertificate certificate = authority.Issue("mail", "localhost");
    SmtpReceiver receiver;
};

} // namespace

TEST_F(SmartMail, TheSettingsFileGoesToEachPhone)
{
    ASSERT_EQ(As("admin", true, [&](TestRootSystem&) {
                  HSmartLogic::SendSettingsMail({userIDs["taro"], userIDs["hanako"]});
              }),
              0);
    const std::string mails = Received();
    // Cuts off the second mail, so that nothing in hanako's can satisfy the checks on taro's.
    const std::string taro = mails.substr(0, mails.find("#2 "));
    EXPECT_NE(taro.find("#1 to=taro@phone.example\n"), std::string::npos) << mails;
    EXPECT_NE(taro.find("Subject: [タルベクス Quaden]ZERIKの設定手順\n"), std::string::npos) << mails;
    EXPECT_NE(taro.find("From: groupware@example.jp\n"), std::string::npos) << mails;
    // Both placeholders must have become the file name, which is built from the user's login name.
    EXPECT_NE(taro.find("body:\nOpen taro.zeriksetting on the phone.\nAgain: taro.zeriksetting"), std::string::npos)
        << mails;
    EXPECT_NE(taro.find("attachment: taro.zeriksetting\n<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<zerik_setting>\n"),
              std::string::npos)
        << mails;
    // The ">" right after the value shows that login_id is the last attribute of the element.
    EXPECT_NE(taro.find("    login_id=\"taro\">\n"), std::string::npos) << mails;
    EXPECT_NE(mails.find("#2 to=hanako@phone.example\n"), std::string::npos) << mails;
    EXPECT_EQ(receiver.StoredMessages(), 2);
}

TEST_F(SmartMail, TheLinkMailLogsTheUserIn)
{
    // Taro needs no administrator's right here, because he sends the link to himself.
    ASSERT_EQ(As("taro", false, [&](TestRootSystem&) { HSmartLogic::SendURLMail({userIDs["taro"]}); }), 0);
    const std::string mails = Received();
    EXPECT_NE(mails.find("Subject: Tarvex Quaden\n"), std::string::npos) << mails;
    const std::string mark = "body:\nhttps://m.example.jp/z.exe?sa=";
    const size_t at = mails.find(mark);
    ASSERT_NE(at, std::string::npos) << mails;
    // The token runs from "sa=" to the end of the line.
    std::string token = mails.substr(at + mark.size());
    token = token.substr(0, token.find_first_of("\r\n"));
    // A separate request by nobody in particular, so the token can be recognised only by the
    // digest that the mailing request saved.
    ASSERT_EQ(RunRequest(HServer::kGet, {}, [&](TestRootSystem&) {
                  HObject* user = HSmartLogic::FindUserByAutoLoginToken(token.c_str());
                  Note(user ? user->GetProperty("Account")->GetString() : "(nobody)");
              }),
              0);
    EXPECT_EQ(Notes(), "taro\n") << "the mailed link is the stored one";
}

TEST_F(SmartMail, RefusalsAndTheFirstFailureStopTheRun)
{
    // A plain user may not mail somebody else (10103), and without a login not even a single mail
    // goes out (10102).
    EXPECT_EQ(As("taro", false, [&](TestRootSystem&) { HSmartLogic::SendURLMail({userIDs["hanako"]}); }), 10103);
    EXPECT_EQ(RunRequest(HServer::kPost, {}, [&](TestRootSystem&) { HSmartLogic::SendURLMail({userIDs["taro"]}); }),
              10102);
    EXPECT_EQ(As("admin", true, [&](TestRootSystem&) {
                  HSmartLogic::GetUserSmartById(userIDs["hanako"], false)->SetProperty("Mail", "");
              }),
              0);
    // Hanako in the middle has no phone address any more, so the run ends with 16505 after taro's
    // first mail and never reaches his second entry. A count of 2 or more would mean that it had
    // gone on.
    EXPECT_EQ(As("admin", true, [&](TestRootSystem&) {
                  HSmartLogic::SendSettingsMail({userIDs["taro"], userIDs["hanako"], userIDs["taro"]});
              }),
              16505);
    EXPECT_EQ(receiver.StoredMessages(), 1) << "the user before the failure has his mail";
    EXPECT_EQ(As("admin", true, [&](TestRootSystem&) { HSmartLogic::SendSettingsMail({userIDs["admin"]}); }), 501)
        << "a user without mobile settings";

    // Without the system's account and without the mail module there is no way to send.
    EXPECT_EQ(As("admin", true, [&](TestRootSystem&) {
                  // Link mails can no longer go through the system's account, which leaves the
                  // user's own mail as the other way.
                  GetChildObject(HSystem::GetInstance().GetObject("Config"), "MailConfig", 0, nullptr)
                      ->SetProperty("AvailableZURL", HValue().SetInt(0));
              }),
              0);
    // With the mail module missing as well, the answer is 14707.
    EXPECT_EQ(As("taro", false, [&](TestRootSystem&) { HSmartLogic::SendURLMail({userIDs["taro"]}); }), 14707);
    std::filesystem::create_directories(scratch / "tx5/module");
    // Writes nothing, yet makes the file: its presence alone counts as an installed module and
    // moves the error on to 11111.
    std::ofstream(scratch / "tx5/module/Mail") << "";
    EXPECT_EQ(As("taro", false, [&](TestRootSystem&) { HSmartLogic::SendURLMail({userIDs["taro"]}); }), 11111)
        << "the user's own way, and he has no mail account";
    // Still the one mail from the stopped run, so none of the later refusals sent anything.
    EXPECT_EQ(receiver.StoredMessages(), 1);
}
