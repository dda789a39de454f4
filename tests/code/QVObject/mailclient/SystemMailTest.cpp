// Notice mails through aiosmtpd on loopback, read back under Python's strict
// email policy: BCC-only recipients, Reply-To, the attachment and its name,
// the cloud's mail queue; and which address a user's forwarding settings
// point at.
#include "QVObject/mailclient/SystemMail.h"

#include <gtest/gtest.h>

#include <string>

#include "PythonReference.h"
#include "QVObject/mailclient/MailHostCheck.h"
#include "SmtpReceiver.h"
#include "mail/MailTestSupport.h"

using namespace mailtest;

namespace {

class QueueServer : public MailTestServer {
public:
    bool IsMailQueueOn() override { return queue; }
    bool queue = false;
};

class SystemMailTest : public ::testing::Test {
protected:
    SystemMailTest()
    {
        EXPECT_TRUE(store.Create((scratch / "main.odbx").c_str(), 3, nullptr)) << store.GetErrorText();
        system.ActAs(kOwner);
        SetMailHostDenyListFolder((scratch.Path() + "/").c_str());
        SetMailContentTypeLookup(&TestContentType);
    }
    ~SystemMailTest() override
    {
        SetMailContentTypeLookup(nullptr);
        SetMailHostDenyListFolder(nullptr);
        store.Close(nullptr);
    }
    void SetUp() override
    {
        if (!receiver.Start(scratch, certificate))
            GTEST_SKIP() << "aiosmtpd cannot start: " << receiver.Failure();
        smtp.host = "127.0.0.1";
        smtp.port = receiver.Port();
    }
    std::string Received(int n) const
    {
        return RunPythonScript(QV_TEST_SOURCE_DIR "/fixtures/read_sent_mail.py' '" + scratch / "spool/" +
                                   std::to_string(n) + ".eml' 'strict",
                               "");
    }
    std::string Envelope(int n) const { return ScratchDirectory::Read(scratch / "spool/" + std::to_string(n) + ".env"); }

    ScratchDirectory scratch;
    HSQLiteDatabase store;
    QueueServer server;
    MailTestSystem system{store, scratch / "files"};
    MailScriptHost host;
    TestCertificateAuthority authority{scratch.Path(), "mail"};
    TestCertificate certificate = authority.Issue("mail", "localhost");
    SmtpReceiver receiver;
    HSmtpServer smtp;
    SmtpAuthSettings noAuth;
};

TEST_F(SystemMailTest, BccOnlyNoticeWithItsAttachment)
{
    const struct {
        const char* what;
        const char* name;
        const char* shown;  // the attachment line as Python reads it
    } cases[] = {
        {"no name", nullptr, "attachment: notitle 4 "},
        {"empty name", "", "attachment: notitle 4 "},
        {"named", "一覧.csv", "attachment: 一覧.csv 4 "},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SendPlainTextMail(smtp, noAuth, "system@example.jp", "", "hidden@example.jp", "お知らせ", "本文です。\n",
                          "writer@example.jp", {c.name, "a,b\n"});
        const std::string got = Received(++n);
        EXPECT_EQ(got.find("Bcc:"), std::string::npos) << got;
        EXPECT_EQ(got.find("\nTo:"), std::string::npos) << got;
        EXPECT_NE(got.find("Reply-To: writer@example.jp\n"), std::string::npos) << got;
        EXPECT_NE(got.find("Subject: お知らせ\n"), std::string::npos) << got;
        EXPECT_NE(got.find("X-Mailer: Tarvex Quaden 10.8\n"), std::string::npos) << got;
        EXPECT_NE(got.find("text text/plain utf-8"), std::string::npos) << got;
        EXPECT_NE(got.find(c.shown), std::string::npos) << got;
        EXPECT_NE(got.find(c.name && *c.name ? " text/csv\n" : " application/octet-stream\n"), std::string::npos)
            << got;
        EXPECT_EQ(Envelope(n), "system@example.jp\nhidden@example.jp\n");
    }
}

TEST_F(SystemMailTest, Failures)
{
    const struct {
        const char* what;
        const char* sender;
        const char* to;
        const char* bcc;
        bool cloud;
        bool queue;
        int code;
    } cases[] = {
        {"no recipient", "system@example.jp", "", nullptr, false, false, 14703},
        {"no sender", "", "a@example.jp", nullptr, false, false, 14702},
        {"sender with header lines", "s@example.jp\r\nBcc: v@example.net", "a@example.jp", nullptr, false, false,
         14702},
        {"queue in cloud mode", "system@example.jp", "a@example.jp", nullptr, true, true, 1},
        {"refused recipient", "system@example.jp", "refused@example.jp", nullptr, false, false, 1115},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        server.cloud = c.cloud;
        server.queue = c.queue;
        EXPECT_EQ(Outcome([&] {
                      SendPlainTextMail(smtp, noAuth, c.sender, c.to, c.bcc, "s", "b", nullptr, {}, true);
                  }),
                  c.code);
    }
    EXPECT_EQ(receiver.StoredMessages(), 0);
    EXPECT_NE(host.ReplyString().find("550"), std::string::npos) << host.ReplyString();
    // Outside cloud mode the queue is no way out: the mail goes its own way.
    server.cloud = false;
    SendPlainTextMail(smtp, noAuth, "system@example.jp", "a@example.jp", nullptr, "s", "b", nullptr, {}, true);
    EXPECT_EQ(receiver.StoredMessages(), 1);
}

TEST_F(SystemMailTest, ForwardAddressOfTheSettings)
{
    HObject* settings = system.GetObject("Settings");
    HObject* user = system.GetObject("User");
    user->SetProperty("Mail", "own@example.jp");
    settings->SetProperty("NotifyForward", 1);
    settings->SetProperty("NotifyForwardAddress", "typed@example.jp");
    const struct {
        const char* what;
        const char* kind;
        int notifySmart;
        const char* address;
        bool mobile;
    } cases[] = {
        {"Other", "Other", 0, "typed@example.jp", false},
        {"other in lower case", "other", 1, "typed@example.jp", false},
        {"OTHER", "OTHER", 0, "typed@example.jp", false},
        {"own", "Own", 0, "own@example.jp", false},
        // Asked for the mobile address without one: nothing, yet mobile.
        {"mobile without a mobile address", "Own", 1, "", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        settings->SetProperty("NotifyForwardType", c.kind);
        user->SetProperty("NotifySmart", c.notifySmart);
        bool mobile = !c.mobile;
        EXPECT_EQ(GetForwardMailAddress(settings, user, "NotifyForward", "NotifyForwardType", "NotifyForwardAddress",
                                        &mobile),
                  c.address);
        EXPECT_EQ(mobile, c.mobile);
    }
    settings->SetProperty("NotifyForward", 0);
    EXPECT_EQ(GetForwardMailAddress(settings, user, "NotifyForward", "NotifyForwardType", "NotifyForwardAddress"), "");
}

} // namespace
