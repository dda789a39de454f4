// Bulletin CSV import on real store files, with the files written by
// Python's csv module in Shift_JIS and UTF-8: each row's checks and codes,
// what an imported thread holds, failed rows by line with nothing of them
// stored, the thread limit ending the import, and who may import.
#include "QVObject/message/BulletinCsvImport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "BulletinFixture.h"
#include "QVObject/message/BulletinBoxes.h"
#include "QVObject/message/BulletinThreads.h"
#include "QVObject/message/MessageLookups.h"
#include "TXTools/values/HDateTime.h"
#include "TXTools/process/HException.h"
#include "TXTools/values/LocalTime.h"
#include "ThrownCode.h"
#include "common/PythonCsvFile.h"
#include "objects/model/HCollection.h"
#include "objects/model/HIterator.h"
#include "objects/model/HProperties.h"
#include "objects/model/HTarget.h"
#include "objects/model/ObjectLookup.h"

namespace {

// Most rows share this created time, so a publish or finish time in a case reads as before, at or
// after it.
constexpr const char* kCreated = "2024/05/01 10:00";

// The columns go by position: created, creator, group, publish, finish, subject, text. The header
// row in FilesFromPythonInBothEncodings lists the same order.
HCsvRow Row(const char* created, const char* publish = "", const char* finish = "", const char* subject = "件名",
            const char* text = "本文")
{
    return {created, "山田", "営業部", publish, finish, subject, text};
}

class BulletinCsvImportTest : public BulletinTest {
protected:
    // The import refuses anyone but an administrator, so tests start as one. A test about other
    // users has to log in again itself.
    BulletinCsvImportTest() { AsAdministrator(); }

    // Counts the threads stored in the message tree whatever box they are in, so a thread left
    // behind outside its box would still show here.
    int32_t ThreadCount() { return InterfaceOf<HCollection>(GetMessageTree(false))->GetCount(); }
    std::vector<HObject*> Threads()
    {
        std::vector<HObject*> threads;
        auto* tree = InterfaceOf<HCollection>(GetMessageTree(false));
        for (HIterator* walk = tree->GetIterator(); walk->HasNext();)
            threads.push_back(walk->GetNext());
        return threads;
    }
    // A CSV file of the rows written by Python in the encoding; its path.
    std::string WriteCsv(const std::vector<HCsvRow>& rows, const char* encoding)
    {
        // The counter gives each call its own file name, so a test that writes several files does
        // not overwrite an earlier one.
        const std::string path = scratch / ("threads" + std::to_string(++files) + ".csv");
        EXPECT_TRUE(WritePythonCsvRows(rows, path, encoding));
        return path;
    }
    // Reduces the failures to row number and code, which gtest can compare with a plain list of
    // pairs. The order is kept, so the tests also check the order of the report.
    static std::vector<std::pair<int32_t, int>> Pairs(const std::vector<HCsvRowFailure>& failures)
    {
        std::vector<std::pair<int32_t, int>> pairs;
        for (const HCsvRowFailure& failure : failures)
            pairs.emplace_back(failure.row, failure.code);
        return pairs;
    }

    // The import's arguments: every row into the box for everybody.
    TestArgs box{{"GID", IntValue(0)}, {"CID", IntValue(0)}};
    int files = 0;
};

// Expected times are built with MakeTimeT from calendar parts, so a test can state them just as
// the CSV row does.
int32_t Seconds(int year, int month, int day, int hour, int minute, int second = 0)
{
    int32_t seconds = 0;
    MakeTimeT(seconds, year, month, day, hour, minute, second);
    return seconds;
}

} // namespace

