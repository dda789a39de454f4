// Record notices from notification entries and from this installation's
// own notification mails coming back: a mail is applied only when its
// header digest verifies and its unique id names this installation and an
// existing database; a forged, altered or foreign one changes nothing.
// Entries follow the newer-wins, reminder and read-time rules.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "db/DBTestSupport.h"
#include "common/StoredUsers.h"
#include "QVObject/common/HInternalAlertData.h"
#include "QVObject/db/notifymail/DBNotifyEvents.h"
#include "QVObject/db/notifymail/DBNotifyNotices.h"
#include "QVObject/db/notifymail/HDBNotifyList.h"
#include "QVObject/db/notifymail/HMailHeaderCreator.h"
#include "QVObject/db/comments/HDBRecordComments.h"
#include "QVObject/db/records/HDBRecord.h"
#include "QVObject/db/records/HDBRecords.h"
#include "QVObject/db/personal/DBPersonalData.h"
#include "QVObject/mailclient/SmtpClient.h"
#include "objects/shell/HGeneralServer.h"
#include "objects/shell/HServerServices.h"

namespace {

class KeyServer : public HGeneralServer {
public:
    KeyServer() { SetServer(this); }
    ~KeyServer() override { SetServer(nullptr); }
    const char* GetMailSecretKey() override { return key.c_str(); }
    std::string key = "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff";
};

class DBNotifyNoticesTest : public DBTest {
protected:
    void SetUp() override
    {
        DBTest::SetUp();
        database = NewDatabase("Orders");
        did = database->GetID();
        HTarget* config = AddRootChild(main, "Config");
        config->SetProperty("ProductID", "qv-0000000042-00001-00002");
        As(owner);
    }
    // The header block a notification mail of uniqueID carries.
    std::string Block(const std::string& uniqueID, const char* date = "Wed, 15 Jul 2026 21:00:00 +0900")
    {
        SmtpClient client{};
        client.Init();
        HMailHeaderCreator creator(client);
        creator.AddHeader("Tarvex-Notify-App-Name", "Tarvex Quaden");
        creator.AddHeader("Tarvex-Notify-App-Ver", "10.8.5");
        creator.AddHeader("Tarvex-Notify-App-URL", "https://qv.example/qv.cgi?page=DBRecord");
        creator.AddHeader("Tarvex-Notify-App-UniqueID", uniqueID.c_str());
        creator.AddHeader("Tarvex-Notify-Date", date);
        creator.AddHeader("Tarvex-Notify-Name", "山田");
        creator.AddDigestHeader();
        std::string block;
        const char* p = client.extraHeaders->Text();
        const char* end = p + client.extraHeaders->length;
        while (p < end) {
            const std::string line(p);
            p += line.size() + 1;
            block += line + "\r\n";
        }
        client.Free();
        return block;
    }
    std::string Id(int32_t number) const
    {
        return "qv-0000000042-00001-00002-" + std::to_string(did) + (number ? "-" + std::to_string(number) : "") +
               "-3-1";
    }
    static std::string Text(HObject* object, const char* name)
    {
        const char* text = object ? object->GetProperty(name)->GetString() : nullptr;
        return text ? text : "";
    }
    HInternalAlertData Entry(int32_t number, int32_t time, int32_t type, const char* subject)
    {
        HInternalAlertData alert;
        alert.AppName = "Library";
        alert.DBKey.SetInt(static_cast<int32_t>(did));
        alert.OID = std::to_string(number);
        alert.CTime = alert.MTime = time;
        alert.Subject = subject;
        alert.Lines = {"", std::to_string(type)};
        return alert;
    }

