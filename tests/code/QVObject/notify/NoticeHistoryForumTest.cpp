// The notice-history entry of a bulletin thread over the real bulletin
// store: a new thread, a follow-up or a change of the contents since the
// reading, and what records nothing (the user's own follow-up, a thread
// read since, a box the user does not hear about).
#include <gtest/gtest.h>

#include <string>

#include "../message/BulletinFixture.h"
#include "QVObject/message/BulletinBoxes.h"
#include "QVObject/message/MessageFollowTree.h"
#include "QVObject/notify/HNoticeHistory.h"
#include "QVObject/notify/HNoticeHistoryList.h"
#include "QVObject/notify/HistoryLogic.h"
#include "ThrownCode.h"
#include "objects/access/HAccess.h"
#include "objects/model/HCollection.h"
#include "objects/model/HTarget.h"
#include "objects/model/ObjectLookup.h"

namespace {

class NoticeHistoryForumTest : public BulletinTest {
protected:
    NoticeHistoryForumTest()
    {
        RegisterNoticeHistoryClasses();
        category = AddCategory();
        SetBulletinCategoryMembers(GetBulletinCategory(category),
                                   TestArgs{{"UID", IntValue(static_cast<int32_t>(UserID("Alice")))}});
    }

    // A thread of Bob's in the category, written an hour ago.
    HObject* Thread()
    {
        HObject* thread = FileBareThread(GetBulletinCategory(category), Now(-3600));
        thread->SetProperty("Subject", "お知らせ");
        thread->SetProperty("Data", "本文");
        thread->SetProperty("Creator", "Bob");
        thread->SetProperty("UID", UserID("Bob"));
        thread->SetProperty("CTime", HValue().SetTimeStamp(Now(-3600)));
        return thread;
    }
    static void FollowedUp(HObject* thread, const char* by, uint32_t byID, int32_t time)
    {
        HObject* tree = GetFollowTree(thread);
        HObject* follow = CreateObjectByClassName("Object", tree);
        EXPECT_EQ(InterfaceOf<HCollection>(tree)->Add(follow), 1);
        follow->SetProperty("Data", "返信です");
        follow->SetProperty("Creator", by);
        follow->SetProperty("UID", byID);
        thread->SetProperty("MTime", HValue().SetTimeStamp(time));
    }
    void ReadAt(HObject* thread, int32_t time)
    {
        const int32_t now = system->requestTime;
        system->requestTime = time;
        UpdateBulletinAccessTime(thread->GetID());
        system->requestTime = now;
    }
    int32_t Now(int32_t offset) const { return system->requestTime + offset; }
    HObject* Record(HObject* thread)
    {
        return HHistoryLogic::AddNoticeHistory("Forum", thread->GetID(), 0, category, HValue());
    }
    static std::string Text(HObject* entry, const char* name) { return entry->GetProperty(name)->GetString(); }

    uint32_t category = 0;
};

TEST_F(NoticeHistoryForumTest, ANewThreadIsRecordedForAMember)
{
    HObject* thread = Thread();
    LogIn("Alice");
    HObject* entry = Record(thread);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->GetProperty("HistoryDataType")->GetInt(), NOTICE_FORUM);
    EXPECT_EQ(entry->GetProperty("HistoryOperation")->GetInt(), 0);
    EXPECT_EQ(Text(entry, "HistorySubject"), "お知らせ");
    EXPECT_EQ(Text(entry, "HistoryData"), "本文");
    EXPECT_EQ(Text(entry, "HistoryModifier"), "Bob");
    EXPECT_EQ(entry->GetProperty("HistoryAID2")->GetDWord(), category);
    EXPECT_EQ(entry->GetProperty("HistoryEventTime")->GetTimeStamp(), Now(-3600)) << "the creation without a change";

    LogIn("Carol");
    EXPECT_EQ(Record(thread), nullptr) << "not in the category and not subscribed";
    LogIn(nullptr);
    EXPECT_EQ(ThrownCode<HServerException>([&] { Record(thread); }), 10102);
}