TEST_F(BulletinCsvImportTest, EachRowIsCheckedWholeBeforeItsThreadIsMade)
{
    // The times are tested at their edges. A publish time equal to the created time passes, while
    // 09:59:59 against 10:00 gives 14828; a finish equal to the publish time passes, a day earlier
    // gives 14831. A date without a time is refused in all three columns, with a code of its own
    // for each: 10401, 14825 and 14826. A row that ends after its created column is accepted, but
    // one with no columns fails on the missing created time.
    struct Case {
        HCsvRow row;
        int code;
    } cases[] = {
        {Row(kCreated), 0},
        {Row("2024/05/01 10:00:30"), 0},
        {Row(kCreated, kCreated), 0},
        {Row(kCreated, "2024/05/01 09:59:59"), 14828},
        {Row(kCreated, "", "2024/05/01 09:59"), 14830},
        {Row(kCreated, "2024/05/01"), 14825},
        {Row(kCreated, "", "2024/05/02"), 14826},
        {Row(kCreated, "2024/05/03 10:00", "2024/05/02 10:00"), 14831},
        {Row(kCreated, "2024/05/02 10:00", "2024/05/02 10:00"), 0},
        {Row(""), 10401},
        {Row("2024/05/01"), 10401},
        {Row("2024/13/01 10:00"), 10401},
        {Row("2024/05/01 25:00"), 10401},
        {Row("yesterday noon"), 10401},
        {Row(kCreated, "2024/02/30 10:00"), 14825},
        {HCsvRow{kCreated}, 0},
        {HCsvRow{}, 10401},
    };
    int32_t made = 0;
    for (const Case& c : cases) {
        // New arguments for each row, so that no case can lean on something an earlier call left
        // in them.
        TestArgs args{{"GID", IntValue(0)}, {"CID", IntValue(0)}};
        // The row without columns has no first element, so the failure label must test for that
        // before it reads row[0].
        EXPECT_EQ(ImportBulletinThreadRow(args, c.row), c.code) << (c.row.empty() ? "" : c.row[0]);
        made += c.code == 0 ? 1 : 0;
        // Comparing after each row catches a refused row that still stored a thread. Five of the
        // cases are accepted, so the count climbs to 5 and stands still at the others.
        EXPECT_EQ(ThreadCount(), made);
    }
}

TEST_F(BulletinCsvImportTest, TheBoxOfTheImport)
{
    // Neither "GID" nor "CID" is given, which has its own code. One of them is enough to get past
    // this check, as the group import at the end has just a "GID".
    HProperties none;
    EXPECT_EQ(ImportBulletinThreadRow(none, Row(kCreated)), 14805);
    HProperties notAGroup;
    // A user's id is a real id but not a group's, so it has to be refused as a box.
    notAGroup.Add("GID")->GetValue().SetInt(static_cast<int32_t>(UserID("Carol")));
    EXPECT_EQ(ImportBulletinThreadRow(notAGroup, Row(kCreated)), 14814);
    HProperties unlisted;
    unlisted.Add("CID")->GetValue().SetInt(static_cast<int32_t>(AddCategory(false)));
    EXPECT_EQ(ImportBulletinThreadRow(unlisted, Row(kCreated)), 14814);
    EXPECT_EQ(ThreadCount(), 0);
    // The refused import must not have made a box for Carol's id on the way to its error.
    EXPECT_EQ(FindBulletinBox(UserID("Carol"), 0), nullptr);

    HProperties group;
    group.Add("GID")->GetValue().SetInt(static_cast<int32_t>(GroupID()));
    EXPECT_EQ(ImportBulletinThreadRow(group, Row(kCreated)), 0);
    // No thread was stored before this import, so the first one in the tree is the one just made.
    // Its "BoxMessages" relation leads back to the box it was filed in.
    EXPECT_EQ(InterfaceOf<HTarget>(Threads()[0])->GetRelation("BoxMessages"), FindBulletinBox(GroupID(), 0));
}

