// Index rebuilds in committed batches on a real database store file: the
// batch protocol, a rebuild killed (SIGKILL) after a committed batch (the
// file passes Python's sqlite3 integrity check, the completeness tests tell
// what is missing, a resumed or repeated rebuild completes it), SIGTERM
// ignored once a batch is committed, and the sort settings of fields.
#include "QVObject/db/index/DBIndexRebuild.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>

#include "ChildProcesses.h"
#include "db/DBIndexUpkeepTestSupport.h"
#include "QVObject/db/fields/HDBFieldDefs.h"
#include "db/StoreIntegrity.h"
#include "ThrownCode.h"

namespace {

bool IgnoresSigterm()
{
    // With no new action given, sigaction only reports the current one, so asking does not change
    // how the process reacts.
    struct sigaction current {};
    sigaction(SIGTERM, nullptr, &current);
    return current.sa_handler == SIG_IGN;
}

using DBIndexRebuildTest = DBIndexUpkeepTest;

TEST_F(DBIndexRebuildTest, EachBatchOfAUnitIsOneStepAndTheLastIsNotCommitted)
{
    struct Case {
        int32_t unit;
        int records;
        // What each step answers, as the ordinal of the record the next
        // batch starts at (0: done).
        std::vector<int> resumes;
    };
    // Each step but the last ends in a commit, so the list is one longer than the number of
    // commits.
    const Case cases[] = {
        {1, 3, {2, 3, 0}},  // 3 steps, 2 commits
        {2, 3, {3, 0}},
        {3, 3, {0}},        // the walk ends within the batch
        {1000, 0, {0}},     // an empty database: one step
        {0, 3, {0}},        // a unit of 0 processes none
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("unit " + std::to_string(c.unit) + ", " + std::to_string(c.records) + " records");
        std::vector<int32_t> numbers;
        for (int i = 0; i < c.records; ++i) {
            const uint32_t id = Insert(owner, TextValue(std::to_string(i).c_str()), HValue());
            // A batch answers with a record number, not an ordinal. The numbers are read from the
            // records because each case inserts into the database that earlier cases have used.
            numbers.push_back(Record(id)->GetProperty("RNumber")->GetInt());
        }
        std::vector<int32_t> expected;
        for (int ordinal : c.resumes)
            expected.push_back(ordinal == 0 ? 0 : numbers.at(ordinal - 1));
        SetUnit(c.unit);
        // Ignoring the signal outlasts a rebuild, so it is reset here; otherwise a case with a
        // single step would see what an earlier one left.
        signal(SIGTERM, SIG_DFL);
        // Inserting has already filled the field's index and the creator's. Both are cleared so
        // that the count below comes from the batches alone.
        InterfaceOf<HMap>(Field(title)->GetObject("Index"))->RemoveAll();
        RemoveCreatorSubIndex(did, title);
        std::vector<int32_t> answered;
        // The first step starts at 1 and each later one at the number just answered. The closing 0
        // is recorded too before it ends the loop.
        for (int32_t resume = 1; resume != 0;)
            answered.push_back(resume = RebuildIndexBatch(did, HDBIndexKind::kField, title, resume));
        EXPECT_EQ(answered, expected);
        // More than one step means that at least one batch was committed. A rebuild done in one
        // step leaves the signal as it was.
        EXPECT_EQ(IgnoresSigterm(), c.resumes.size() > 1);
        EXPECT_EQ(Field(title)->GetObject("Index")->GetProperty("Count")->GetInt(), c.unit > 0 ? c.records : 0);
        while (!model.empty())
            Delete(model.begin()->first);
    }
}

TEST_F(DBIndexRebuildTest, ARebuildOfAnEmptyDatabaseStillMarksTheIndexValid)
{
    // The mark is taken away first, so finding it below shows that the rebuild sets it even with
    // no record to visit.
    Field(amount)->RemoveProperty("ValidIndex");
    Field(amount)->GetObject("Index")->SetProperty("Unused", 1);
    RebuildFieldIndex(did, amount);
    EXPECT_EQ(Field(amount)->GetProperty("ValidIndex")->GetInt(), 1);
    EXPECT_EQ(Field(amount)->GetObject("Index")->GetProperty("Count")->GetInt(), 0);
    RebuildCreateTimeIndex(did);
    RebuildWhatsNewIndex(did);
    EXPECT_EQ(Inner()->GetObject("WhatsNew")->GetProperty("Count")->GetInt(), 0);
    // An id that names no field, or no composite index, is answered with an exception and code
    // 501.
    EXPECT_EQ(ThrownCode<HServerException>([&] { RebuildFieldIndex(did, 99999); }), 501);
    EXPECT_EQ(ThrownCode<HServerException>([&] { RebuildCompositeIndex(did, 99999); }), 501);
}

TEST_F(DBIndexRebuildTest, ARebuildMakesTheCreationTimeIndexWhenItIsMissing)
{
    Insert(owner, TextValue("a"), HValue());
    Insert(second, TextValue("b"), HValue());
    Inner()->RemoveObject("CreateTimeIndex");
    // The creators' own index goes as well, so the rebuild has to make both kinds again before
    // ExpectIndexes compares them with the model.
    RemoveCreatorCreateTimeIndex(did);
    RebuildCreateTimeIndex(did);
    EXPECT_TRUE(HasCreateTimeIndex(Inner()));
    ExpectIndexes();
}

// The sort settings of a field, each row on a fresh field state.
TEST_F(DBIndexRebuildTest, SortSettingsKeepOrRebuildTheFieldsIndex)
{
    struct Case {
        const char* name;
        const char* type;        // the field's type now
        const char* oldType;     // before the change
        int sort;                // "Sort" before, 0 for none
        bool wanted;
        bool rebuilt;            // the entry taken out is back
        int sortAfter;           // 0: removed
    };
    const Case cases[] = {
        {"type changed, indexed", "Text", "String", 1, true, true, 1},
        {"sort switched on", "String", "String", 0, true, true, 1},
        {"sort already on", "String", "String", 1, true, false, 1},
        {"a Calc field every time", "Calc", "Calc", 1, true, true, 1},
        {"sort switched off keeps the index", "String", "String", 1, false, false, 0},
    };
    for (int i = 0; i < 3; ++i)
        Insert(owner, TextValue(std::to_string(i).c_str()), HValue());
    const uint32_t first = model.begin()->first;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HDBField* field = Field(title);
        // The new type is already on the field when the update runs; the old one reaches it as an
        // argument, and the difference is what the first row tests.
        field->SetProperty("Type", c.type);
        field->SetProperty("ValidIndex", 1);
        if (c.sort)
            field->SetProperty("Sort", c.sort);
        else
            field->RemoveProperty("Sort");
        // One entry is taken out so that a rebuild leaves a trace: the index is complete again if
        // one ran and stays one short if not.
        field->RemoveIndexEntry(Record(first));
        UpdateIndexOnFieldChange(did, title, c.wanted, HDBFieldDefs::GetTypeFromName(c.oldType));
        field = Field(title);
        EXPECT_EQ(IsFieldIndexComplete(Inner(), field), c.rebuilt ? 1 : 0);
        EXPECT_EQ(field->GetProperty("Sort")->GetInt(), c.sortAfter);
        // Switching the sort off removes the setting but not the index, so this holds for the last
        // row too.
        EXPECT_EQ(IsIndexedField(field), true);
        // Rows that do not rebuild leave the entry missing; it is put back so that the next row
        // starts complete.
        RebuildFieldIndex(did, title);
    }
}

