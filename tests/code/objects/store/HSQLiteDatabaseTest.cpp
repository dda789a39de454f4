// The SQLite store in one process: the file it creates (read back with the
// sqlite3 tool and Python's sqlite3 module), loading, listing and deleting
// objects, what a commit before and in the final phase does, and failures.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <filesystem>
#include <functional>

#include "FileSizeLimit.h"
#include "SQLiteTestSupport.h"
#include "objects/store/SQLiteCalls.h"
#include "objects/store/SQLiteTransactionStore.h"

namespace {

using HSQLiteDatabaseTest = SQLiteStoreTest;

// A created store must hold one row, the root with id 1, and a sequence of 1, so that the first
// object added gets id 2. The same facts are asked of the store itself and then of two independent
// readers of the closed file.
TEST_F(HSQLiteDatabaseTest, NewStoreHoldsOnlyTheRootAndOpensInTheSqliteTool)
{
    HSQLiteDatabase store;
    ASSERT_TRUE(store.Create(StorePath().c_str(), 3, nullptr)) << store.GetErrorText();
    EXPECT_EQ(store.GetOpenMode(), 3);
    ASSERT_NE(store.GetRoot(), nullptr);
    EXPECT_EQ(store.GetRoot()->GetID(), 1u);
    EXPECT_STREQ(store.GetRoot()->ClassName(), "Object");
    EXPECT_EQ(store.GetLastID(), 1u);
    ASSERT_TRUE(store.Close(nullptr)) << store.GetErrorText();

    // The command-line tool is a reader we did not write.
    EXPECT_EQ(RunSqlite3(StorePath(),
                         "PRAGMA integrity_check; SELECT name, type, pk FROM pragma_table_info('tx_main');"
                         " SELECT oid FROM tx_main; SELECT seq FROM sqlite_sequence WHERE name='tx_main';"),
              "ok\noid|INTEGER|1\nobject_data|BLOB|0\n1\n1\n");
    // Python's sqlite3 module reads the same file again, this time decoding the record, which
    // gives the class name that the SQL above doesn't show.
    const StoreReading reading = ReadStoreInPython(StorePath());
    ASSERT_TRUE(reading.ok);
    EXPECT_EQ(reading.integrity, "ok");
    EXPECT_EQ(reading.ids, std::vector<uint32_t>{1});
    EXPECT_EQ(reading.classes, std::vector<std::string>{"Object"});
    EXPECT_EQ(reading.sequence, 1);
}

// Covers the full way of a record: written by one store, decoded by Python, then loaded by a
// second store that starts with nothing in memory.
TEST_F(HSQLiteDatabaseTest, ObjectsWrittenAreReadBackByOtherReadersAndAfterReopening)
{
    // A store filled with 50 objects has 51 rows, because the root takes id 1. The objects get ids
    // 2 to 51, and each one's value equals its id, so a record read under a wrong id shows up as a
    // wrong value.
    CreateFilledStore(StorePath(), 50);
    const StoreReading reading = ReadStoreInPython(StorePath());
    ASSERT_TRUE(reading.ok);
    EXPECT_EQ(reading.integrity, "ok");
    ASSERT_EQ(reading.ids.size(), 51u);
    EXPECT_EQ(reading.sequence, 51);
    // Starts at 1 to skip the root, which has no value of its own and reads as -1.
    for (size_t i = 1; i < reading.ids.size(); ++i)
        EXPECT_EQ(reading.values[i], static_cast<int>(reading.ids[i]));

    HSQLiteDatabase store;
    ASSERT_TRUE(store.Open(StorePath().c_str(), 1, nullptr, 0, nullptr)) << store.GetErrorText();
    EXPECT_EQ(store.GetLastID(), 51u);
    int loadedNow = 0;
    int found = 0;
    // The two out parameters answer different questions: whether this call built the object, and
    // whether the id exists at all. The first load of 37 sets both to 1; the repeat further down
    // returns the same pointer and sets loadedNow to 0.
    HTarget* object = dynamic_cast<HTarget*>(store.LoadObject(37, &loadedNow, &found));
    EXPECT_EQ(ValueOf(object), 37);
    EXPECT_EQ(loadedNow, 1);
    EXPECT_EQ(found, 1);
    EXPECT_EQ(object->GetRefCount(), 1);
    EXPECT_EQ(store.LoadObject(37, &loadedNow, &found), object) << "one live object per id";
    EXPECT_EQ(loadedNow, 0);
    // 52 is one past the last id, so this is a plain miss: null and found 0. A row that exists but
    // can't be decoded also gives null, but with found 1.
    EXPECT_EQ(store.LoadObject(52, &loadedNow, &found), nullptr);
    EXPECT_EQ(found, 0);
}

// Create has two separate grounds for refusal, an existing file and a mode other than 3 here, and
// neither may touch the disk. The three failures run on one store object to show that its error
// text collects them, one line each in call order.
TEST_F(HSQLiteDatabaseTest, CreateRefusesWhatItMustNotOverwrite)
{
    CreateFilledStore(StorePath(), 3);
    const std::string before = ScratchDirectory::Read(StorePath());
    HSQLiteDatabase store;
    EXPECT_FALSE(store.Create(StorePath().c_str(), 3, nullptr));
    EXPECT_FALSE(store.Create((scratch / "other.odbx").c_str(), 1, nullptr));
    EXPECT_FALSE(store.Create((scratch / "other.odbx").c_str(), 0, nullptr));
    // In each entry the last parenthesis is the result code, 0 because SQLite reported nothing. In
    // "(1) (0)" the first number is therefore the rejected mode.
    EXPECT_STREQ(store.GetErrorText(), "Database create: Database already exists (0)\n"
                                       "Database create: Invalid access mode (1) (0)\n"
                                       "Database create: Invalid access mode (0) (0)");
    EXPECT_FALSE(std::filesystem::exists(scratch / "other.odbx"));
    // Compares the whole file byte by byte, so even a harmless rewrite of the header by the
    // refused Create would be noticed.
    EXPECT_EQ(ScratchDirectory::Read(StorePath()), before);
}

// Two failures at different depths: a missing directory, where no file can be made at all, and a
// write that breaks off after creation has started, where something has to be removed again.
TEST_F(HSQLiteDatabaseTest, FailedCreateLeavesNoFileBehind)
{
    HSQLiteDatabase store;
    HDatabaseException error(0);
    EXPECT_FALSE(store.Create((scratch / "missing/store.odbx").c_str(), 3, &error));
    EXPECT_EQ(error.GetCause(), HFileException::genericException);
    EXPECT_FALSE(store.IsOpen());

    // A file size limit makes the writes of the creation itself fail.
    const int child = RunWithFileSizeLimit(1024, [&] {
        HSQLiteDatabase limited;
        const bool created = limited.Create(StorePath().c_str(), 3, nullptr);
        // rfind with position 0 can match only at the very start, so this asks whether the text
        // begins with the prefix. The rest of the message is left open, since it depends on which
        // write hits the limit first.
        const bool recorded = std::string(limited.GetErrorText()).rfind("Database create: ", 0) == 0;
        // Folds the three conditions into one exit value: 0 when the creation failed, left the
        // store closed and recorded its error, 1 otherwise.
        return !created && !limited.IsOpen() && recorded ? 0 : 1;
    });
    EXPECT_EQ(child, 0);
    EXPECT_FALSE(std::filesystem::exists(StorePath()));
    // The journal has to go too. SQLite could take a leftover one for the journal of a crashed
    // writer and roll it back into a later database of the same name.
    EXPECT_FALSE(std::filesystem::exists(StorePath() + "-journal"));
}

// Each row of the table gives a file, a mode and the exact error text, spelling and line breaks
// included, so a change of wording in the store must be made here as well.
TEST_F(HSQLiteDatabaseTest, OpenFailuresAreRecordedWithTheirResultCodes)
{
    scratch.Write("garbage.odbx", std::string(4096, 'x'));
    scratch.Write("empty.odbx", "");
    struct Case {
        std::string file;
        int mode;
        const char* text;
        int cause;
    };
    // The same garbage fails at different steps: mode 3 first sets the journal mode, while mode 1
    // gets as far as preparing its statements. Code 26 is SQLITE_NOTADB. An empty file is a valid
    // database without tables to SQLite, so it fails later and differently, with code 1 and a
    // missing tx_main.
    const Case cases[] = {
        {"missing.odbx", 3, "Database open: Database file is not found (0)", 0},
        {"garbage.odbx", 3,
         "Database open: Failed to do pragma journal_mode=PERSIST, after ATTACH (26)\n"
         "Internal: file is not a database",
         1},
        {"garbage.odbx", 1, "Database open: Failed to parepare statements (26)\nInternal: file is not a database", 1},
        {"empty.odbx", 1, "Database open: Failed to parepare statements (1)\nInternal: no such table: tx_main", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file + " mode " + std::to_string(c.mode));
        // A new store for each case, because error texts accumulate and an earlier failure would
        // otherwise stand in front of the expected one.
        HSQLiteDatabase store;
        HDatabaseException error(0);
        EXPECT_FALSE(store.Open((scratch / c.file).c_str(), c.mode, &error, 0, nullptr));
        EXPECT_STREQ(store.GetErrorText(), c.text);
        EXPECT_EQ(error.GetCause(), c.cause);
        EXPECT_FALSE(store.IsOpen());
        // A failed open must also forget the path, so that the store looks as if it had never been
        // opened.
        EXPECT_EQ(store.GetFileName().GetLength(), 0);
    }
}

// The SQL of every statement the store holds prepared on its connection.
std::vector<std::string> PreparedStatements(const HSQLiteDatabase& store)
{
    std::vector<std::string> texts;
    // Passing null yields the connection's first statement and passing a statement yields the
    // next, so the loop sees what is prepared at this moment, whoever prepared it.
    for (sqlite3_stmt* statement = sqlite3_next_stmt(store.GetConnection(), nullptr); statement;
         statement = sqlite3_next_stmt(store.GetConnection(), statement)) {
        // A reader's row handle (incremental blob reading) has no SQL text.
        if (const char* text = sqlite3_sql(statement))
            texts.emplace_back(text);
    }
    // Sorted so that the result doesn't depend on the order in which SQLite walks its statements.
    std::sort(texts.begin(), texts.end());
    return texts;
}

// Counts by the first word, in upper case and without leading blanks, so the store's writing
// statements must begin exactly this way to be seen here.
size_t CountWriting(const std::vector<std::string>& texts)
{
    return std::count_if(texts.begin(), texts.end(), [](const std::string& text) {
        return text.rfind("INSERT", 0) == 0 || text.rfind("UPDATE", 0) == 0 || text.rfind("DELETE", 0) == 0;
    });
}

// Writing statements are prepared on first use and then kept. The test counts what is prepared
// after reading only, after one kind of write, and after two rounds of all three kinds.
TEST_F(HSQLiteDatabaseTest, ReadingPreparesNoWritingStatementAndEachWriterIsPreparedOnce)
{
    CreateFilledStore(StorePath(), 3);
    for (const int mode : {1, 3}) {
        SCOPED_TRACE("mode " + std::to_string(mode));
        HSQLiteDatabase store;
        ASSERT_TRUE(store.Open(StorePath().c_str(), mode, nullptr, 0, nullptr)) << store.GetErrorText();
        EXPECT_EQ(ValueOf(LoadTarget(store, 2)), 2);
        EXPECT_TRUE(store.Contains(3));
        HDWordArray ids;
        EXPECT_TRUE(store.ListIDs(ids, 0, 10));
        // Loading, Contains and ListIDs have all run by now, so a statement prepared only on first
        // reading would be included. The number is 4 in both modes: a writer that has only read
        // holds nothing extra.
        EXPECT_EQ(PreparedStatements(store).size(), 4u);
        EXPECT_EQ(CountWriting(PreparedStatements(store)), 0u);
        ASSERT_TRUE(store.Close(nullptr)) << store.GetErrorText();
    }

    HSQLiteDatabase store;
    ASSERT_TRUE(store.Open(StorePath().c_str(), 3, nullptr, 0, nullptr)) << store.GetErrorText();
    SetValue(store, 2, 20);
    ASSERT_TRUE(store.Commit(0)) << store.GetErrorText();
    // Only a stored object was changed, so the UPDATE is prepared and the INSERT and DELETE still
    // aren't.
    EXPECT_EQ(CountWriting(PreparedStatements(store)), 1u);
    // Each round needs all three kinds. Round 0 adds id 5 with value 30, sets object 2 to 21 and
    // deletes 3; round 1 adds id 6 with 31, sets 22 and deletes 4. A statement prepared anew in
    // round 1 without reuse would raise the count above 3.
    for (int round = 0; round < 2; ++round) {
        AddObject(store, 30 + round);
        SetValue(store, 2, 21 + round);
        EXPECT_TRUE(store.DeleteID(3 + round));
        ASSERT_TRUE(store.Commit(0)) << store.GetErrorText();
        EXPECT_EQ(CountWriting(PreparedStatements(store)), 3u);
    }
    // The 4 reading statements plus one each for INSERT, UPDATE and DELETE.
    EXPECT_EQ(PreparedStatements(store).size(), 7u);
    ASSERT_TRUE(store.Commit(1)) << store.GetErrorText();
    ASSERT_TRUE(store.Close(nullptr)) << store.GetErrorText();
    const StoreReading reading = ReadStoreInPython(StorePath());
    EXPECT_EQ(reading.ids, (std::vector<uint32_t>{1, 2, 5, 6}));
    EXPECT_EQ(reading.values, (std::vector<int>{-1, 22, 30, 31}));
}

// A trigger naming a table that does not exist makes its statement fail to
// prepare (SQLite compiles triggers into the statement), so each case breaks
// exactly one writing statement of an otherwise sound store.
TEST_F(HSQLiteDatabaseTest, AWritingStatementThatCannotBePreparedFailsTheWriteAsAnOpenWouldFail)
{
    struct Case {
        const char* event;
        std::function<void(HSQLiteDatabase&)> change;
    };
    // Each change needs just the one statement its trigger breaks: a new object is inserted, a
    // changed stored one updated, a deleted one removed.
    const Case cases[] = {
        {"INSERT", [](HSQLiteDatabase& store) { AddObject(store, 7); }},
        {"UPDATE", [](HSQLiteDatabase& store) { SetValue(store, 2, 7); }},
        {"DELETE", [](HSQLiteDatabase& store) { store.DeleteID(2); }},
    };
    const std::string expected =
        "Database write: Failed to prepare statement for writing (1)\nInternal: no such table: main.missing";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.event);
        const std::string path = StorePath(c.event);
        CreateFilledStore(path, 1);
        // SQLite accepts a trigger whose body names an unknown table; the name is looked up only
        // when a statement that fires the trigger is compiled.
        EXPECT_EQ(RunSqlite3(path, std::string("CREATE TRIGGER broken BEFORE ") + c.event +
                                       " ON tx_main BEGIN DELETE FROM missing; END;"),
                  "");
        HSQLiteDatabase store;
        HDatabaseException openError(0);
        ASSERT_TRUE(store.Open(path.c_str(), 3, &openError, 0, nullptr)) << store.GetErrorText();
        // Shows that opening for writing and loading still work, so the broken statement is met at
        // the first write and not before.
        EXPECT_EQ(ValueOf(LoadTarget(store, 2)), 2);
        c.change(store);
        // The class and cause an open gives when its statements fail.
        int cause = -1;
        try {
            store.WriteChanges();
        } catch (const HDatabaseException& e) {
            cause = e.GetCause();
        }
        EXPECT_EQ(cause, 1);
        EXPECT_EQ(store.GetErrorText(), expected);
        EXPECT_EQ(store.GetErrorCode(), SQLITE_ERROR);
        // The commit fails the same way, closes the store and writes nothing.
        EXPECT_FALSE(store.Commit(1));
        EXPECT_FALSE(store.IsOpen());
        // The store's text now holds the failure of WriteChanges followed by that of Commit. Only
        // the beginning is compared, because the commit may add further lines of its own.
        EXPECT_EQ(std::string(store.GetErrorText()).rfind(expected + "\n" + expected, 0), 0u)
            << store.GetErrorText();
        const StoreReading reading = ReadStoreInPython(path);
        EXPECT_EQ(reading.ids, (std::vector<uint32_t>{1, 2}));
        EXPECT_EQ(reading.values, (std::vector<int>{-1, 2}));
    }
}

