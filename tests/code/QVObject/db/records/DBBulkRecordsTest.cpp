// Bulk record changes on a real database store file: deleting a list in
// batches of 1000 with every index and creator copy in step after each
// batch, emptying the database, renumbering and re-formatting a field, and
// a run killed (SIGKILL) after a committed batch: the file passes Python's
// sqlite3 integrity check and the resumed run completes.
#include "QVObject/db/records/DBBulkRecords.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <map>

#include "ChildProcesses.h"
#include "db/SharedQueryTestSupport.h"
#include "db/DBIndexUpkeepTestSupport.h"
#include "QVObject/db/records/DBNumbering.h"
#include "QVObject/db/access/HDBAccess.h"
#include "db/StoreIntegrity.h"
#include "ThrownCode.h"

namespace {

// Fills a database with numbered records, runs a bulk deletion, renumbering or re-formatting on
// it, and compares the store with a model kept in memory. The model learns of inserted records but
// not of bulk changes, so a test calls Follow after each run and only then ExpectAllInStep or the
// other checks. byNumber keeps the id of each filled record even after its deletion, which lets a
// test name the records it expects to survive.
class DBBulkRecordsTest : public DBIndexUpkeepTest {
protected:
    void SetUp() override
    {
        DBIndexUpkeepTest::SetUp();
        auto* fields = dynamic_cast<HDBFields*>(Inner()->GetObject("Fields"));
        number = NewField(fields, "No", "Numbering", "ValidIndex", 1, 2);
        // Numbering starts at 1, so record n of the first Fill gets the value n. The renumbering
        // test relies on this when it expects "1001" on a record not reached yet.
        Field(number)->SetProperty("Start", 1);
        Field(number)->SetProperty("NextNumber", 1);
        As(owner);
    }
    // Records numbered 1..count, every third by the second user, each with
    // its Numbering value entered in the field's index as the editor does.
    void Fill(int count)
    {
        for (int i = 1; i <= count; ++i) {
            // The remainders give predictable groups: in Fill(10) the text "t1" falls on records 1
            // and 8, and the second user creates 3, 6 and 9.
            const uint32_t id = Insert(i % 3 == 0 ? second : owner, TextValue(("t" + std::to_string(i % 7)).c_str()),
                                       HValue().SetInt(i % 11));
            HDBRecord* record = Record(id);
            // The value has to be on the record before the index is updated, since the index entry
            // is made for the record's value.
            AssignNumberingValue(record, Field(number), true);
            UpdateFieldIndex(inner, Field(number), record, HValue(), true);
            // A second Fill in the same test overwrites the entries of the first, number by
            // number.
            byNumber[i] = id;
        }
    }
    // The model follows the store: records gone from "Records" are gone,
    // a changed "MTime" is the new modification time.
    void Follow()
    {
        const std::vector<uint32_t> kept = RecordsOf(Inner()->GetObject("Records"));
        const std::set<uint32_t> present(kept.begin(), kept.end());
        // erase returns the following iterator, so the loop header must not advance by itself.
        // Records in the store that the model doesn't know are not added.
        for (auto it = model.begin(); it != model.end();)
            it = present.count(it->first) ? std::next(it) : model.erase(it);
        for (auto& [id, row] : model)
            row.modified = WhatsNewKeyOf(Record(id)).GetInt();
        Unturn();
    }
    // The checks walk the record lists upward; a list to delete walks
    // them in their stored order, from the end.
    void Unturn()
    {
        Inner()->GetObject("Records")->SetProperty("Reverse", HValue().SetInt(1));
        // A creator without records may have no copy of the list, hence the check.
        for (HTarget* creator : {owner, second, member})
            if (HObject* copy = CreatorCopy(creator->GetID(), kCreatorRecords))
                copy->SetProperty("Reverse", HValue().SetInt(1));
    }
    // Call it after Follow. The lists are turned back last because the checks leave them walking
    // upward and the next batch must start from the end: with 2500 records the first batch has to
    // take 1501 to 2500, not 1 to 1000.
    void ExpectAllInStep()
    {
        ExpectIndexes();
        ExpectNumberIndex();
        Unturn();
    }
    // A creator of 0 means records by anyone. For a record already gone from the model the creator
    // can't be looked up, so it is included whatever creator is asked for. The result is sorted by
    // id for the comparison with ModelIDsOf.
    std::vector<uint32_t> IDsUpTo(int highest, uint32_t creator = 0)
    {
        std::vector<uint32_t> ids;
        for (const auto& [n, id] : byNumber)
            if (n <= highest && (creator == 0 || model.count(id) == 0 || model.at(id).creator == creator))
                ids.push_back(id);
        std::sort(ids.begin(), ids.end());
        return ids;
    }
    // The Numbering field's index and every creator's copy of it hold each
    // record under its current value.
    void ExpectNumberIndex()
    {
        auto* index = InterfaceOf<HMap>(Field(number)->GetObject("Index"));
        EXPECT_EQ(IsFieldIndexComplete(Inner(), Field(number)), 1);
        EXPECT_EQ(IsCreatorFieldIndexComplete(inner, Field(number)), 1);
        for (const auto& [id, row] : model) {
            HObject* record = Record(id);
            // Reads the value now in the store, so after a renumbering an entry left only under
            // the old number fails the lookup.
            const HValue value = *InterfaceOf<HRecord>(record)->GetValue(number);
            EXPECT_EQ(index->Exists(value, id), 1) << "record " << id;
            EXPECT_EQ(IsRecordInCreatorFieldIndex(Field(number), record), 1) << "record " << id;
        }
    }
    uint32_t number = 0;
    std::map<int, uint32_t> byNumber;
};

TEST_F(DBBulkRecordsTest, DeletingTwoThousandFiveHundredRecordsTakesThreeBatchesEachInStep)
{
    Fill(2500);
    // Starts empty and is handed from call to call, since each batch leaves in it where the next
    // one goes on. The answer is 1 while records remain and 0 on the last batch, which also
    // empties the position: 2500 records become 1500, 500 and 0.
    HValue position;
    const struct {
        int answer;
        int highestLeft;
    } steps[] = {{1, 1500}, {1, 500}, {0, 0}};
    for (const auto& step : steps) {
        EXPECT_EQ(DeleteRecordsBatch(did, nullptr, nullptr, 0, position), step.answer) << step.highestLeft;
        Follow();
        EXPECT_EQ(ModelIDsOf(), IDsUpTo(step.highestLeft));
        ExpectAllInStep();
    }
    EXPECT_TRUE(position.IsEmpty());
}

TEST_F(DBBulkRecordsTest, AllByAUserWhoMayDeleteEmptiesTheDatabaseAndRestartsNumbering)
{
    Fill(30);
    // Upper case here and lower case in the other tests: the word is accepted in either.
    DeleteRecords(did, nullptr, nullptr, TextValue("ALL"));
    Follow();
    EXPECT_TRUE(model.empty());
    ExpectIndexes();
    EXPECT_EQ(RecordsOf(Field(number)->GetObject("Index")).size(), 0u);
    // Emptying may drop the creator index altogether or leave the owner's list empty; both count
    // as no records.
    EXPECT_EQ(Inner()->GetObject("CreatorIndex") ? RecordsOf(CreatorCopy(owner->GetID(), kCreatorRecords)).size()
                                                 : 0u,
              0u);
    const uint32_t id = Insert(second, TextValue("again"), HValue().SetInt(1));
    EXPECT_EQ(Record(id)->GetProperty("RNumber")->GetInt(), 1);
    // Insert alone doesn't draw a Numbering value, only Fill does, so NextNumber still shows what
    // the emptying reset it to.
    EXPECT_EQ(Field(number)->GetProperty("NextNumber")->GetInt(), 1) << "numbering starts again";
    ExpectIndexes();
}

// Emptying the database and deleting a list in batches each raise the
// deleted-records notification once.
TEST_F(DBBulkRecordsTest, EachDeletionTellsTheNotificationMailsOnce)
{
    // Static because the hook's lambda captures nothing and could not reach a local variable
    // otherwise. It outlives a single run of the test, so it is cleared first.
    static std::vector<uint32_t> told;
    told.clear();
    GetDBBulkRecordHooks().notifyRecordsDeleted = [](uint32_t id) { told.push_back(id); };
    Fill(30);
    DeleteRecords(did, nullptr, nullptr, TextValue("all"));
    EXPECT_EQ(told, std::vector<uint32_t>{did});
    Follow();
    // More than one batch of 1000, so the deletion takes two batches and must still notify only
    // once.
    Fill(1200);
    DeleteRecords(did, "", nullptr, HValue());
    Follow();
    EXPECT_EQ(told, (std::vector<uint32_t>{did, did}));
    // The hooks are shared by the whole process; left in place, this one would also be called by
    // later tests.
    GetDBBulkRecordHooks() = HDBBulkRecordHooks();
}

TEST_F(DBBulkRecordsTest, ACreatorWithOnlyHisOwnRightsDeletesOnlyHisRecords)
{
    Fill(40);
    HDBAccess* setting = FindAccess(Inner());
    // With all bits cleared, what remains is the Creator right and the member's entry, which lets
    // him create but not delete. EditAccess goes to a separate user, so the owner is judged here
    // as a creator and not as the administrator.
    setting->SetAllBits(0);
    setting->SetProperty("Creator", static_cast<int>(HDBBaseAccess::kAll));
    Entry(setting, member, HDBBaseAccess::kCreate);
    Entry(Grant(database, 0, "EditAccess"), NewUser("admin"), HDBBaseAccess::kAll);
    DeleteRecords(did, nullptr, nullptr, TextValue("all"));
    Follow();
    std::vector<uint32_t> theirs;
    // Every third record is the second user's, so 3, 6 and so on up to 39 must stay: 13 of the 40.
    for (const auto& [n, id] : byNumber)
        if (n % 3 == 0)
            theirs.push_back(id);
    std::sort(theirs.begin(), theirs.end());
    EXPECT_EQ(ModelIDsOf(), theirs);
    ExpectAllInStep();

    const size_t before = model.size();
    // The member has a right to create but owns no records, so his request ends without an error
    // and without effect. The guest below, who has no such standing, gets exception 13725.
    As(member);
    DeleteRecords(did, nullptr, nullptr, TextValue("all"));
    Follow();
    EXPECT_EQ(model.size(), before) << "a creator of no records deletes none";
    As(nullptr);
    EXPECT_EQ(ThrownCode<HToolsException>([&] { DeleteRecords(did, nullptr, nullptr, TextValue("all")); }), 13725)
        << "a guest who may delete nothing is told so";
    // Needed even after a refusal: without it the size would be that of the old model and would
    // prove nothing about the store.
    Follow();
    EXPECT_EQ(model.size(), before);
}

TEST_F(DBBulkRecordsTest, ARefusedDeletionOfAnEmptyDatabaseMakesNothing)
{
    HDBDatabase* empty = NewDatabase("Empty");
    Grant(InnerOf(empty), 0);
    // Commits the setup first, so that HasChanges afterwards can only report what the refused call
    // did.
    ASSERT_TRUE(stores.at(empty->GetID())->CommitNow());
    As(second);
    EXPECT_EQ(ThrownCode<HToolsException>([&] { DeleteRecords(empty->GetID(), nullptr, nullptr, HValue()); }), 13725);
    EXPECT_FALSE(stores.at(empty->GetID())->HasChanges()) << "the refusal made the records map";
    EXPECT_EQ(InnerOf(empty)->GetObject("Records"), nullptr);
}

TEST_F(DBBulkRecordsTest, ASavedQuerySentAsTextIsThatQuery)
{
    Fill(10);
    // Digits name the query whatever the value's kind; one that does not
    // exist is refused rather than read as no search, which deletes all.
    for (const HValue& query : {TextValue("77"), HValue().SetInt(77)})
        EXPECT_EQ(ThrownCode<HToolsException>([&] { DeleteRecords(did, nullptr, nullptr, query); }), 501);
    Follow();
    EXPECT_EQ(model.size(), 10u);
}

// A saved query shared with the owner only deletes nothing for another
// user who names it, however many records he may delete himself.
TEST_F(DBBulkRecordsTest, AQueryNotSharedWithTheUserDeletesNothing)
{
    Fill(10);
    // Matches the title "t1", which Fill gives to the records whose number leaves 1 when divided
    // by 7.
    HDBQuery* query = NewQuerySharedWith(Inner(), {owner}, title, "t1");
    const HValue named = HValue().SetInt(static_cast<int32_t>(query->GetID()));
    for (HObject* refused : {second, member}) {
        As(refused);
        EXPECT_EQ(ThrownCode<HToolsException>([&] { DeleteRecords(did, nullptr, nullptr, named); }), 13741);
        Follow();
        EXPECT_EQ(model.size(), 10u);
    }
    // The same query works for the user it is shared with, so the refusals above come from the
    // sharing and not from the query itself.
    As(owner);
    DeleteRecords(did, nullptr, nullptr, named);
    Follow();
    EXPECT_EQ(model.size(), 8u) << "records 1 and 8 are the query's";
    ExpectAllInStep();
}

TEST_F(DBBulkRecordsTest, ADeletionKilledAfterACommittedBatchResumes)
{
    Fill(2500);
    // Only the position comes back from the killed run; everything else the test checks is read
    // from the store.
    const int32_t position = KilledAfterOneBatch([&] {
        HValue next;
        EXPECT_EQ(DeleteRecordsBatch(did, nullptr, nullptr, 0, next), 1);
        return next.GetInt();
    });
    // Deletion works down from the end, so the position after one batch is 2500 - 1000.
    EXPECT_EQ(position, 1500);
    Follow();
    EXPECT_EQ(ModelIDsOf(), IDsUpTo(1500)) << "the committed batch is in";
    ExpectAllInStep();
    HValue next = HValue().SetInt(position);
    // The body is empty because the call itself moves next along. Two more calls finish the run:
    // 1500 to 500, then 500 to 0.
    while (DeleteRecordsBatch(did, nullptr, nullptr, 0, next) != 0) {
    }
    Follow();
    EXPECT_TRUE(model.empty());
    ExpectIndexes();
}

TEST_F(DBBulkRecordsTest, RenumberingInBatchesKeepsEveryIndexInStepAndResumesAfterAKill)
{
    Fill(2100);
    // From the next number on: 2101..4200 in record-number order.
    const int32_t position = KilledAfterOneBatch([&] {
        int32_t next = 0;
        EXPECT_EQ(RenumberRecordsBatch(did, number, next, true), 1);
        return next;
    });
    // Renumbering goes upward by record number, unlike deletion: the first batch does records 1 to
    // 1000 and leaves 1001 as the next to do.
    EXPECT_EQ(position, 1001);
    Follow();
    ExpectAllInStep();
    // Numbers go on from 2101, so record n gets 2100 + n: 3100 for record 1000 and 4200 for record
    // 2100.
    EXPECT_STREQ(InterfaceOf<HRecord>(Record(byNumber[1000]))->GetValue(number)->GetString(), "3100");
    EXPECT_STREQ(InterfaceOf<HRecord>(Record(byNumber[1001]))->GetValue(number)->GetString(), "1001")
        << "not renumbered yet";
    // The call for 1001 to 2000 answers 1 and is checked in the body. The one for 2001 to 2100
    // answers 0 and ends the loop, which is why the same checks follow once more after it.
    for (int32_t next = position; RenumberRecordsBatch(did, number, next, true) != 0;) {
        Follow();
        ExpectAllInStep();
    }
    Follow();
    ExpectAllInStep();
    EXPECT_STREQ(InterfaceOf<HRecord>(Record(byNumber[2100]))->GetValue(number)->GetString(), "4200");
}

TEST_F(DBBulkRecordsTest, AMissingFieldFailsInsteadOfReportingSuccess)
{
    Fill(3);
    EXPECT_EQ(ThrownCode<HServerException>([&] { RenumberRecords(did, 987654, true); }), 501);
    EXPECT_EQ(ThrownCode<HServerException>([&] { ReformatFieldValues(did, 987654); }), 501);
    int32_t position = 0;
    // The batch form must throw as well, because an answer of 0 would read as a finished run.
    EXPECT_EQ(ThrownCode<HServerException>([&] { RenumberRecordsBatch(did, 987654, position, true); }), 501);
}

TEST_F(DBBulkRecordsTest, ReformattingPutsItemsInOptionOrderAndMovesTheirIndexEntries)
{
    auto* fields = dynamic_cast<HDBFields*>(Inner()->GetObject("Fields"));
    const uint32_t tags = NewField(fields, "Tags", "CheckBoxList", "ValidIndex", 1, 2);
    auto* options = dynamic_cast<HValues*>(GetChildObject(Field(tags), "Options", IFACE_VECTOR, "Items"));
    for (const char* text : {"A", "B", "C"})
        options->Add(TextValue(text));
    // Items take the order of the options A, B, C. One that is no option is kept but goes last, as
    // in "X,A" to "A,X", and an empty item is dropped, as in "C,,B" to "B,C".
    const struct {
        const char* stored;
        const char* formatted;
    } cases[] = {{"C,A", "A,C"}, {"B", "B"}, {"X,A", "A,X"}, {"", ""}, {"C,,B", "B,C"}};
    // One record per case: case i is stored on record i + 1, since Fill counts from 1.
    Fill(static_cast<int>(std::size(cases)));
    for (size_t i = 0; i < std::size(cases); ++i) {
        HObject* record = Record(byNumber[static_cast<int>(i) + 1]);
        InterfaceOf<HRecord>(record)->SetValue(tags, TextValue(cases[i].stored));
        // Enters the unformatted text in the index, so that re-formatting has an entry to move,
        // for instance from "C,A" to "A,C".
        UpdateFieldIndex(inner, Field(tags), record, HValue(), true);
    }
    ReformatFieldValues(did, tags);
    Follow();
    ExpectAllInStep();
    auto* index = InterfaceOf<HMap>(Field(tags)->GetObject("Index"));
    EXPECT_EQ(IsFieldIndexComplete(Inner(), Field(tags)), 1);
    EXPECT_EQ(IsCreatorFieldIndexComplete(inner, Field(tags)), 1);
    for (size_t i = 0; i < std::size(cases); ++i) {
        HObject* record = Record(byNumber[static_cast<int>(i) + 1]);
        const HValue value = *InterfaceOf<HRecord>(record)->GetValue(tags);
        // A value without a string counts as empty text, which the case with nothing stored needs.
        EXPECT_STREQ(value.GetString() ? value.GetString() : "", cases[i].formatted) << cases[i].stored;
        EXPECT_EQ(index->Exists(value, record->GetID()), 1) << cases[i].stored;
        EXPECT_EQ(IsRecordInCreatorFieldIndex(Field(tags), record), 1) << cases[i].stored;
    }
}

}  // namespace