TEST_F(DBIndexRebuildTest, SortsOfSeveralFieldsFollowTheFirstsFlagAndTheirOwn)
{
    Insert(owner, TextValue("a"), HValue().SetReal(1));
    Field(amount)->SetProperty("Sort", 1);
    // The flag stands for the first field, title, which stays unsorted. Amount keeps the sort it
    // had, and memo, having none, gets none.
    SetSortOfFields(did, {title, amount, memo}, false);
    EXPECT_TRUE(Field(title)->GetProperty("Sort")->IsEmpty());
    EXPECT_EQ(Field(amount)->GetProperty("Sort")->GetInt(), 1);
    EXPECT_TRUE(Field(memo)->GetProperty("Sort")->IsEmpty());
    SetSortOfFields(did, {memo}, true);
    EXPECT_EQ(Field(memo)->GetProperty("Sort")->GetInt(), 1);
    EXPECT_EQ(Field(memo)->GetObject("Index")->GetProperty("Count")->GetInt(), 1);
    Field(memo)->SetProperty("Sort", 0);
    // Memo holds a Sort of 0 and title has no Sort at all. The refresh sets the first to 1 and
    // leaves the second without one, so 0 and missing are not the same here.
    RefreshSortOfFields(did, {memo, title});
    EXPECT_EQ(Field(memo)->GetProperty("Sort")->GetInt(), 1);
    EXPECT_TRUE(Field(title)->GetProperty("Sort")->IsEmpty());
}

