// A record copy through to the notification mail: records copied by a
// copier into a database whose condition watches added records (which a
// copy in counts as) make one mail when the run is done, sent to aiosmtpd
// on loopback and read back under Python's strict email policy. The
// copies themselves send nothing: the copier's record editor has no
// notification slot.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DBRecordCopyTestSupport.h"
#include "PythonReference.h"
#include "ScratchDirectory.h"
#include "TestCertificates.h"
#include "mailclient/SmtpReceiver.h"
#include "QVObject/db/notify/HDBNotificationConditions.h"
#include "QVObject/db/notifymail/DBNotifyEvents.h"
#include "QVObject/db/records/DBRecordLinks.h"
#include "QVObject/mailclient/MailHostCheck.h"
#include "objects/shell/HGeneralServer.h"

namespace {

class CopyMailServer : public HGeneralServer {
public:
    CopyMailServer() { SetServer(this); }
    ~CopyMailServer() override { SetServer(nullptr); }
    const char* GetMailSecretKey() override { return "ffeeddccbbaa99887766554433221100ffeeddccbbaa99887766554433221100"; }
    const char* GetScriptFileName() override { return "qv.cgi"; }
};

std::vector<int32_t> s_copyMailFailures;

class DBRecordCopyMailTest : public DBRecordCopyTest {
protected:
    void SetUp() override
    {
        DBRecordCopyTest::SetUp();
        SetMailHostDenyListFolder((scratch.Path() + "/").c_str());
        if (!receiver.Start(scratch, certificate))
            GTEST_SKIP() << "aiosmtpd cannot start: " << receiver.Failure();
        HTarget* config = AddRootChild(main, "Config");
        HObject* mail = GetChildObject(config, "MailConfig", IFACE_TARGET, "Object");
        mail->SetProperty("SMTP", "127.0.0.1");
        mail->SetProperty("SMTPPort", static_cast<int>(receiver.Port()));
        mail->SetProperty("Mail", "system@example.jp");
        config->SetProperty("ProductID", "qv-0000000042-00001-00002");
        SetDBMailLinkMaker([](const std::string& query, bool, uint32_t) {
            return "https://qv.example/cgi-bin/" + query;
        });
        s_copyMailFailures.clear();
        GetDBNotifyMailHooks().logMailNotifyError = [](uint32_t, int32_t code, const std::string&) {
            s_copyMailFailures.push_back(code);
        };
        // The program's binding of a finished copy.
        GetDBRecordCopyHooks().notifyCopied = &NotifyRecordCopied;

        sourceDatabase->SetProperty("Name", "顧客");
        owner->SetProperty("Mail", "owner@example.jp");
        HObject* destination = Inner();
        destination->SetProperty("UnitString", "案件");
        GetOrCreateNotificationConditions(destination);
        dynamic_cast<HTarget*>(destination->GetObject("Notification"))->SetProperty("Exec", "1");
        HDBNotificationCondition* condition = GetOrCreateNotificationConditions(destination)->NewCondition();
        condition->SetName("added");
        condition->SetType(1);
        condition->SetSubject("[%L] %E");
        condition->AddUID(owner->GetID());
        condition->AddAddress("desk@example.jp");
        for (const char* flag : {"Event", "URL"})
            condition->SetProperty(flag, 1);
        conditionID = condition->GetID();
    }
    void TearDown() override
    {
        GetDBNotifyMailHooks() = HDBNotifyMailHooks();
        SetDBMailLinkMaker(nullptr);
        SetMailHostDenyListFolder(nullptr);
        receiver.Stop();
        DBRecordCopyTest::TearDown();
    }
    std::string Mails() const
    {
        return RunPythonScript(QV_TEST_SOURCE_DIR "/fixtures/read_notify_mails.py' '" + receiver.Spool(), "");
    }

    CopyMailServer server;
    TestCertificateAuthority authority{scratch.Path(), "mail"};
    TestCertificate certificate = authority.Issue("mail", "localhost");
    SmtpReceiver receiver;
    uint32_t conditionID = 0;
};

TEST_F(DBRecordCopyMailTest, AFinishedCopyIsOneMailNamingBothDatabasesAndTheCount)
{
    // Over two batches (a page is 1000 records), so the count is the run's
    // and the mail waits for the end.
    constexpr int kRecords = 1203;
    AddSources(kRecords);
    EndRequest();
    uint32_t counter = 0;
    EXPECT_EQ(CopyAll(&counter), 2);
    ASSERT_EQ(counter, static_cast<uint32_t>(kRecords));
    ASSERT_EQ(Copies().size(), static_cast<size_t>(kRecords));
    EXPECT_TRUE(s_copyMailFailures.empty());

    // Written from the mail rules: a database-wide event, so one mail to
    // every address in Bcc, the view's link, the line of a copy naming the
    // source and the destination and the number of records.
    ASSERT_EQ(receiver.StoredMessages(), 1) << Mails();
    const std::string view = "https://qv.example/cgi-bin/qv.cgi?page=DBView&did=" + std::to_string(did);
    const std::string mail = Mails();
    EXPECT_EQ(0u, mail.find("rcpt: desk@example.jp owner@example.jp\nTo: -\nCc: -\nBcc: -\n"
                            "Subject: [Orders] レコードコピー\n"))
        << mail;
    EXPECT_NE(std::string::npos, mail.find("X-Tarvex-Notify-App-URL: " + view + "\n")) << mail;
    EXPECT_NE(std::string::npos,
              mail.find("X-Tarvex-Notify-App-UniqueID: qv-0000000042-00001-00002-" + std::to_string(did) + "-" +
                        std::to_string(conditionID) + "-7\n"))
        << mail;
    EXPECT_NE(std::string::npos, mail.find("\n「顧客」から「Orders」へ案件をコピーしました(1203 案件)\n")) << mail;
    EXPECT_NE(std::string::npos, mail.find("\n" + view + "\n")) << mail;

    // A run without the caller's counter tells nobody.
    CopyAll();
    EXPECT_EQ(receiver.StoredMessages(), 1);
}

}  // namespace
