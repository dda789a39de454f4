// The notice-history entry of a report over real main and report stores:
// the four ways a report is recorded (never read, an update notified since
// the reading, a later comment, a later edit), the conditions that record
// nothing, and that a follower who may no longer read a private report
// learns nothing of it.
#include <gtest/gtest.h>

#include <string>

#include "../report/ReportTestSupport.h"
#include "QVObject/notify/HNoticeHistory.h"
#include "QVObject/notify/HistoryLogic.h"
#include "QVObject/report/ReportNotify.h"
#include "QVObject/common/PropertyText.h"
#include "ThrownCode.h"
#include "objects/model/HRecord.h"

namespace {

// Records notice-history entries for reports and checks what they say or why there is none.
// Followed makes a report that the second user subscribes to, Comment and MarkRead place events
// around a fixed clock, and Record asks for the entry as the acting user. The outcome depends on
// how the times of reading, comment, edit and notification compare, so the tests give them as hour
// offsets. MarkRead and Record both work on the acting user, so As(second) has to come before
// them.
class NoticeHistoryReportTest : public ReportTest {
protected:
    void SetUp() override
    {
        ReportTest::SetUp();
        RegisterNoticeHistoryClasses();
        // Held still so that hour offsets computed at different points of a test agree exactly.
        system.requestTime = 1700000000;
    }

