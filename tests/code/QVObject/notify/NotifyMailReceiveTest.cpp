// Notification mails through the real receive path: a private Dovecot
// serves a notification mail written by Python's email package beside an
// ordinary mail; the first becomes an external notification and is filed
// as a notification mail, the second stays an ordinary mail.
#include <gtest/gtest.h>
#include <picojson.h>

#include <filesystem>
#include <string>

#include "PythonReference.h"
#include "QVObject/mail/HNotifyMail.h"
#include "QVObject/notify/ExternalNotify.h"
#include "QVObject/notify/HNotifyMailPersonal.h"
#include "mail/MailReceiveFixture.h"
#include "objects/btree/BTreeApplicationClasses.h"
#include "objects/model/HContainerList.h"
#include "objects/model/HIterator.h"

namespace {

namespace fs = std::filesystem;

// The same string goes to the Python script as the digest key and to the reader that SetUp
// installs, so a mail written with a digest verifies here.
constexpr const char* kKey = "key of the sending products, at least forty";

// Describes the mail as JSON and lets the script write it, so the receive path reads headers this
// code did not encode. Without withDigest the key is JSON null, and acceptance then rests on the
// link in appURL.
std::string NotificationMail(const std::string& appURL, bool withDigest)
{
    picojson::array headers;
    auto add = [&](const char* name, const char* value, const char* charset) {
        // The script takes each header as name, value and charset; a JSON null charset marks a
        // plain header.
        headers.push_back(picojson::value(picojson::array{picojson::value(name), picojson::value(value),
                                                          charset ? picojson::value(charset) : picojson::value()}));
    };
    add("From", "佐藤 <sato@example.jp>", "iso-2022-jp");
    add("To", "alice@example.jp", nullptr);
    add("Subject", "更新のお知らせ", "utf-8");
    add("Message-Id", "<notify-1@example.jp>", nullptr);
    add("Date", "Tue, 1 Feb 2022 10:00:00 +0900", nullptr);
    add("X-Tarvex-Notify-App-Name", "Tarvex Posvelar", nullptr);
    add("X-Tarvex-Notify-App-Ver", "3.0", nullptr);
    add("X-Tarvex-Notify-App-UniqueID", "doc-7", nullptr);
    add("X-Tarvex-Notify-App-URL", appURL.c_str(), nullptr);
    // Differs from the mail's own Subject, so the tests can tell a notification from a mail stored
    // as ordinary.
    add("X-Tarvex-Notify-Subject", "文書「月次報告」が更新されました。確認してください。", "utf-8");
    picojson::object input;
    input["headers"] = picojson::value(headers);
    input["key"] = withDigest ? picojson::value(kKey) : picojson::value();
    input["body"] = picojson::value("月次報告の本文です。");
    input["charset"] = picojson::value("iso-2022-jp");
    input["encoding"] = picojson::value("base64");
    return RunPythonScript(QV_TEST_SOURCE_DIR "/notify/fixtures/make_notify_mail.py",
                           picojson::value(input).serialize());
}

class NotifyMailReceiveTest : public mailtest::MailReceiveFixture {
protected:
    void SetUp() override
    {
        RegisterBTreeApplicationClasses();
        MailReceiveFixture::SetUp();
        SetNotifyMailMaker([] { return MakePersonalNotifyMailReader(kKey); });
    }
    void TearDown() override
    {
        // The maker is set through a free function and would outlive this fixture, so it is taken
        // back before later tests run.
        SetNotifyMailMaker(nullptr);
        MailReceiveFixture::TearDown();
    }
    void ReceiveAndCommit()
    {
        // A fatal assertion leaves just this helper; the calling test goes on with its own checks.
        ASSERT_EQ(Receive(), 0) << host.ReplyString();
        Release();
        Reopen();
    }
    std::vector<std::string> NotificationSubjects()
    {
        std::vector<std::string> subjects;
        for (HIterator* walk = HNotifyLogic::GetNotifys()->GetIterator(); walk->HasNext();)
            subjects.push_back(walk->GetNext()->GetProperty("Subject")->GetString());
        return subjects;
    }
    size_t FiledNotificationMails()
    {
        const fs::path folder = system.files + "/NotifyMail/" + std::to_string(mailtest::kOwner);
        // The folder need not exist before a mail is filed, and directory_iterator throws on a
        // missing one, so that case counts as zero.
        return fs::exists(folder) ? std::distance(fs::directory_iterator(folder), fs::directory_iterator()) : 0;
    }
};

TEST_F(NotifyMailReceiveTest, AnAcceptedMailBecomesANotificationAndNoOrdinaryMail)
{
    Deliver("n1", NotificationMail("https://docs.example/doc/7", true));
    Deliver("m1", Message("ordinary"));
    ReceiveAndCommit();

    EXPECT_EQ(Stored().count("ordinary"), 1u);
    // Together with the count above this shows that the notification mail is not stored under any
    // other subject either.
    EXPECT_EQ(Stored().size(), 1u);
    ASSERT_EQ(NotificationSubjects(), std::vector<std::string>{"文書「月次報告」が更新されました。確認してください。"});
    // The assertion above guarantees one entry, so GetNext has something to return.
    HObject* notification = HNotifyLogic::FindNotify(HNotifyLogic::GetNotifys()->GetIterator()->GetNext()->GetID());
    ASSERT_NE(notification, nullptr);
    EXPECT_STREQ(notification->GetProperty("AppName")->GetString(), "Tarvex Posvelar");
    // The mail has no X-Tarvex-Notify-Name header, so the name is taken from From, address
    // included.
    EXPECT_STREQ(notification->GetProperty("Name")->GetString(), "佐藤 <sato@example.jp>");
    EXPECT_STREQ(notification->GetProperty("Data")->GetString(), "月次報告の本文です。");
    EXPECT_STREQ(notification->GetProperty("IconURL")->GetString(), "notify_posvelar16.png");
    // Application name and unique ID joined by a hyphen: "Tarvex Posvelar" and "doc-7".
    EXPECT_STREQ(notification->GetProperty("Key")->GetString(), "Tarvex Posvelar-doc-7");
    EXPECT_EQ(FiledNotificationMails(), 1u);
    EXPECT_TRUE(OnServer().empty());
}

TEST_F(NotifyMailReceiveTest, AnUntrustedMailOrAUserWithoutNotificationsKeepsItAsOrdinaryMail)
{
    // No digest, and a host that merely begins with the domain allowed below, so neither way to
    // acceptance is open.
    Deliver("n1", NotificationMail("https://docs.example.evil.test/doc/7", false));
    system.admin = true;
    system.formPost = true;
    HNotifyLogic::AddAllowDomain("https://", "docs.example");
    // Dropped again before receiving, so the mail arrives for a user without admin rights.
    system.admin = false;
    ReceiveAndCommit();
    EXPECT_EQ(Stored().count("更新のお知らせ"), 1u);
    EXPECT_TRUE(NotificationSubjects().empty());

    // The second mail has a link under the allowed domain, so the switched-off setting is what
    // keeps it ordinary.
    HNotifyLogic::SetUseNotify(0);
    std::string second = NotificationMail("https://docs.example/doc/7", true);
    // Gives the second mail its own Message-Id, so it cannot be taken for the first one received
    // again.
    second.replace(second.find("notify-1@"), 9, "notify-2@");
    Deliver("n2", second);
    ReceiveAndCommit();
    // Stored is keyed by subject, so both mails stand under the one entry.
    EXPECT_EQ(Stored().at("更新のお知らせ").size(), 2u);
    EXPECT_TRUE(NotificationSubjects().empty());
    EXPECT_EQ(FiledNotificationMails(), 0u);
}

}  // namespace
