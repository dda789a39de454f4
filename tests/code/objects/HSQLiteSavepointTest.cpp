// Savepoints of a writing SQLite store: a rollback undoes the rows written
// since the savepoint and what the objects held in memory, keeps what came
// before it and gives the ids again; a release keeps everything. The file
// is read back with Python's sqlite3 module after the commit.
#include <gtest/gtest.h>

#include "SQLiteTestSupport.h"

namespace {

using HSQLiteSavepointTest = SQLiteStoreTest;

// The changes after the savepoint are split by WriteChanges: objects 3 and 5 are already rows when
// the rollback comes, objects 4 and 6 are changed in memory alone. The rollback has to undo both
// kinds and keep the 20 set before the savepoint.
TEST_F(HSQLiteSavepointTest, RollbackUndoesWrittenAndUnwrittenChangesSinceTheSavepoint)
{
    CreateFilledStore(StorePath(), 3);
    HSQLiteDatabase store;
    ASSERT_TRUE(store.Open(StorePath().c_str(), 3, nullptr, 0, nullptr)) << store.GetErrorText();
    SetValue(store, 2, 20);
    store.SetSavepoint("row");
    EXPECT_FALSE(store.HasChanges()) << "the savepoint holds what came before it";
    SetValue(store, 3, 30);
    EXPECT_EQ(AddObject(store, 50), 5u);
    store.WriteChanges();
    SetValue(store, 4, 40);
    EXPECT_EQ(AddObject(store, 60), 6u);
    HPersist* rootBefore = store.GetRoot();
    ASSERT_NE(rootBefore, nullptr);

    ASSERT_TRUE(store.RollBackToSavepoint("row")) << store.GetErrorText();
    ASSERT_NE(store.GetRoot(), nullptr);
    EXPECT_FALSE(store.HasChanges());
    // Ids 5 and 6 were given after the savepoint and are free again, so the object added below
    // gets 5.
    EXPECT_EQ(store.GetLastID(), 4u);
    EXPECT_EQ(ValueOf(LoadTarget(store, 2)), 20);
    EXPECT_EQ(ValueOf(LoadTarget(store, 3)), 3);
    EXPECT_EQ(ValueOf(LoadTarget(store, 4)), 4);
    EXPECT_EQ(LoadTarget(store, 5), nullptr);
    EXPECT_EQ(LoadTarget(store, 6), nullptr);
    EXPECT_EQ(AddObject(store, 70), 5u);
    ASSERT_TRUE(store.Commit(0)) << store.GetErrorText();
    ASSERT_TRUE(store.Close(nullptr)) << store.GetErrorText();

    const StoreReading reading = ReadStoreInPython(StorePath());
    ASSERT_TRUE(reading.ok);
    EXPECT_EQ(reading.integrity, "ok");
    EXPECT_EQ(reading.ids, (std::vector<uint32_t>{1, 2, 3, 4, 5}));
    // The 20 from before the savepoint and the 70 from after the rollback are committed; 30, 40,
    // 50 and 60 leave no trace.
    EXPECT_EQ(reading.values, (std::vector<int>{-1, 20, 3, 4, 70}));
    EXPECT_EQ(reading.sequence, 5);
}

// The same savepoint name is used three times, which works only if both a release and a rollback
// end with the name free for use again.
TEST_F(HSQLiteSavepointTest, ReleaseKeepsTheChangesAndSavepointsFollowOneAnother)
{
    CreateFilledStore(StorePath(), 2);
    HSQLiteDatabase store;
    ASSERT_TRUE(store.Open(StorePath().c_str(), 3, nullptr, 0, nullptr)) << store.GetErrorText();
    for (int round = 0; round < 3; ++round) {
        store.SetSavepoint("row");
        AddObject(store, 100 + round);
        SetValue(store, 2, 200 + round);
        // Round 0 keeps object 4 with 100. Round 1 adds object 5 with 101 and loses it, along with
        // the 201 in object 2. Round 2 gets id 5 again for 102 and leaves 202 in object 2.
        if (round == 1)
            ASSERT_TRUE(store.RollBackToSavepoint("row"));
        else
            ASSERT_TRUE(store.ReleaseSavepoint("row"));
    }
    ASSERT_TRUE(store.Commit(0)) << store.GetErrorText();
    ASSERT_TRUE(store.Close(nullptr)) << store.GetErrorText();
    const StoreReading reading = ReadStoreInPython(StorePath());
    EXPECT_EQ(reading.ids, (std::vector<uint32_t>{1, 2, 3, 4, 5}));
    EXPECT_EQ(reading.values, (std::vector<int>{-1, 202, 3, 100, 102}));
}

TEST_F(HSQLiteSavepointTest, UnknownSavepointFails)
{
    CreateFilledStore(StorePath(), 1);
    HSQLiteDatabase store;
    ASSERT_TRUE(store.Open(StorePath().c_str(), 3, nullptr, 0, nullptr)) << store.GetErrorText();
    // No savepoint was set, so both calls must return false.
    EXPECT_FALSE(store.ReleaseSavepoint("none"));
    EXPECT_FALSE(store.RollBackToSavepoint("none"));
    // The test looks for one word, so the rest of the message may change.
    EXPECT_NE(std::string(store.GetErrorText()).find("savepoint"), std::string::npos) << store.GetErrorText();
    // The store stays usable.
    ASSERT_NE(store.GetRoot(), nullptr);
    EXPECT_EQ(ValueOf(LoadTarget(store, 2)), 2);
}

}  // namespace