    // A report of the writer that the second user follows.
    HReport* Followed(bool isPrivate = false)
    {
        HReport* made = NewReport(writer, isPrivate, "訪問報告");
        made->SetProperty("Creator", "Writer");
        HObject* companies = GetChildObject(made, "Companies", IFACE_COLLECTION, "List");
        HPersist* company = CreateObjectByClassName("Object", made);
        // An entry whose news is not a comment shows this name as its "HistoryData".
        company->SetProperty("Name", "株式会社テスト");
        EXPECT_EQ(InterfaceOf<HCollection>(companies)->AddTail(company), 1);
        made->SetProperty("CTime", HValue().SetTimeStamp(Hours(-10)));
        // Following means that the user's id is in "Subscribes". It gives no right to read, as the
        // test of the private report shows.
        InterfaceOf<HVector>(GetChildObject(made, "Subscribes", IFACE_VECTOR, "Items"))
            ->Add(HValue().SetInt(static_cast<int32_t>(second->GetID())));
        return made;
    }
    // A comment placed first, as the newest one.
    HObject* Comment(HReport* on, HTarget* by, int32_t time, HTarget* mentioned = nullptr)
    {
        HObject* comments = GetChildObject(on, "Comments", IFACE_COLLECTION, "List");
        HPersist* comment = CreateObjectByClassName("Object", on);
        // The head of the list counts as the newest comment whatever its time stamp says, so older
        // comments must be added first.
        EXPECT_EQ(InterfaceOf<HCollection>(comments)->AddHead(comment), 1);
        comment->SetProperty("TimeStamp", HValue().SetTimeStamp(time));
        comment->SetProperty("Contents", "コメント");
        comment->SetProperty("User", PropertyText(by, "Name").c_str());
        comment->SetProperty("UID", by->GetID());
        if (mentioned) {
            HObject* mention = GetChildObject(dynamic_cast<HObject*>(comment), "Mention", IFACE_TARGET, "Object");
            InterfaceOf<HVector>(GetChildObject(mention, "Users", IFACE_VECTOR, "Items"))
                ->Add(HValue().SetInt(static_cast<int32_t>(mentioned->GetID())));
        }
        return dynamic_cast<HObject*>(comment);
    }
    void MarkRead(uint32_t reportID, int32_t time)
    {
        // The reading is kept in the acting user's own data, keyed by report id. Called as the
        // writer, it would mark the report read for the wrong person.
        auto* read = InterfaceOf<HRecord>(GetChildObject(GetPersonalReport(), "Read", IFACE_RECORD, "LargeRecord"));
        read->SetValue(reportID, HValue().SetTimeStamp(time));
    }
    // Negative values lie in the past: Hours(-5) is the request time minus 18000 seconds.
    int32_t Hours(int32_t hours) const { return system.requestTime + hours * 3600; }
    static std::string Text(HObject* entry, const char* name) { return entry->GetProperty(name)->GetString(); }
    static int32_t Int(HObject* entry, const char* name) { return entry->GetProperty(name)->GetInt(); }
    // The two zeros stand where a project item passes its item id and kind. A report is named by
    // its own id alone.
    HObject* Record(HReport* made) { return HHistoryLogic::AddNoticeHistory("Report", made->GetID(), 0, 0, HValue()); }
};

TEST_F(NoticeHistoryReportTest, AReportNeverReadIsANewOne)
{
    HReport* made = Followed();
    As(second);
    HObject* entry = Record(made);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(Int(entry, "HistoryDataType"), NOTICE_REPORT);
    EXPECT_EQ(Int(entry, "HistoryOperation"), 0);
    EXPECT_EQ(Text(entry, "HistorySubject"), "訪問報告");
    EXPECT_EQ(Text(entry, "HistoryData"), "株式会社テスト");
    EXPECT_EQ(Text(entry, "HistoryModifier"), "Writer");
    EXPECT_EQ(entry->GetProperty("HistoryMID")->GetDWord(), writer->GetID());
    EXPECT_EQ(entry->GetProperty("HistoryEventTime")->GetTimeStamp(), Hours(-10));
}

TEST_F(NoticeHistoryReportTest, ALaterChangeBySomeoneElseIsRecordedOnce)
{
    // Times are hours before now. In the second case the reading is at -5, the comment at -2 and
    // the edit at -1: the edit is last, so the entry shows the company and sets "ContentChanged".
    // In the first case the comment is the latest event, so its text is shown. In the last case
    // the reading at -1 follows the comment at -2 and nothing is recorded.
    struct Case {
        const char* what;
        int32_t read;
        int32_t edited;       // "ETime", 0 for none
        bool ownComment;
        int32_t commented;    // 0 for no comment
        bool recorded;
        const char* data;
        bool contentChanged;
    } cases[] = {
        {"a comment after the reading", -5, 0, false, -1, true, "コメント", false},
        {"an edit after the last comment", -5, -1, false, -2, true, "株式会社テスト", true},
        {"an edit and no comment", -5, -1, false, 0, true, "株式会社テスト", true},
        {"the user's own comment", -5, 0, true, -1, false, "", false},
        {"a comment read since", -1, 0, false, -2, false, "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The round before ended as the second user, and the report has to be made by the writer
        // again.
        As(writer);
        HReport* made = Followed();
        if (c.edited) {
            made->SetProperty("ETime", HValue().SetTimeStamp(Hours(c.edited)));
            made->SetProperty("Editor", "Admin");
            made->SetProperty("EID", admin->GetID());
        }
        if (c.commented)
            Comment(made, c.ownComment ? second : admin, Hours(c.commented));
        As(second);
        MarkRead(made->GetID(), Hours(c.read));
        HObject* entry = Record(made);
        ASSERT_EQ(entry != nullptr, c.recorded);
        if (!entry)
            continue;
        EXPECT_EQ(Int(entry, "HistoryOperation"), 1);
        EXPECT_EQ(Text(entry, "HistoryData"), c.data);
        // The commenter and the editor are both the admin, so this does not tell which event was
        // chosen. "HistoryData" and "ContentChanged" do.
        EXPECT_EQ(Text(entry, "HistoryModifier"), "Admin");
        EXPECT_EQ(entry->GetProperty("HistoryMID")->GetDWord(), admin->GetID());
        EXPECT_EQ(Text(entry, "ContentChanged"), c.contentChanged ? "1" : "");
    }
}

TEST_F(NoticeHistoryReportTest, AMentionSinceTheReadingCountsWithoutFollowing)
{
    // Made without Followed, so the second user has no subscription and the mention is the sole
    // reason for an entry.
    HReport* made = NewReport(writer, false, "週報");
    Comment(made, admin, Hours(-3));
    // The mention at -1 follows the reading at -2. The earlier comment at -3 mentions nobody and
    // had been read.
    Comment(made, admin, Hours(-1), second);
    As(second);
    MarkRead(made->GetID(), Hours(-2));
    HObject* entry = Record(made);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(Text(entry, "HistorySubject"), "週報");

    As(writer);
    HReport* older = NewReport(writer, false, "月報");
    // Here the mention at -3 is older than the reading at -2, so the same user gets nothing.
    Comment(older, admin, Hours(-3), second);
    As(second);
    MarkRead(older->GetID(), Hours(-2));
    EXPECT_EQ(Record(older), nullptr) << "the mention was read already";
}

TEST_F(NoticeHistoryReportTest, ANotifiedUpdateWithoutChangeIsOperationSix)
{
    HReport* made = Followed();
    // Change at -6, comment at -7 and reading at -5: nothing in the report is newer than the
    // reading. The notification at -4 is, and that alone brings the entry with operation 6.
    made->SetProperty("MTime", HValue().SetTimeStamp(Hours(-6)));
    Comment(made, admin, Hours(-7));
    As(second);
    MarkRead(made->GetID(), Hours(-5));
    // The notification time is kept in the data of the notified user, keyed by report id.
    auto* nts = InterfaceOf<HRecord>(GetChildObject(GetUserData(second->GetID()), "NTS", IFACE_RECORD, "Record"));
    nts->SetValue(made->GetID(), HValue().SetTimeStamp(Hours(-4)));
    // Checks the setup first. If this state were not recognised, the operation checked below would
    // come from another rule.
    ASSERT_TRUE(IsNoUpdateNotify(made->GetID()));
    HObject* entry = Record(made);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(Int(entry, "HistoryOperation"), 6);
    // With no newer change to tell, the entry falls back on the latest comment for its text and
    // its modifier.
    EXPECT_EQ(Text(entry, "HistoryData"), "コメント");
    EXPECT_EQ(Text(entry, "HistoryModifier"), "Admin");
}

TEST_F(NoticeHistoryReportTest, APrivateReportTheFollowerMayNotReadIsNotRecorded)
{
    // The second user follows the report but is not among those who may read it, so he gets null
    // until AddNotify names him.
    HReport* made = Followed(true);
    As(second);
    EXPECT_EQ(Record(made), nullptr);
    As(writer);
    AddNotify(made, second);
    As(second);
    EXPECT_NE(Record(made), nullptr) << "named in its notify list he may read it";
    As(nullptr);
    EXPECT_EQ(ThrownCode<HServerException>([&] { Record(made); }), 10102);
    As(second);
    // An unknown report id gives null just like an unreadable report. A missing user, by contrast,
    // throws.
    EXPECT_EQ(HHistoryLogic::AddNoticeHistory("Report", made->GetID() + 1000, 0, 0, HValue()), nullptr);
}

} // namespace