// A child rebuilds with batches of 10 and is killed after its second commit.
class DBIndexRebuildKill : public DBIndexRebuildTest, public ::testing::WithParamInterface<bool> {};

TEST_P(DBIndexRebuildKill, AKilledRebuildLeavesASoundFileThatARebuildCompletes)
{
    const bool resume = GetParam();
    // Titles run from "100" down to "56" while record numbers rise, so index order and batch order
    // differ.
    for (int i = 0; i < 45; ++i)
        Insert(i % 2 ? owner : second, TextValue(std::to_string(100 - i).c_str()), HValue());
    const std::string path = Store()->GetFileName().GetText();
    // The store is closed before the child starts, because an open SQLite connection must not be
    // carried into a forked process.
    ASSERT_TRUE(Store()->Commit(1) && Store()->Close(nullptr)) << Store()->GetErrorText();
    int report[2];
    ASSERT_EQ(pipe(report), 0);
    // The hook's lambda captures nothing, so it reaches the pipe and the counter through statics.
    // The child counts in its own copy, so the parent's stays 0 for the second parameter.
    static int s_report = -1;
    static int s_batches = 0;
    s_report = report[1];
    const pid_t child = StartChildProcess([&] {
        close(report[0]);
        signal(SIGTERM, SIG_DFL);
        stores[did] = std::make_unique<HSQLiteDatabase>();
        if (!stores[did]->Open(path.c_str(), 3, nullptr, 10, nullptr))
            return 5;
        // Asked once per batch: the third asking comes after two commits.
        GetDBShellHooks().makeIndexUnit = [] {
            if (++s_batches == 3) {
                const char state = IgnoresSigterm() ? 'I' : 'T';
                (void)!write(s_report, &state, 1);
                // Holds the child after two commits, with the third batch begun, until the parent
                // kills it.
                pause();
            }
            return 10;
        };
        try {
            RebuildFieldIndex(did, title);
        } catch (const HToolsException& e) {
            std::fprintf(stderr, "rebuild failed: %d\n", e.GetCode());
        } catch (...) {
            std::fprintf(stderr, "rebuild failed\n");
        }
        // Reached only if the rebuild ends or throws before the kill; the parent would then see 6
        // instead of the signal.
        return 6;
    });
    // The parent gives up its own write end, so a child that dies early makes the read return 0
    // instead of blocking for good.
    close(report[1]);
    char state = 0;
    ASSERT_EQ(read(report[0], &state, 1), 1);
    close(report[0]);
    EXPECT_EQ(state, 'I') << "SIGTERM is ignored after a committed batch";
    kill(child, SIGKILL);
    EXPECT_EQ(WaitForChildProcess(child), -SIGKILL);
    // Checked on the file as the kill left it, before this process opens it again.
    EXPECT_EQ(IntegrityInPython(path), "ok");

    stores[did] = std::make_unique<HSQLiteDatabase>();
    ASSERT_TRUE(Store()->Open(path.c_str(), 3, nullptr, 10, nullptr)) << Store()->GetErrorText();
    // Two batches are in, the one in progress is lost.
    HObject* index = Field(title)->GetObject("Index");
    // Two batches of 10.
    EXPECT_EQ(index->GetProperty("Count")->GetInt(), 20);
    EXPECT_EQ(IsFieldIndexComplete(Inner(), Field(title)), 0);
    EXPECT_EQ(AreFieldIndexesComplete(inner), 0);
    EXPECT_EQ(IsCreatorFieldIndexComplete(inner, Field(title)), 0);
    SetUnit(10);
    if (resume) {
        // The 45 records are numbered from 1 and 20 are done, so the steps start at 21, 31 and 41,
        // and the last answers 0.
        for (int32_t next = 21; next != 0;)
            next = RebuildIndexBatch(did, HDBIndexKind::kField, title, next);
    } else {
        // A repeated rebuild starts from the first record although 20 entries are already there,
        // and must not leave them doubled.
        RebuildFieldIndex(did, title);
    }
    EXPECT_EQ(AreFieldIndexesComplete(Inner()), 1);
    EXPECT_EQ(IsCreatorFieldIndexComplete(inner, Field(title)), 1);
    ExpectIndexes();
}

// False repeats the whole rebuild, true resumes it at record 21.
INSTANTIATE_TEST_SUITE_P(ResumedOrRepeated, DBIndexRebuildKill, ::testing::Bool());

} // namespace