TEST_F(BulletinCsvImportTest, AnImportedThreadIsTheSystemsNotTheImporters)
{
    // The request time lies after the row's whole term, 2 to 9 May. Values taken from the row and
    // values taken from the moment of the import therefore cannot be mixed up in the checks below.
    system->requestTime = Seconds(2024, 6, 1, 8, 0);
    GetForumRoot()->SetProperty("CanFollow", 0);
    TestArgs args{{"GID", IntValue(0)}, {"CID", IntValue(0)}};
    ASSERT_EQ(
        ImportBulletinThreadRow(args, Row(kCreated, "2024/05/02 09:00", "2024/05/09 18:00", "お知らせ", "本文です")),
        0);
    NextRequest();
    HObject* thread = Threads().at(0);
    // The creator is kept as the name from the row, without a user id. Alice ran the import, but
    // nothing marks the thread as hers.
    EXPECT_TRUE(thread->GetProperty("UID")->IsEmpty());
    EXPECT_STREQ(thread->GetProperty("Creator")->GetText(), "山田");
    EXPECT_STREQ(thread->GetProperty("Group")->GetText(), "営業部");
    EXPECT_STREQ(thread->GetProperty("Subject")->GetText(), "お知らせ");
    EXPECT_STREQ(thread->GetProperty("Data")->GetText(), "本文です");
    EXPECT_EQ(thread->GetProperty("CTime")->GetInt(), Seconds(2024, 5, 1, 10, 0));
    EXPECT_STREQ(thread->GetProperty("Modifier")->GetText(), "システム管理者");
    EXPECT_STREQ(thread->GetProperty("ContentsModifier")->GetText(), "システム管理者");
    EXPECT_EQ(thread->GetProperty("ContentsMTime")->GetInt(), Seconds(2024, 6, 1, 8, 0));
    EXPECT_EQ(thread->GetProperty("EnableTerm")->GetInt(), 1);
    const HDateTime* publish = thread->GetProperty("PublishDateTime")->GetDateTime();
    // The pointer is dereferenced next, so a missing date must end the test here.
    ASSERT_NE(publish, nullptr);
    EXPECT_EQ(publish->date.day, 2);
    EXPECT_EQ(publish->time.hour, 9);
    // The publish time of 2 May has passed by the request time, so "MTime" is the time of the
    // import. AFutureThreadWaitsForItsPublishTime covers the other case.
    EXPECT_EQ(thread->GetProperty("MTime")->GetInt(), Seconds(2024, 6, 1, 8, 0));
    // Follows and reactions follow the store's setting.
    EXPECT_EQ(thread->GetProperty("DisableFollow")->GetInt(), 1);
    EXPECT_EQ(thread->GetProperty("DisableSimpleReply")->GetInt(), 1);

    // Nobody is its creator, so only the administrator may change it.
    const uint32_t id = thread->GetID();
    // Alice made the import, yet logged in as a plain user she is refused just like Bob.
    for (const char* who : {"Alice", "Bob"}) {
        LogIn(who);
        HProperties change;
        change.Add("Subject")->GetValue().SetString("mine now");
        EXPECT_EQ(ThrownCode<HServerException>([&] { ModifyBulletinThread(change, id); }), 14823) << who;
    }
}

TEST_F(BulletinCsvImportTest, AFutureThreadWaitsForItsPublishTime)
{
    // Noon on 1 May is after the created time of 10:00 and before the publish time of 3 May 09:00,
    // so the thread has to wait.
    system->requestTime = Seconds(2024, 5, 1, 12, 0);
    TestArgs args{{"GID", IntValue(0)}, {"CID", IntValue(0)}};
    ASSERT_EQ(ImportBulletinThreadRow(args, Row(kCreated, "2024/05/03 09:00")), 0);
    NextRequest();
    HObject* thread = Threads().at(0);
    // A waiting thread takes its publish time as "MTime", not the request time.
    EXPECT_EQ(thread->GetProperty("MTime")->GetInt(), Seconds(2024, 5, 3, 9, 0));
    auto* waiting = InterfaceOf<HTarget>(GetForumRoot())->GetRelation("Waiting");
    ASSERT_NE(waiting, nullptr);
    // The wait is linked from both ends: the root has "Waiting", and the thread's "TopWaiting"
    // leads back to the root.
    EXPECT_EQ(InterfaceOf<HTarget>(thread)->GetRelation("TopWaiting"), GetForumRoot());
}