// New objects are written many to a statement; changes of stored objects
// between them cut the runs short. Every mix must reach the file whole.
TEST_F(HSQLiteDatabaseTest, RunsOfNewObjectsAroundChangedOnesAreAllWritten)
{
    // The lengths lie around a run of 32 objects: one below, exactly full, one above, several full
    // runs with a rest (70 is 32 + 32 + 6), and an empty one that puts two changes directly next
    // to each other.
    const std::vector<std::vector<int>> runs = {{31}, {32}, {33}, {31, 1}, {32, 32, 5}, {1, 64}, {70, 0, 40}};
    for (const std::vector<int>& lengths : runs) {
        // The index comes from the address of the element, which works only because lengths is a
        // reference into runs. With a copy in the loop the subtraction would be meaningless.
        const std::string path = StorePath("runs" + std::to_string(&lengths - runs.data()));
        CreateFilledStore(path, 3);
        HSQLiteDatabase store;
        ASSERT_TRUE(store.Open(path.c_str(), 3, nullptr, 0, nullptr)) << store.GetErrorText();
        // Position i holds the value of id i + 1, beginning with -1 for the root. The next id to
        // be given is therefore always size + 1: the first new object has value 1004 and id 5.
        std::vector<int> expected = {-1, 2, 3, 4};
        int changed = 0;
        for (const int length : lengths) {
            for (int i = 0; i < length; ++i) {
                const int value = 1000 + static_cast<int>(expected.size());
                ASSERT_EQ(AddObject(store, value), expected.size() + 1);
                expected.push_back(value);
            }
            // A stored object changed between two runs of new ones.
            const uint32_t id = 2 + changed++ % 3;
            // The stored ids 2, 3 and 4 are changed in turn. The id was computed before the
            // counter rose and the value after, so the first change gives object 2 the value 501
            // and the second gives object 3 the value 502.
            SetValue(store, id, 500 + changed);
            expected[id - 1] = 500 + changed;
        }
        ASSERT_TRUE(store.Commit(1)) << store.GetErrorText();
        ASSERT_TRUE(store.Close(nullptr)) << store.GetErrorText();
        const StoreReading reading = ReadStoreInPython(path);
        ASSERT_TRUE(reading.ok);
        EXPECT_EQ(reading.integrity, "ok");
        // Comparing the complete list finds a lost, doubled or misplaced row at the edge of a run,
        // not just a wrong total.
        EXPECT_EQ(reading.values, expected) << "runs of " << ::testing::PrintToString(lengths);
        EXPECT_EQ(reading.sequence, static_cast<int>(expected.size()));
    }
}