TEST_F(NoticeHistoryForumTest, AChangeSinceTheReadingNamesItsAuthor)
{
    struct Case {
        const char* what;
        bool followUp;
        const char* by;
        int32_t read;
        bool recorded;
        int32_t operation;
        const char* data;
    } cases[] = {
        {"Bob's follow-up", true, "Bob", -1800, true, 1, "返信です"},
        {"Alice's own follow-up", true, "Alice", -1800, false, 0, ""},
        {"a follow-up read since", true, "Bob", -10, false, 0, ""},
        {"the contents changed", false, "Bob", -1800, true, 4, "本文"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LogIn("Bob");
        HObject* thread = Thread();
        if (c.followUp) {
            FollowedUp(thread, c.by, UserID(c.by), Now(-60));
            thread->SetProperty("ContentsMTime", HValue().SetTimeStamp(Now(-3600)));
        } else {
            thread->SetProperty("MTime", HValue().SetTimeStamp(Now(-60)));
            thread->SetProperty("ContentsMTime", HValue().SetTimeStamp(Now(-60)));
        }
        LogIn("Alice");
        ReadAt(thread, Now(c.read));
        HObject* entry = Record(thread);
        ASSERT_EQ(entry != nullptr, c.recorded);
        if (!entry)
            continue;
        EXPECT_EQ(entry->GetProperty("HistoryOperation")->GetInt(), c.operation);
        EXPECT_EQ(Text(entry, "HistoryData"), c.data);
        EXPECT_EQ(Text(entry, "HistoryModifier"), "Bob");
        EXPECT_EQ(entry->GetProperty("HistoryMID")->GetDWord(), UserID("Bob"));
        EXPECT_EQ(entry->GetProperty("HistoryEventTime")->GetTimeStamp(), Now(-60));
    }
}

TEST_F(NoticeHistoryForumTest, AReadThreadNotificationNamesTheThreadAndItsBox)
{
    HObject* thread = Thread();
    HObject* box = InterfaceOf<HTarget>(thread)->GetRelation("BoxMessages", RELATION_MAP_LINK, nullptr);
    ASSERT_NE(box, nullptr);
    LogIn("Alice");
    HObject* read = CreateObjectByClassName("Object", thread);
    read->SetProperty("BID", thread->GetID());
    read->SetProperty("FNUM", 2);
    read->SetProperty("Data", "@Alice 見てください");
    read->SetProperty("CreatorID", UserID("Bob"));
    read->SetProperty("Creator", "Bob");
    read->SetProperty("ModifierID", UserID("Carol"));
    read->SetProperty("Modifier", "Carol");
    read->SetProperty("CTime", HValue().SetTimeStamp(Now(-600)));
    read->SetProperty("MTime", HValue().SetTimeStamp(Now(-300)));
    for (int reading = 0; reading < 2; ++reading) {
        HObject* entry = HHistoryLogic::AddReadHistory('b', read);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->GetProperty("HistoryDataType")->GetInt(), NOTICE_FORUM);
        EXPECT_EQ(entry->GetProperty("HistoryOperation")->GetInt(), 1);
        EXPECT_EQ(entry->GetProperty("HistoryOID")->GetDWord(), thread->GetID());
        EXPECT_EQ(Text(entry, "HistorySubject"), "お知らせ") << "the thread's subject";
        EXPECT_EQ(Text(entry, "HistoryData"), "@Alice 見てください") << "the notification's text";
        EXPECT_EQ(Text(entry, "HistoryCreator"), "Bob");
        EXPECT_EQ(entry->GetProperty("HistoryUID")->GetDWord(), UserID("Bob"));
        EXPECT_EQ(Text(entry, "HistoryModifier"), "Carol");
        EXPECT_EQ(entry->GetProperty("HistoryMID")->GetDWord(), UserID("Carol"));
        EXPECT_EQ(entry->GetProperty("HistoryCTime")->GetTimeStamp(), Now(-600));
        EXPECT_EQ(entry->GetProperty("HistoryEventTime")->GetTimeStamp(), Now(-300));
        EXPECT_EQ(entry->GetProperty("HistoryTimeStamp")->GetTimeStamp(), Now(0));
        EXPECT_EQ(entry->GetProperty("HistoryAID1")->GetDWord(), box->GetProperty("GID")->GetDWord());
        EXPECT_EQ(entry->GetProperty("HistoryAID2")->GetDWord(), category);
        EXPECT_EQ(entry->GetProperty("BID")->GetDWord(), thread->GetID());
        EXPECT_EQ(entry->GetProperty("CID")->GetDWord(), category);
        EXPECT_EQ(entry->GetProperty("FNUM")->GetDWord(), 2U);
    }
    EXPECT_EQ(InterfaceOf<HCollection>(HHistoryLogic::GetMentionHistoryList())->GetCount(), 2)
        << "each reading adds an entry";

    // An access object without entries denies everyone reading.
    auto* access = dynamic_cast<HTarget*>(CreateObjectByClassName("Access", box));
    ASSERT_EQ(InterfaceOf<HTarget>(box)->SetObject("Access", access), 1);
    EXPECT_EQ(HHistoryLogic::AddReadHistory('b', read), nullptr);
    EXPECT_EQ(InterfaceOf<HCollection>(HHistoryLogic::GetMentionHistoryList())->GetCount(), 2);
}

} // namespace