TEST_F(BulletinCsvImportTest, FilesFromPythonInBothEncodings)
{
    for (const char* encoding : {"shift_jis", "utf-8"}) {
        // Failures are numbered by CSV row with the header as row 1. The line break inside the
        // quoted text of row 2 does not shift the count, so the two bad rows are reported as 3 and
        // 4.
        const std::vector<HCsvRow> rows = {
            {"作成日時", "作成者", "所属", "公開開始", "公開終了", "件名", "本文"},
            Row(kCreated, "", "", "カンマ,と\"引用符\"", "二行の\n本文"),
            Row("2024/05/01"),
            Row(kCreated, "2024/05/01 09:00"),
            Row("2024/05/02 08:15:00", "", "", "表示ソフト（予定表）", "ー〜"),
        };
        // Both encodings store into the same tree, so each pass is measured against the count
        // before it. Rows 2 and 5 are the ones that add a thread.
        const int32_t before = ThreadCount();
        const std::string path = WriteCsv(rows, encoding);
        // True goes with a file that starts with a header row, which is then neither imported nor
        // reported. The files without a header are imported with false.
        const auto failures =
            ImportBulletinCsv(path.c_str(), std::string(encoding) == "utf-8" ? "" : "Shift_JIS", true, box);
        EXPECT_EQ(Pairs(failures), (std::vector<std::pair<int32_t, int>>{{3, 10401}, {4, 14828}})) << encoding;
        EXPECT_EQ(ThreadCount(), before + 2) << encoding;
    }
    NextRequest();
    std::vector<std::string> subjects;
    for (HObject* thread : Threads())
        subjects.push_back(thread->GetProperty("Subject")->GetText());
    // The order of threads in the tree is not under test, so both lists are sorted before they are
    // compared.
    std::sort(subjects.begin(), subjects.end());
    // "表" and "ソ" end in the byte of a backslash in Shift_JIS.
    const std::vector<std::string> expected = {"カンマ,と\"引用符\"", "カンマ,と\"引用符\"", "表示ソフト（予定表）",
                                               "表示ソフト（予定表）"};
    std::vector<std::string> sorted = expected;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(subjects, sorted);
    for (HObject* thread : Threads()) {
        // Picks the threads whose subject starts with this word, to check that a line break inside
        // a quoted field survives the import.
        if (std::string(thread->GetProperty("Subject")->GetText()).find("カンマ") == 0) {
            EXPECT_STREQ(thread->GetProperty("Data")->GetText(), "二行の\n本文");
        }
    }
}

TEST_F(BulletinCsvImportTest, TheThreadLimitEndsTheImport)
{
    system->bulletinLimit = 2;
    const std::string path = WriteCsv({Row(kCreated), Row(kCreated), Row(kCreated), Row(kCreated)}, "utf-8");
    // Unlike a bad row, the limit is not collected as a failure: the third row throws out of the
    // import. The two threads made before it stay stored.
    EXPECT_EQ(ThrownCode<HQVException>([&] { ImportBulletinCsv(path.c_str(), "", false, box); }), 14835);
    EXPECT_EQ(ThreadCount(), 2);
}

TEST_F(BulletinCsvImportTest, OnlyTheAdministratorImports)
{
    const std::string path = WriteCsv({Row(kCreated)}, "utf-8");
    // The cast gives both entries the type const char*; a bare nullptr beside a string literal
    // would not let the list's type be deduced. A null name means a guest, who gets 10102, while
    // the logged-in Bob gets 10104.
    for (const char* who : {static_cast<const char*>(nullptr), "Bob"}) {
        LogIn(who);
        EXPECT_EQ(ThrownCode<HServerException>([&] { ImportBulletinCsv(path.c_str(), "", false, box); }),
                  who ? 10104 : 10102);
        TestArgs args{{"GID", IntValue(0)}, {"CID", IntValue(0)}};
        // The single-row call has to refuse by itself too, since it can be called without going
        // through a file.
        EXPECT_EQ(ThrownCode<HServerException>([&] { ImportBulletinThreadRow(args, Row(kCreated)); }),
                  who ? 10104 : 10102);
        NextRequest();
        EXPECT_EQ(ThreadCount(), 0);
    }
}