// A row refused in the middle of a run of new objects: the objects written
// before the run are written, every object of the run and after it stays
// queued, and the failed commit leaves the file as it was.
TEST_F(HSQLiteDatabaseTest, ARefusedRowLeavesItsWholeRunQueued)
{
    CreateFilledStore(StorePath(), 1);
    // RAISE(ABORT) undoes everything the current statement has done but leaves the transaction
    // open. A statement inserting many rows thus loses the ones before the refused row as well,
    // while earlier statements keep theirs.
    EXPECT_EQ(RunSqlite3(StorePath(), "CREATE TRIGGER refuse BEFORE INSERT ON tx_main WHEN NEW.oid = 50"
                                      " BEGIN SELECT RAISE(ABORT, 'refused'); END;"),
              "");
    HSQLiteDatabase store;
    ASSERT_TRUE(store.Open(StorePath().c_str(), 3, nullptr, 0, nullptr)) << store.GetErrorText();
    std::vector<uint32_t> ids;
    for (int i = 0; i < 100; ++i)
        ids.push_back(AddObject(store, i));
    ASSERT_EQ(ids.front(), 3u);
    EXPECT_THROW(store.WriteChanges(), HDatabaseException);
    // Ids 3-34 went as one run; 35-66 holds the refused 50.
    for (const uint32_t id : ids) {
        // The objects are still in memory, so this returns the live ones and their modified flags
        // show which the store considers written: 3 to 34 no longer modified, 35 to 102 still
        // waiting.
        auto* object = dynamic_cast<HPersist*>(store.LoadObject(id, nullptr, nullptr));
        ASSERT_NE(object, nullptr) << id;
        EXPECT_EQ(object->IsModified(), id >= 35) << id;
    }
    EXPECT_NE(std::string(store.GetErrorText()).find("refused"), std::string::npos) << store.GetErrorText();
    EXPECT_FALSE(store.Commit(1));
    const StoreReading reading = ReadStoreInPython(StorePath());
    // Even the first run, which had been written successfully, is missing from the file, because
    // it was part of the transaction that the failed commit gave up.
    EXPECT_EQ(reading.ids, (std::vector<uint32_t>{1, 2}));
}