    KeyServer server;
    HDBDatabase* database = nullptr;
    uint32_t did = 0;
};

TEST_F(DBNotifyNoticesTest, ReceivedMailIsTakenOnlyWithAValidDigestAndOwnId)
{
    struct Case {
        const char* what;
        std::string block;
        bool taken;
        int32_t number;  // whose notice must then exist (0: database-wide)
    };
    std::string altered = Block(Id(5));
    altered.replace(altered.find(Id(5)), Id(5).size(), Id(6));
    std::string forged = Block(Id(7));
    forged.replace(forged.find("Digest: ") + 8, 64, std::string(64, 'a'));
    std::string otherKey;
    {
        server.key = "ffeeddccbbaa99887766554433221100ffeeddccbbaa99887766554433221100";
        otherKey = Block(Id(8));
        server.key = "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff";
    }
    const Case cases[] = {
        {"genuine, with record", Block(Id(5)), true, 5},
        {"genuine, database-wide", Block(Id(0)), true, 0},
        {"unique id altered", altered, false, 6},
        {"digest forged", forged, false, 7},
        {"made under another installation's key", otherKey, false, 8},
        {"another product id", Block("qv-0000000043-00001-00002-" + std::to_string(did) + "-9-3-1"), false, 9},
        {"unknown database", Block("qv-0000000042-00001-00002-99999-10-3-1"), false, 10},
        {"not a unique id of ours", Block("xx-1-2-3"), false, 11},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.taken, ApplyReceivedNotifyMail(c.block.data(), c.block.size(), "abstract")) << c.what;
        HObject* notice = FindRecordNotice(did, c.number);
        EXPECT_EQ(c.taken, notice != nullptr) << c.what;
        if (c.taken && notice) {
            EXPECT_EQ("山田", Text(notice, "Modifier")) << c.what;
            EXPECT_EQ("abstract", Text(notice, "Data")) << c.what;
            EXPECT_EQ(1784116800, notice->GetProperty("MTime")->GetTimeStamp()) << c.what;
        }
    }
}

TEST_F(DBNotifyNoticesTest, NewerEntryWinsAndReminderHoldsItsPlace)
{
    struct Step {
        const char* what;
        int kind;
        int32_t time;
        int32_t type;
        const char* subject;
        const char* expected;  // the notice's subject afterwards
    };
    const Step steps[] = {
        {"first edit", 10, 1000, 2, "edit 1", "edit 1"},
        {"an older entry changes nothing", 10, 900, 2, "old", "edit 1"},
        {"a newer one refills", 10, 1100, 2, "edit 2", "edit 2"},
        {"a reminder replaces an ordinary notice", 18, 1050, 12, "remind", "remind"},
        {"an ordinary entry never replaces a reminder", 10, 2000, 2, "edit 3", "remind"},
        {"a newer reminder refills", 18, 2100, 12, "remind 2", "remind 2"},
    };
    for (const Step& step : steps) {
        EXPECT_EQ(1, ApplyRecordNotice(Entry(3, step.time, step.type, step.subject), step.kind)) << step.what;
        EXPECT_EQ(step.expected, Text(FindRecordNotice(did, 3), "Subject")) << step.what;
    }
    // He opened the record at 5000: an entry of 4000 for another record he
    // had opened too makes no notice.
    SetRecordAccessTime(did, 4);
    system.requestTime = 5000;
    SetRecordAccessTime(did, 4);
    ApplyRecordNotice(Entry(4, 4000, 2, "seen"), 10);
    EXPECT_EQ(nullptr, FindRecordNotice(did, 4));
    // Unknown condition types and databases are ignored.
    ApplyRecordNotice(Entry(5, 6000, 13, "x"), 10);
    EXPECT_EQ(nullptr, FindRecordNotice(did, 5));
}

