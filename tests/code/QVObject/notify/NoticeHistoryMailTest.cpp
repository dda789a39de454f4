// The notice-history entry of a received mail over a real personal store:
// only an unread received mail of the user's own, stored as a mail, in a
// folder he subscribes to is recorded, and once per mail.
#include <gtest/gtest.h>

#include <string>

#include "../mail/MailFolderFixture.h"
#include "QVObject/mail/MailElements.h"
#include "QVObject/mail/MailFolders.h"
#include "QVObject/notify/HNoticeHistory.h"
#include "QVObject/notify/HNoticeHistoryList.h"
#include "QVObject/notify/HistoryLogic.h"
#include "ThrownCode.h"
#include "objects/btree/BTreeApplicationClasses.h"

namespace {

using namespace mailtest;

class NoticeHistoryMailTest : public MailFolderTest {
protected:
    NoticeHistoryMailTest()
    {
        RegisterNoticeHistoryClasses();
        RegisterBTreeApplicationClasses();  // the mail history a reading keeps
    }

    uint32_t Received(HFolder* folder, const char* className = "Mail", const char* type = "Mail")
    {
        HTarget* mail = CreateMailElement(GetMailElementMap(), type, 1690000000, 1690000000, className, true);
        mail->SetProperty("Subject", "ご案内");
        mail->SetProperty("Data", "本文の冒頭");
        mail->SetProperty("From", "山田 <yamada@example.com>");
        mail->SetProperty("TimeStamp", HValue().SetTimeStamp(1690000000));
        AddMailToFolder(mail, folder, true);
        return mail->GetID();
    }
    static HObject* Record(uint32_t id) { return HHistoryLogic::AddNoticeHistory("Mail", id, 0, 0, HValue()); }
};

TEST_F(NoticeHistoryMailTest, AnUnreadMailOfASubscribedFolderIsRecordedOnce)
{
    const uint32_t id = Received(GetMailInboxFolder());
    HObject* entry = Record(id);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->GetProperty("HistoryDataType")->GetInt(), NOTICE_MAIL);
    EXPECT_EQ(entry->GetProperty("HistoryOID")->GetDWord(), id);
    EXPECT_STREQ(entry->GetProperty("HistorySubject")->GetString(), "ご案内");
    EXPECT_STREQ(entry->GetProperty("HistoryData")->GetString(), "本文の冒頭");
    EXPECT_STREQ(entry->GetProperty("HistoryCreator")->GetString(), "山田");
    EXPECT_STREQ(entry->GetProperty("HistoryModifier")->GetString(), "山田");
    EXPECT_EQ(entry->GetProperty("HistoryEventTime")->GetTimeStamp(), 1690000000);
    EXPECT_EQ(entry->GetProperty("HistoryOperation")->GetInt(), 0);
    EXPECT_EQ(Record(id), entry) << "the same mail keeps one entry";
    auto* list = dynamic_cast<HNoticeHistoryList*>(HHistoryLogic::GetHistoryList("Notice"));
    EXPECT_EQ(list->GetCount(), 1);
}

TEST_F(NoticeHistoryMailTest, OtherElementsAndOtherFoldersAreNotRecorded)
{
    HFolder* unsubscribed = GetMailFolder(AddMailFolder("保管", "", 0));
    SetMailFolderSubscribe(unsubscribed, false, false);
    const uint32_t read = Received(GetMailInboxFolder());
    MarkMailRead(read);
    struct Case {
        const char* what;
        uint32_t id;
    } cases[] = {
        {"read", read},
        {"not stored as a mail", Received(GetMailInboxFolder(), nullptr)},
        {"a sent mail", Received(GetMailSentFolder(), "Mail", "SentMail")},
        {"in a folder not subscribed", Received(unsubscribed)},
        {"no such element", 999999},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Record(c.id), nullptr) << c.what;

    const uint32_t mine = Received(GetMailInboxFolder());
    system.ActAs(kSecondUser);
    EXPECT_EQ(Record(mine), nullptr) << "another user's mail";
    system.ActAs(0);
    EXPECT_EQ(ThrownCode<HServerException>([&] { Record(mine); }), 10102);
}

} // namespace