// A failed open must leave the store object usable for a later one, and opening it a second time
// must be refused without disturbing the connection and objects it has.
TEST_F(HSQLiteDatabaseTest, OpeningAnOpenStoreKeepsItOpenAndTheFirstCodeStays)
{
    CreateFilledStore(StorePath(), 1);
    HSQLiteDatabase store;
    EXPECT_FALSE(store.Open((scratch / "missing.odbx").c_str(), 3, nullptr, 0, nullptr));
    ASSERT_TRUE(store.Open(StorePath().c_str(), 3, nullptr, 0, nullptr));
    EXPECT_FALSE(store.Open(StorePath().c_str(), 3, nullptr, 0, nullptr));
    EXPECT_TRUE(store.IsOpen());
    // Loading after the refused second open proves that the connection still works, which IsOpen
    // alone would not.
    EXPECT_EQ(ValueOf(LoadTarget(store, 2)), 2);
    EXPECT_STREQ(store.GetErrorText(),
                 "Database open: Database file is not found (0)\nDatabase open: Database is already open (0)");
    EXPECT_EQ(store.GetErrorCode(), 0);
}

// ListIDs has to combine two sources, the rows of the table and the objects that exist only in
// memory, into one ascending list.
TEST_F(HSQLiteDatabaseTest, ListIDsMergesRowsWithObjectsNotWrittenYet)
{
    CreateFilledStore(StorePath(), 8);
    // Of the ids 1 to 9 this leaves 1, 2, 5 and 9, so the list has gaps to step over. The two
    // objects added below get 10 and 11 and have no rows yet.
    DeleteObjects(StorePath(), {3, 4, 6, 7, 8});
    HSQLiteDatabase store;
    ASSERT_TRUE(store.Open(StorePath().c_str(), 3, nullptr, 0, nullptr));
    EXPECT_EQ(AddObject(store, 10), 10u);
    EXPECT_EQ(AddObject(store, 11), 11u);
    struct Case {
        uint64_t first;
        int32_t count;
        std::vector<uint32_t> ids;
    };
    // The first id is inclusive and needn't exist: from 3 with count 2 gives 5 and 9. The count
    // limits the merged list, so 3 from 0 stops at 5, and starting at 10 takes nothing from the
    // table. A start past the end or a count of 0 gives an empty list, yet the call still
    // succeeds.
    const Case cases[] = {
        {0, 3, {1, 2, 5}},  {0, 10, {1, 2, 5, 9, 10, 11}},
        {3, 2, {5, 9}},     {6, 10, {9, 10, 11}},
        {10, 10, {10, 11}}, {12, 10, {}},
        {0, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("from " + std::to_string(c.first) + " count " + std::to_string(c.count));
        HDWordArray out;
        ASSERT_TRUE(store.ListIDs(out, c.first, c.count));
        std::vector<uint32_t> ids;
        for (int32_t i = 0; i < out.GetSize(); ++i)
            ids.push_back(out.GetAt(i));
        EXPECT_EQ(ids, c.ids);
    }
}

// A deletion takes effect in the store at once, although the row itself is removed only with the
// commit. Until then Contains, LoadObject and a second DeleteID must all treat the id as gone.
TEST_F(HSQLiteDatabaseTest, DeletingAnIdTwiceFailsAndTheRowGoesAtTheCommit)
{
    CreateFilledStore(StorePath(), 3);
    HSQLiteDatabase store;
    ASSERT_TRUE(store.Open(StorePath().c_str(), 3, nullptr, 0, nullptr));
    EXPECT_TRUE(store.Contains(3));
    EXPECT_TRUE(store.DeleteID(3));
    EXPECT_FALSE(store.Contains(3));
    EXPECT_FALSE(store.DeleteID(3));
    EXPECT_EQ(store.LoadObject(3, nullptr, nullptr), nullptr);
    // Deleting an uncached id queues its row all the same.
    EXPECT_TRUE(store.DeleteID(4));
    // Object 4 was never loaded, so nothing in memory stands for it; the answer must come from the
    // queued deletion, since its row is still in the table.
    EXPECT_FALSE(store.Contains(4));
    EXPECT_TRUE(store.Contains(2));
    ASSERT_TRUE(store.Commit(1));
    ASSERT_TRUE(store.Close(nullptr));
    EXPECT_EQ(ReadStoreInPython(StorePath()).ids, (std::vector<uint32_t>{1, 2}));
}

// Object 3 is queued for writing when it is deleted. It must leave that queue, while the change to
// object 2, made in the same way, must still be written.
TEST_F(HSQLiteDatabaseTest, DeletingAChangedObjectByIdDoesNotWriteIt)
{
    CreateFilledStore(StorePath(), 3);
    HSQLiteDatabase store;
    ASSERT_TRUE(store.Open(StorePath().c_str(), 3, nullptr, 0, nullptr));
    SetValue(store, 3, 300);
    SetValue(store, 2, 200);
    ASSERT_TRUE(store.DeleteID(3));
    // Two objects were changed and one of them deleted, so only object 2 remains.
    EXPECT_EQ(store.GetModifiedList().GetCount(), 1);
    ASSERT_TRUE(store.Commit(1));
    ASSERT_TRUE(store.Close(nullptr));
    const StoreReading reading = ReadStoreInPython(StorePath());
    EXPECT_EQ(reading.ids, (std::vector<uint32_t>{1, 2, 4}));
    EXPECT_EQ(reading.values, (std::vector<int>{-1, 200, 4}));
}

TEST_F(HSQLiteDatabaseTest, DamagedRowsAreNotLoaded)
{
    CreateFilledStore(StorePath(), 4);
    // Changed behind the store's back with the sqlite3 tool.
    RunSqlite3(StorePath(),
               "UPDATE tx_main SET object_data = object_data || x'00' WHERE oid=2;"
               " UPDATE tx_main SET object_data = (SELECT object_data FROM tx_main WHERE oid=4) WHERE oid=3;"
               " UPDATE tx_main SET object_data = x'0400' WHERE oid=5;");
    HSQLiteDatabase store;
    ASSERT_TRUE(store.Open(StorePath().c_str(), 1, nullptr, 0, nullptr));
    // Three kinds of damage: row 2 has a byte too many at its end, row 3 holds the intact record
    // of object 4, and row 5 is cut down to two bytes. The reader must therefore check the end of
    // a record and whose it is, not just that it can be decoded.
    for (uint32_t id : {2u, 3u, 5u}) {
        int found = 0;
        EXPECT_EQ(store.LoadObject(id, nullptr, &found), nullptr) << "row " << id;
        // Found stays 1 so that the caller can tell a damaged row from an id that doesn't exist.
        EXPECT_EQ(found, 1) << "row " << id;
    }
    // Row 4 loads, although the same bytes were refused in row 3: it is the wrong id that counts
    // there, not the content.
    EXPECT_EQ(ValueOf(LoadTarget(store, 4)), 4);
}

TEST_F(HSQLiteDatabaseTest, ReadOnlyStoreNeverWrites)
{
    CreateFilledStore(StorePath(), 2);
    const std::string before = ScratchDirectory::Read(StorePath());
    HSQLiteDatabase store;
    ASSERT_TRUE(store.Open(StorePath().c_str(), 1, nullptr, 0, nullptr));
    // Changing and adding objects in memory is allowed in mode 1; the refusal comes with the
    // commit.
    SetValue(store, 2, 99);
    AddObject(store, 100);
    EXPECT_FALSE(store.Commit(1));
    // The changes that could not be committed must not make Close fail; they are dropped.
    EXPECT_TRUE(store.Close(nullptr)) << store.GetErrorText();
    EXPECT_FALSE(store.Commit(1)) << "closed";
    EXPECT_EQ(ScratchDirectory::Read(StorePath()), before);
}

// Commit(1) writes into a transaction that stays open, and Close makes it permanent. What is
// changed between the two was never written and is lost.
TEST_F(HSQLiteDatabaseTest, CloseCommitsWhatTheLastCommitWroteAndNothingAfter)
{
    CreateFilledStore(StorePath(), 3);
    HSQLiteDatabase store;
    ASSERT_TRUE(store.Open(StorePath().c_str(), 3, nullptr, 0, nullptr));
    SetValue(store, 2, 20);
    const uint32_t added = AddObject(store, 5);
    ASSERT_TRUE(store.Commit(1));
    // The storage word is 0 once a row has been written for the object; a new object without a row
    // has -1.
    EXPECT_EQ(LoadTarget(store, added)->GetStorageWord(), 0);
    SetValue(store, 3, 30);
    ASSERT_TRUE(store.Close(nullptr)) << store.GetErrorText();
    const StoreReading reading = ReadStoreInPython(StorePath());
    EXPECT_EQ(reading.ids, (std::vector<uint32_t>{1, 2, 3, 4, 5}));
    // Object 2 has its committed 20 and the added object its 5, while object 3 still reads 3 and
    // not the 30 set after the commit.
    EXPECT_EQ(reading.values, (std::vector<int>{-1, 20, 3, 4, 5}));
}

TEST_F(HSQLiteDatabaseTest, ClosingWithoutCommitDropsTheChanges)
{
    CreateFilledStore(StorePath(), 1);
    HSQLiteDatabase store;
    ASSERT_TRUE(store.Open(StorePath().c_str(), 3, nullptr, 0, nullptr));
    SetValue(store, 2, 20);
    AddObject(store, 3);
    ASSERT_TRUE(store.Close(nullptr));
    EXPECT_EQ(ReadStoreInPython(StorePath()).values, (std::vector<int>{-1, 2}));
}

// Deleting the highest row leaves 3 as the largest oid, but sqlite_sequence still says 4. The last
// id must come from the sequence, or the next object would take over the id of the deleted one.
TEST_F(HSQLiteDatabaseTest, NewIdsContinueAfterTheHighestEverGiven)
{
    CreateFilledStore(StorePath(), 3);
    DeleteObjects(StorePath(), {4});
    HSQLiteDatabase store;
    ASSERT_TRUE(store.Open(StorePath().c_str(), 3, nullptr, 0, nullptr));
    EXPECT_EQ(store.GetLastID(), 4u);
    const uint32_t id = AddObject(store, 5);
    EXPECT_EQ(id, 5u);
    EXPECT_EQ(LoadTarget(store, id)->GetStorageWord(), -1);
    EXPECT_EQ(store.GetLastID(), 5u);
}

// An id once given is never given again, even when its object was removed
// before a row was ever written for it: other stores may keep the id (lists
// of messages already seen), and a new object under it would pass for the
// removed one. Each case runs on a store holding ids 1..4; the next open
// must continue after `lastGiven`.
TEST_F(HSQLiteDatabaseTest, IdsOfRemovedObjectsAreNotGivenAgainByTheNextOpen)
{
    struct Case {
        const char* name;
        std::function<void(HSQLiteDatabase&)> changes;
        uint32_t lastGiven;
    };
    // In the first two cases the last id never had a row, so no INSERT raised the sequence and the
    // commit must store it separately. In the third the row of 6 raises it past the removed 5. In
    // the fourth the row is deleted after it was written, and the sequence must not go back.
    const Case cases[] = {
        {"removed before any row was written",
         [](HSQLiteDatabase& store) { ASSERT_TRUE(store.DeleteID(AddObject(store, 5))); }, 5},
        {"removed unwritten after an earlier commit",
         [](HSQLiteDatabase& store) {
             AddObject(store, 5);
             ASSERT_TRUE(store.Commit(1));
             ASSERT_TRUE(store.DeleteID(AddObject(store, 6)));
         },
         6},
        {"removed unwritten below a written one",
         [](HSQLiteDatabase& store) {
             const uint32_t removed = AddObject(store, 5);
             AddObject(store, 6);
             ASSERT_TRUE(store.DeleteID(removed));
         },
         6},
        {"removed at the top after its row was written",
         [](HSQLiteDatabase& store) {
             const uint32_t id = AddObject(store, 5);
             ASSERT_TRUE(store.Commit(1));
             ASSERT_TRUE(store.DeleteID(id));
         },
         5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs a new file, since ids given in the case before would shift all the
        // numbers.
        std::filesystem::remove(StorePath());
        CreateFilledStore(StorePath(), 3);
        {
            // The inner block destroys this store before the file is read and opened again, so the
            // last id can only come from the file.
            HSQLiteDatabase store;
            ASSERT_TRUE(store.Open(StorePath().c_str(), 3, nullptr, 0, nullptr));
            c.changes(store);
            ASSERT_TRUE(store.Commit(1)) << store.GetErrorText();
            ASSERT_TRUE(store.Close(nullptr)) << store.GetErrorText();
        }
        EXPECT_EQ(ReadStoreInPython(StorePath()).sequence, c.lastGiven);
        HSQLiteDatabase store;
        ASSERT_TRUE(store.Open(StorePath().c_str(), 3, nullptr, 0, nullptr));
        EXPECT_EQ(store.GetLastID(), c.lastGiven);
        EXPECT_EQ(AddObject(store, 7), c.lastGiven + 1);
    }
}

// CommitAndReload drops what the store had in memory and reads it again. Id 5 had no row when it
// was removed, so it must survive the reload in some other way for the next object to get 6.
TEST_F(HSQLiteDatabaseTest, IdOfAnUnwrittenRemovedObjectIsNotGivenAgainAfterAReload)
{
    CreateFilledStore(StorePath(), 3);
    HSQLiteDatabase store;
    ASSERT_TRUE(store.Open(StorePath().c_str(), 3, nullptr, 0, nullptr));
    ASSERT_TRUE(store.DeleteID(AddObject(store, 5)));
    ASSERT_TRUE(store.CommitAndReload(1)) << store.GetErrorText();
    EXPECT_EQ(AddObject(store, 6), 6u);
}

TEST_F(HSQLiteDatabaseTest, UnloadKeepsChangedObjects)
{
    CreateFilledStore(StorePath(), 2);
    HSQLiteDatabase store;
    ASSERT_TRUE(store.Open(StorePath().c_str(), 3, nullptr, 0, nullptr));
    HTarget* object = LoadTarget(store, 2);
    object->SetProperty(kValueProperty, 22);
    // Unloading a changed object would lose the change without notice, so it is refused until the
    // commit has written it.
    EXPECT_FALSE(store.Unload(object));
    ASSERT_TRUE(store.Commit(1));
    EXPECT_TRUE(store.Unload(object));
    EXPECT_EQ(ValueOf(LoadTarget(store, 2)), 22) << "read again from the open transaction";
    HSQLiteDatabase other;
    ASSERT_TRUE(other.Create((scratch / "other.odbx").c_str(), 3, nullptr));
    // Both roots have id 1, so the store can't go by the id alone; it has to check that the object
    // is its own.
    EXPECT_FALSE(store.Unload(other.GetRoot())) << "an object of another store";
}

TEST_F(HSQLiteDatabaseTest, ReopenDropsWhatWasNotCommitted)
{
    CreateFilledStore(StorePath(), 2);
    HSQLiteDatabase store;
    ASSERT_TRUE(store.Open(StorePath().c_str(), 3, nullptr, 0, nullptr));
    SetValue(store, 2, 20);
    ASSERT_TRUE(store.Commit(1));
    // Unlike Close, Reopen gives up the open transaction, and with it the 20 that Commit(1) had
    // already written there. Object 2 is loaded as 2 again.
    store.Reopen();
    ASSERT_TRUE(store.IsOpen()) << store.GetErrorText();
    EXPECT_EQ(store.GetOpenMode(), 3);
    EXPECT_EQ(ValueOf(LoadTarget(store, 2)), 2);
    SetValue(store, 3, 30);
    ASSERT_TRUE(store.Commit(1)) << "still writable";
    ASSERT_TRUE(store.Close(nullptr));
    EXPECT_EQ(ReadStoreInPython(StorePath()).values, (std::vector<int>{-1, 2, 30}));
}

// A tentative flush writes changes into the transaction so that later reads of the same store see
// them, but only a following Commit lets Close keep them.
TEST_F(HSQLiteDatabaseTest, TentativeFlushIsSeenInTheRequestAndRolledBackWithoutCommit)
{
    for (bool commitAfter : {false, true}) {
        SCOPED_TRACE(commitAfter ? "committed afterwards" : "not committed afterwards");
        std::filesystem::remove(StorePath());
        CreateFilledStore(StorePath(), 1);
        HSQLiteDatabase store;
        ASSERT_TRUE(store.Open(StorePath().c_str(), 3, nullptr, 0, nullptr));
        SetValue(store, 2, 20);
        store.FlushTentatively();
        ASSERT_NE(store.GetRoot(), nullptr);
        EXPECT_EQ(ValueOf(LoadTarget(store, 2)), 20);
        if (commitAfter) {
            // Nothing has changed since the flush, so this commit has no object left to write. It
            // must still adopt the flushed rows, or Close would drop them.
            ASSERT_TRUE(store.Commit(1));
        }
        ASSERT_TRUE(store.Close(nullptr)) << store.GetErrorText();
        EXPECT_EQ(ReadStoreInPython(StorePath()).values, (std::vector<int>{-1, commitAfter ? 20 : 2}));
    }
}

TEST_F(HSQLiteDatabaseTest, FullDiskFailsTheCommitWithCause13AndKeepsTheFile)
{
    CreateFilledStore(StorePath(), 2);
    const std::string before = ScratchDirectory::Read(StorePath());
    HSQLiteDatabase store;
    ASSERT_TRUE(store.Open(StorePath().c_str(), 3, nullptr, 0, nullptr));
    // The store may not grow: as good as a full disk for SQLite.
    ASSERT_EQ(ExecSQL(store.GetConnection(), "PRAGMA max_page_count = 2"), 0);
    const std::string large(20000, 'x');
    // Five records of 20000 bytes need far more room than the page limit allows. SQLite doesn't
    // lower the limit below the present size of the file, so the store can still be read but not
    // grow.
    for (int i = 0; i < 5; ++i)
        LoadTarget(store, AddObject(store, i))->SetProperty("Large", large.c_str());
    try {
        store.WriteChanges();
        FAIL() << "no exception";
    } catch (const HDatabaseException& e) {
        // SQLite's code 13, SQLITE_FULL, has to arrive as the diskFull cause, so that callers can
        // tell a full disk from other database failures.
        EXPECT_EQ(e.GetCause(), HFileException::diskFull);
    }
    EXPECT_STREQ(store.GetErrorText(), "Database write: Failed to write modified objects to database (13)\n"
                                       "Internal: database or disk is full");
    EXPECT_EQ(store.GetErrorCode(), 13);
    EXPECT_FALSE(store.Commit(1));
    EXPECT_FALSE(store.IsOpen()) << "a failed commit closes the store";
    // Pages already changed before the failure must have been rolled back, to the last byte.
    EXPECT_EQ(ScratchDirectory::Read(StorePath()), before);
}

TEST_F(HSQLiteDatabaseTest, FinalPhaseCommitReleasesTheStoreAndCloseStillSucceeds)
{
    CreateFilledStore(StorePath(), 2);
    // Runs in a child process because SetFinalPhase takes no store and so acts on the process as a
    // whole; set here, it would change what Commit does in later tests.
    const int child = RunInChild([&] {
        HSQLiteDatabase store;
        ASSERT_TRUE(store.Open(StorePath().c_str(), 3, nullptr, 0, nullptr));
        SetValue(store, 2, 20);
        ASSERT_TRUE(store.Commit(1));
        // Before the final phase the row waits in the open transaction.
        EXPECT_FALSE(OpensInAnotherProcess(StorePath(), 1));
        SetFinalPhase();
        // The second commit must release not only this change but also the 20 still waiting from
        // the first one, which is why the writer below checks both values.
        SetValue(store, 3, 30);
        ASSERT_TRUE(store.Commit(1)) << store.GetErrorText();
        // Committed and unlocked while the store is still open.
        EXPECT_EQ(WaitForChildProcess(StartChildProcess([&] {
                      HSQLiteDatabase writer;
                      if (!writer.Open(StorePath().c_str(), 3, nullptr, 0, nullptr))
                          return 1;
                      // Separate exit values tell a store that was still locked (1) from one that
                      // opened with wrong contents (2).
                      return ValueOf(LoadTarget(writer, 2)) == 20 && ValueOf(LoadTarget(writer, 3)) == 30 ? 0 : 2;
                  })),
                  0);
        // The transaction has already ended with the commit, so Close has nothing to finish and
        // must not report that as an error.
        EXPECT_TRUE(store.Close(nullptr)) << store.GetErrorText();
        EXPECT_STREQ(store.GetErrorText(), "");
    });
    EXPECT_EQ(child, 0);
}

TEST_F(HSQLiteDatabaseTest, EveryStatementIsCounted)
{
    CreateFilledStore(StorePath(), 2);
    HSQLiteDatabase store;
    ASSERT_TRUE(store.Open(StorePath().c_str(), 1, nullptr, 0, nullptr));
    // The counter belongs to no single store and already includes the statements of the setup, so
    // only the difference means anything.
    const int64_t before = GetSQLiteStatementCount();
    LoadTarget(store, 2);
    LoadTarget(store, 3);
    LoadTarget(store, 2);
    EXPECT_EQ(GetSQLiteStatementCount() - before, 2) << "one step per row read, none for the cached object";
}

// What a store answers for a load: whether it found a row and the loaded
// object's "Value" (-2 when no object loaded).
struct LoadAnswer {
    int found;
    int value;
    bool operator==(const LoadAnswer&) const = default;
};

// Loads the ids in order through one store, so an id asked for twice is answered from memory the
// second time. A loaded object without a "Value" gives -1, which keeps it apart from the -2 for no
// object.
std::vector<LoadAnswer> LoadAll(HSQLiteDatabase& store, const std::vector<uint32_t>& ids)
{
    std::vector<LoadAnswer> answers;
    for (uint32_t id : ids) {
        // Starts at -1, which no load answers, so a call that leaves found unset can't pass for a
        // miss.
        int found = -1;
        auto* object = static_cast<HTarget*>(store.LoadObject(id, nullptr, &found));
        answers.push_back({found, object ? ValueOf(object) : -2});
    }
    return answers;
}

// A store opened for reading may fetch rows in another way than a writer. The writer's answers
// serve as the reference here, and both modes get the same ids in the same order.
TEST_F(HSQLiteDatabaseTest, ReaderAnswersEveryKindOfRowAsAWriterDoes)
{
    // Gives ids 1 to 15. The column is declared BLOB, so SQLite stores the text and the number
    // written below without converting them, and the store really meets values that aren't blobs.
    CreateFilledStore(StorePath(), 14);
    RunSqlite3(StorePath(),
               "UPDATE tx_main SET object_data = NULL WHERE oid=3;"
               " UPDATE tx_main SET object_data = x'' WHERE oid=4;"
               " UPDATE tx_main SET object_data = 'text' WHERE oid=5;"
               " UPDATE tx_main SET object_data = (SELECT object_data FROM tx_main WHERE oid=2) WHERE oid=6;"
               " UPDATE tx_main SET object_data = 42 WHERE oid=7;"
               " DELETE FROM tx_main WHERE oid=8;");
    // Good rows between the bad ones, and more misses than a reader tries
    // its fast path for, so that every way back is taken.
    std::vector<uint32_t> ids = {2, 3, 9, 4, 10, 5, 11, 6, 12, 7, 13, 8, 2, 99, 0};
    // Together with 8, 99 and 0 these make twelve misses. Ids 14 and 15 come last to show that
    // good rows still load after them.
    for (uint32_t id : {100u, 101u, 102u, 103u, 104u, 105u, 106u, 107u, 108u, 14u, 15u})
        ids.push_back(id);
    auto answersOf = [&](int mode) {
        HSQLiteDatabase store;
        // EXPECT and not ASSERT, because ASSERT_TRUE returns without a value and can't be used in
        // a lambda that returns one.
        EXPECT_TRUE(store.Open(StorePath().c_str(), mode, nullptr, 0, nullptr)) << store.GetErrorText();
        const std::vector<LoadAnswer> answers = LoadAll(store, ids);
        EXPECT_TRUE(store.Close(nullptr)) << store.GetErrorText();
        return answers;
    };
    const std::vector<LoadAnswer> reader = answersOf(1);
    const std::vector<LoadAnswer> writer = answersOf(3);
    ASSERT_EQ(reader.size(), ids.size());
    for (size_t i = 0; i < ids.size(); ++i) {
        // Found and value are compared separately so that a failure names the id and which half of
        // the answer differs.
        EXPECT_EQ(reader[i].found, writer[i].found) << "id " << ids[i];
        EXPECT_EQ(reader[i].value, writer[i].value) << "id " << ids[i];
    }
    // The fixed answers guard against both modes being wrong in the same way. Index 1 is id 3,
    // whose data is NULL, and index 11 is the deleted id 8.
    EXPECT_EQ(reader[0], (LoadAnswer{1, 2}));
    EXPECT_EQ(reader[1], (LoadAnswer{1, -2})) << "a row without a record is found but not loaded";
    EXPECT_EQ(reader[11], (LoadAnswer{0, -2})) << "a removed row is not found";
    EXPECT_EQ(reader.back(), (LoadAnswer{1, 15}));
}

// Loading can leave statements and row handles open in a reader. Close has to release them all, or
// SQLite would refuse to close the connection and a lock could keep the writer out.
TEST_F(HSQLiteDatabaseTest, ReaderThatLoadedClosesCleanlyAndAWriterFollows)
{
    CreateFilledStore(StorePath(), 3);
    {
        HSQLiteDatabase reader;
        ASSERT_TRUE(reader.Open(StorePath().c_str(), 1, nullptr, 0, nullptr));
        EXPECT_EQ(LoadAll(reader, {2, 3, 4}), (std::vector<LoadAnswer>{{1, 2}, {1, 3}, {1, 4}}));
        EXPECT_TRUE(reader.Close(nullptr)) << reader.GetErrorText();
        EXPECT_STREQ(reader.GetErrorText(), "");
    }
    HSQLiteDatabase writer;
    ASSERT_TRUE(writer.Open(StorePath().c_str(), 3, nullptr, 0, nullptr)) << writer.GetErrorText();
    SetValue(writer, 3, 33);
    ASSERT_TRUE(writer.Commit(1)) << writer.GetErrorText();
    ASSERT_TRUE(writer.Close(nullptr)) << writer.GetErrorText();
    const StoreReading reading = ReadStoreInPython(StorePath());
    ASSERT_TRUE(reading.ok);
    EXPECT_EQ(reading.values, (std::vector<int>{-1, 2, 33, 4}));
}

TEST_F(HSQLiteDatabaseTest, ReaderLoadsARecordLongerThanAPage)
{
    // SQLite pages have at most 65536 bytes, so this record spills onto overflow pages whatever
    // the page size, and the reader has to put it together from several pieces.
    const std::string text(300000, 'x');
    {
        HSQLiteDatabase writer;
        ASSERT_TRUE(writer.Create(StorePath().c_str(), 3, nullptr));
        auto* object = static_cast<HTarget*>(writer.CreateObject("Object"));
        object->SetProperty("Long", text.c_str());
        // The first object after the root gets id 2, the one the reader asks for below.
        object->Attach();
        ASSERT_TRUE(writer.Commit(1)) << writer.GetErrorText();
        ASSERT_TRUE(writer.Close(nullptr));
    }
    HSQLiteDatabase reader;
    ASSERT_TRUE(reader.Open(StorePath().c_str(), 1, nullptr, 0, nullptr));
    auto* object = static_cast<HTarget*>(reader.LoadObject(2, nullptr, nullptr));
    ASSERT_NE(object, nullptr);
    const HValue* value = object->GetProperty("Long");
    ASSERT_NE(value, nullptr);
    // Comparing the full text shows a piece that was lost or cut off at a page boundary.
    EXPECT_EQ(std::string(value->GetText()), text);
}

}  // namespace