// Comments of a record were deleted: the entry carries no comment id. What
// the notice then shows follows the comments left, weighed against the
// notice a comment notice covered.
TEST_F(DBNotifyNoticesTest, DeletedCommentsGiveWayToWhatTheyCovered)
{
    HObject* inner = InnerOf(database);
    const int32_t number = NewRecordInDatabase(inner, 0)->GetProperty("RNumber")->GetInt();
    auto comment = [&](int32_t time, const char* subject) {
        HInternalAlertData alert = Entry(number, time, 10, subject);
        alert.Lines.push_back("77");
        return alert;
    };
    auto deleted = [&](int32_t time) { return Entry(number, time, 10, "deleted"); };
    struct Step {
        const char* what;
        HInternalAlertData entry;
        int kind;
        const char* subject;  // the notice's afterwards; null: no notice
        const char* backUp;   // its backup's subject; null: none
    };
    const Step steps[] = {
        {"an edit", Entry(number, 1000, 2, "edit"), 10, "edit", nullptr},
        {"a comment covers the edit", comment(1100, "comment"), 13, "comment", "edit"},
        {"all comments deleted: the edit is back", deleted(1200), 13, "edit", nullptr},
        {"a second comment covers it again", comment(1300, "comment 2"), 13, "comment 2", "edit"},
    };
    for (const Step& step : steps) {
        EXPECT_EQ(1, ApplyRecordNotice(step.entry, step.kind)) << step.what;
        HObject* notice = FindRecordNotice(did, number);
        ASSERT_NE(notice, nullptr) << step.what;
        EXPECT_EQ(step.subject, Text(notice, "Subject")) << step.what;
        HObject* backUp = notice->GetObject("BackUp");
        EXPECT_EQ(step.backUp ? step.backUp : "", Text(backUp, "Subject")) << step.what;
        EXPECT_EQ(step.backUp != nullptr, backUp != nullptr) << step.what;
    }
    // Without a covered notice the comment notice goes altogether.
    RemoveRecordNotice(did, number);
    ApplyRecordNotice(comment(1400, "comment 3"), 13);
    ASSERT_NE(FindRecordNotice(did, number), nullptr);
    ApplyRecordNotice(deleted(1500), 13);
    EXPECT_EQ(FindRecordNotice(did, number), nullptr);

    // A comment is left: a newer one than the covered notice takes the
    // notice over, with its writer and text.
    ApplyRecordNotice(Entry(number, 1000, 2, "edit"), 10);
    ApplyRecordNotice(comment(1600, "comment 4"), 13);
    system.requestTime = 2000;
    HDBRecordComments* comments = GetComments(FindRecordByNumber(inner, number));
    const uint32_t left = comments->AddComment(1, "line one\r\nline two", 0);
    ApplyRecordNotice(deleted(2100), 13);
    HObject* notice = FindRecordNotice(did, number);
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(Text(notice, "Data"), "line one line two");
    EXPECT_EQ(notice->GetProperty("CondType")->GetInt(), 10);
    EXPECT_EQ(Text(notice, "Type"), "rf");
    EXPECT_EQ(Text(notice->GetObject("BackUp"), "Subject"), "edit");
    // An edit newer than the comment left wins over it.
    comments->RemoveComment(left);
    system.requestTime = 2500;
    comments->AddComment(2, "older", 0);
    RemoveRecordNotice(did, number);
    ApplyRecordNotice(Entry(number, 3000, 2, "edit 2"), 10);
    ApplyRecordNotice(deleted(3100), 13);
    EXPECT_EQ(Text(FindRecordNotice(did, number), "Subject"), "edit 2");
    EXPECT_EQ(FindRecordNotice(did, number)->GetObject("BackUp"), nullptr);
    // A reminder notice is never touched by a deletion.
    ApplyRecordNotice(Entry(number, 3200, 12, "remind"), 18);
    ApplyRecordNotice(deleted(3300), 13);
    EXPECT_EQ(Text(FindRecordNotice(did, number), "Subject"), "remind");
}

TEST_F(DBNotifyNoticesTest, TheNoticeListIsTheUsersOwnNewestFirst)
{
    struct Given {
        int32_t number;
        int32_t time;
        const char* subject;
    };
    for (const Given& entry : {Given{1, 3000, "middle"}, Given{2, 5000, "newest"}, Given{3, 1000, "oldest"}})
        ApplyRecordNotice(Entry(entry.number, entry.time, 2, entry.subject), 10);
    auto walk = [&](uint32_t database) {
        std::vector<std::string> subjects;
        HDBNotifyList* list = GetNotifyList(database);
        for (HIterator* it = list->GetIterator(); it->HasNext();)
            subjects.push_back(Text(it->GetNext(), "Subject"));
        return subjects;
    };
    EXPECT_EQ(walk(did), (std::vector<std::string>{"newest", "middle", "oldest"}));
    EXPECT_EQ(GetNotifyList(did)->GetCount(), 3);
    // Another database's list is empty, and so is every list of another user.
    EXPECT_TRUE(walk(did + 1000).empty());
    As(second);
    EXPECT_TRUE(walk(did).empty());
    As(nullptr);
    EXPECT_TRUE(walk(did).empty());
}

}  // namespace
