// Several stores written in one request: attached to the process's
// transaction store they commit together in the final phase or not at all.
// Each scenario runs in a child process, as a request does, because the
// final-phase flag is never cleared.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>

#include "SQLiteTestSupport.h"
#include "objects/store/SQLiteCalls.h"
#include "objects/store/SQLiteTransactionStore.h"
#include "objects/store/StoreOpenError.h"

namespace {

// Each scenario fills stores in the parent, changes them in a child and then reads the files back
// in the parent, so what is judged is what outlived the child. In the child the transaction store
// must exist before a store is attached to it. Changes then pass through two stages: Commit
// outside the final phase writes a store's rows into the shared transaction, and Commit after
// SetFinalPhase commits that transaction for all attached stores. CreateFilledStore(path, 1)
// yields the values {-1, 2}, the state that a rolled back or refused change has to leave behind.
class SQLiteTransactionStoreTest : public SQLiteStoreTest {
protected:
    // In the child: a transaction store of the child's own.
    void SetUpChild() { SetUpTransactionStore(TransactionFolder().c_str(), nullptr); }

    // Opens the named store for writing, attached to the transaction store.
    std::unique_ptr<HSQLiteDatabase> OpenAttached(const std::string& name, HDatabaseException* error = nullptr)
    {
        // A failed open destroys the store with its error text and gives null. Scenarios that
        // inspect a refused store therefore declare an HSQLiteDatabase of their own.
        auto store = std::make_unique<HSQLiteDatabase>();
        if (!store->Open(StorePath(name).c_str(), 3, error, 1, GetTransactionStore()))
            return nullptr;
        return store;
    }

    // Python reads the file itself, so objects still cached in this process cannot hide a change
    // that never reached the disk.
    std::vector<int> Values(const std::string& name) { return ReadStoreInPython(StorePath(name)).values; }
};

// When the final commit is called on a, b's new value 30 and new object 31 exist only in memory.
// Both must arrive in b's file through a's commit alone, turning {-1, 2} into {-1, 30, 31}.
TEST_F(SQLiteTransactionStoreTest, FirstFinalPhaseCommitCommitsEveryAttachedStore)
{
    CreateFilledStore(StorePath("a"), 1);
    CreateFilledStore(StorePath("b"), 1);
    const int child = RunInChild([&] {
        SetUpChild();
        auto a = OpenAttached("a");
        auto b = OpenAttached("b");
        ASSERT_TRUE(a && b);
        EXPECT_EQ(a->GetParent(), GetTransactionStore());
        // The file is named by process id, so getpid() has to run in the child; the parent's id
        // would name another file.
        const std::string transactionFile = TransactionFolder() + "/" + std::to_string(getpid());
        EXPECT_TRUE(std::filesystem::exists(transactionFile));
        SetValue(*a, 2, 20);
        // Outside the final phase this only writes the 20 into the shared transaction; nothing is
        // committed yet.
        ASSERT_TRUE(a->Commit(1));
        SetValue(*b, 2, 30);
        AddObject(*b, 31);
        SetFinalPhase();
        ASSERT_TRUE(a->Commit(1)) << a->GetErrorText();
        // Both files are committed and unlocked by that one commit.
        EXPECT_EQ(Values("a"), (std::vector<int>{-1, 20}));
        EXPECT_EQ(Values("b"), (std::vector<int>{-1, 30, 31}));
        // Nothing of b is left to write, and its commit must still report success because its data
        // is in the file.
        EXPECT_TRUE(b->Commit(1)) << b->GetErrorText();
        EXPECT_TRUE(a->Close(nullptr)) << a->GetErrorText();
        EXPECT_TRUE(b->Close(nullptr)) << b->GetErrorText();
        // Both stores are closed by now, so the discard has no transaction to roll back and only
        // has to remove the file.
        DiscardTemporaryDatabase();
        EXPECT_FALSE(std::filesystem::exists(transactionFile));
    });
    EXPECT_EQ(child, 0);
}

TEST_F(SQLiteTransactionStoreTest, FailureOfOneStoreRollsBackAllAndNoneReportsSuccess)
{
    for (const char* name : {"a", "b", "c"})
        CreateFilledStore(StorePath(name), 1);
    // The raw bytes are kept because comparing values alone would miss a file that was changed and
    // then changed back.
    const std::string before = ScratchDirectory::Read(StorePath("b"));
    const int child = RunInChild([&] {
        SetUpChild();
        auto a = OpenAttached("a");
        auto b = OpenAttached("b");
        auto c = OpenAttached("c");
        ASSERT_TRUE(a && b && c);
        SetValue(*a, 2, 20);
        ASSERT_TRUE(a->Commit(1));
        SetValue(*b, 2, 30);
        // The failure has to come from c, the last store attached, so that the rows of a and b are
        // already in the transaction when it happens.
        auto* failing = dynamic_cast<FailingObject*>(c->CreateObject(FailingObject::kClassName));
        ASSERT_NE(failing, nullptr);
        failing->Attach();
        failing->SetProperty("Fail", 1);
        SetFinalPhase();
        // b's rows are written into the shared transaction before c fails.
        EXPECT_FALSE(a->Commit(1));
        // The failed commit closes the store it was called on as well, so a cannot be used further
        // without noticing.
        EXPECT_FALSE(a->IsOpen());
        EXPECT_FALSE(b->Commit(1)) << "b's written rows went with the rollback";
        // The text blames another database, which tells b's caller that b's own data was not the
        // cause.
        EXPECT_STREQ(b->GetErrorText(),
                     "Database commit: Rolled back with another database of the same transaction (0)");
        EXPECT_FALSE(c->Commit(1));
    });
    EXPECT_EQ(child, 0);
    EXPECT_EQ(ScratchDirectory::Read(StorePath("b")), before);
    for (const char* name : {"a", "b", "c"})
        EXPECT_EQ(Values(name), (std::vector<int>{-1, 2})) << name;
}

TEST_F(SQLiteTransactionStoreTest, FullDiskInOneStoreRollsBackAll)
{
    CreateFilledStore(StorePath("a"), 1);
    CreateFilledStore(StorePath("b"), 1);
    const int child = RunInChild([&] {
        SetUpChild();
        auto a = OpenAttached("a");
        auto b = OpenAttached("b");
        ASSERT_TRUE(a && b);
        // The attached database is addressed by its path as schema name, so the page limit holds
        // for b and leaves a alone. SQLite does not lower the limit below the current size, so the
        // file merely cannot grow.
        const std::string limit = "PRAGMA `" + StorePath("b") + "`.max_page_count = 2";
        ASSERT_EQ(ExecSQL(b->GetConnection(), limit.c_str()), 0);
        SetValue(*a, 2, 20);
        // Three objects with 20000 characters each bring 60000 characters into a file that may not
        // grow.
        const std::string large(20000, 'x');
        for (int i = 0; i < 3; ++i)
            LoadTarget(*b, AddObject(*b, i))->SetProperty("Large", large.c_str());
        SetFinalPhase();
        // The commit is called on a but fails because of b, so the SQLite code is found on b: 13
        // is SQLITE_FULL.
        EXPECT_FALSE(a->Commit(1));
        EXPECT_EQ(b->GetErrorCode(), 13) << b->GetErrorText();
    });
    EXPECT_EQ(child, 0);
    EXPECT_EQ(Values("a"), (std::vector<int>{-1, 2}));
    EXPECT_EQ(Values("b"), (std::vector<int>{-1, 2}));
}

// SQLite attaches ten databases to a connection by default, so s0 to s9 fit and s10 is the one
// refused.
TEST_F(SQLiteTransactionStoreTest, ElevenStoresCannotBeAttachedAndTheTenKeepTheirTransaction)
{
    for (int i = 0; i < 11; ++i)
        CreateFilledStore(StorePath("s" + std::to_string(i)), 1);
    // The ten are written, the eleventh refused, then the request dies
    // before its commit: the refusal must not have committed on the way.
    const int dying = RunInChild([&] {
        SetUpChild();
        std::vector<std::unique_ptr<HSQLiteDatabase>> stores;
        for (int i = 0; i < 10; ++i) {
            stores.push_back(OpenAttached("s" + std::to_string(i)));
            ASSERT_TRUE(stores.back()) << i;
        }
        // Values 100 to 109 are written but not committed. If the refused attach ended the
        // transaction by a commit, they would show up in the files.
        for (int i = 0; i < 10; ++i) {
            SetValue(*stores[i], 2, 100 + i);
            ASSERT_TRUE(stores[i]->Commit(1));
        }
        // Declared directly, since the error text is read from the store after its open has
        // failed.
        HSQLiteDatabase eleventh;
        HDatabaseException error(0);
        EXPECT_FALSE(eleventh.Open(StorePath("s10").c_str(), 3, &error, 1, GetTransactionStore()));
        EXPECT_STREQ(eleventh.GetErrorText(), "Database open: Failed to exec ATTACH, too many databases attached (1)");
        EXPECT_EQ(GetStoreOpenError(error), 401);
        // _exit runs no destructors and flushes no streams: the stores stay unclosed, as in a
        // dying request, and messages of failed expectations would be lost without this flush.
        fflush(nullptr);
        // Leaving here bypasses the normal end of the child, so the exit status has to carry the
        // test result itself.
        _exit(::testing::Test::HasFailure() ? 1 : 0);
    });
    EXPECT_EQ(dying, 0);
    // Every Commit above returned true, yet each file still holds 2, because written rows go with
    // the process.
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(Values("s" + std::to_string(i)), (std::vector<int>{-1, 2})) << i;

    // The same request committing after the refusal commits all ten.
    const int committing = RunInChild([&] {
        SetUpChild();
        std::vector<std::unique_ptr<HSQLiteDatabase>> stores;
        // Unlike in the first child the changes stay in memory here, so the refusal is also tried
        // before any row is written.
        for (int i = 0; i < 10; ++i) {
            stores.push_back(OpenAttached("s" + std::to_string(i)));
            ASSERT_TRUE(stores.back()) << i;
            SetValue(*stores.back(), 2, 100 + i);
        }
        HSQLiteDatabase eleventh;
        EXPECT_FALSE(eleventh.Open(StorePath("s10").c_str(), 3, nullptr, 1, GetTransactionStore()));
        SetFinalPhase();
        // One commit on the first store has to carry the changes of the other nine as well.
        ASSERT_TRUE(stores.front()->Commit(1)) << stores.front()->GetErrorText();
        for (auto& store : stores)
            EXPECT_TRUE(store->Close(nullptr)) << store->GetErrorText();
    });
    EXPECT_EQ(committing, 0);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(Values("s" + std::to_string(i)), (std::vector<int>{-1, 100 + i})) << i;
    EXPECT_EQ(Values("s10"), (std::vector<int>{-1, 2}));
}

TEST_F(SQLiteTransactionStoreTest, FailedAttachLeavesTheOthersInTheirTransaction)
{
    // Two filled objects allow one change before the failed attach and one after it: {-1, 2, 3}
    // becomes {-1, 20, 30}.
    CreateFilledStore(StorePath("a"), 2);
    // 8192 bytes of x have no SQLite header, so the file exists but is not a database.
    scratch.Write("broken.odbx", std::string(8192, 'x'));
    const int child = RunInChild([&] {
        SetUpChild();
        auto a = OpenAttached("a");
        ASSERT_TRUE(a);
        SetValue(*a, 2, 20);
        HSQLiteDatabase broken;
        HDatabaseException error(0);
        EXPECT_FALSE(broken.Open(StorePath("broken").c_str(), 3, &error, 1, GetTransactionStore()));
        EXPECT_EQ(error.GetCause(), HFileException::genericException);
        EXPECT_FALSE(broken.IsOpen());
        // Still locked against other processes, still writable.
        EXPECT_FALSE(OpensInAnotherProcess(StorePath("a"), 1));
        // A change made after the failure shows that a kept working, not merely that its earlier
        // change survived.
        SetValue(*a, 3, 30);
        SetFinalPhase();
        ASSERT_TRUE(a->Commit(1)) << a->GetErrorText();
        EXPECT_TRUE(a->Close(nullptr)) << a->GetErrorText();
    });
    EXPECT_EQ(child, 0);
    EXPECT_EQ(Values("a"), (std::vector<int>{-1, 20, 30}));
}

// Attaching ends the shared transaction; rows written into it before the
// final phase must not be committed by that, so the attach is refused and
// the request can still fail without a trace in any store.
TEST_F(SQLiteTransactionStoreTest, LateAttachAfterWrittenRowsIsRefusedAndCommitsNothing)
{
    CreateFilledStore(StorePath("a"), 1);
    CreateFilledStore(StorePath("b"), 1);
    const int child = RunInChild([&] {
        SetUpChild();
        auto a = OpenAttached("a");
        ASSERT_TRUE(a);
        SetValue(*a, 2, 20);
        // This commit makes the difference: with the 20 only in memory the attach below would be
        // allowed, with the row written it is refused.
        ASSERT_TRUE(a->Commit(1));
        HSQLiteDatabase b;
        HDatabaseException error(0);
        EXPECT_FALSE(b.Open(StorePath("b").c_str(), 3, &error, 1, GetTransactionStore()));
        EXPECT_EQ(GetStoreOpenError(error), 401);
        EXPECT_NE(std::string(b.GetErrorText()).find("uncommitted"), std::string::npos) << b.GetErrorText();
        // The lock on a shows that its transaction is still open after the refusal.
        EXPECT_FALSE(OpensInAnotherProcess(StorePath("a"), 1));
        // The request fails: its stores are dropped without a commit.
        a->Reopen();
        EXPECT_TRUE(a->Close(nullptr)) << a->GetErrorText();
    });
    EXPECT_EQ(child, 0);
    EXPECT_EQ(Values("a"), (std::vector<int>{-1, 2}));
    EXPECT_EQ(Values("b"), (std::vector<int>{-1, 2}));
}

// Attaching ends the shared transaction and every savepoint in it, so an
// open savepoint refuses the attach; the savepoint stays usable: its
// rollback undoes what was written since, its release keeps it.
TEST_F(SQLiteTransactionStoreTest, AttachIsRefusedWhileASavepointIsOpen)
{
    for (bool rollBack : {true, false}) {
        SCOPED_TRACE(rollBack ? "rolled back" : "released");
        for (const char* name : {"a", "b"}) {
            // The first round leaves its files behind, and the second needs fresh ones holding
            // {-1, 2}.
            std::filesystem::remove(StorePath(name));
            CreateFilledStore(StorePath(name), 1);
        }
        const int child = RunInChild([&] {
            SetUpChild();
            auto a = OpenAttached("a");
            ASSERT_TRUE(a);
            a->SetSavepoint("import");
            // The change is made after the savepoint, so it belongs to what a rollback undoes.
            SetValue(*a, 2, 20);
            HSQLiteDatabase b;
            HDatabaseException error(0);
            EXPECT_FALSE(b.Open(StorePath("b").c_str(), 3, &error, 1, GetTransactionStore()));
            EXPECT_NE(GetStoreOpenError(error), 0);
            EXPECT_NE(std::string(b.GetErrorText()).find("savepoint \"import\""), std::string::npos)
                << b.GetErrorText();
            EXPECT_FALSE(b.IsOpen());
            // The refused open must not leave a lock on b.
            EXPECT_TRUE(OpensInAnotherProcess(StorePath("b"), 3));
            AddObject(*a, 21);
            // Value 20 and object 21 become rows inside the savepoint, so the rollback has
            // something in the database to undo.
            a->WriteChanges();
            if (rollBack)
                EXPECT_TRUE(a->RollBackToSavepoint("import")) << a->GetErrorText();
            else
                EXPECT_TRUE(a->ReleaseSavepoint("import")) << a->GetErrorText();
            SetFinalPhase();
            // After the rollback this commit must not write the 20 again from memory; the file has
            // to stay at {-1, 2}.
            ASSERT_TRUE(a->Commit(1)) << a->GetErrorText();
            EXPECT_TRUE(a->Close(nullptr)) << a->GetErrorText();
        });
        EXPECT_EQ(child, 0);
        EXPECT_EQ(Values("a"), rollBack ? (std::vector<int>{-1, 2}) : (std::vector<int>{-1, 20, 21}));
        EXPECT_EQ(Values("b"), (std::vector<int>{-1, 2}));
    }
}

// Only a savepoint on the shared connection stands in the way: one of a
// store with its own connection, or one already released, does not.
TEST_F(SQLiteTransactionStoreTest, AttachAfterTheSavepointEndsOrBesideAStandaloneSavepoint)
{
    for (const char* name : {"a", "b", "c"})
        CreateFilledStore(StorePath(name), 1);
    const int child = RunInChild([&] {
        SetUpChild();
        HSQLiteDatabase alone;
        // The null parent gives this store its own connection, so its savepoint stays open
        // throughout the attach of b.
        ASSERT_TRUE(alone.Open(StorePath("c").c_str(), 3, nullptr, 1, nullptr)) << alone.GetErrorText();
        alone.SetSavepoint("own");
        auto a = OpenAttached("a");
        ASSERT_TRUE(a);
        a->SetSavepoint("outer");
        a->SetSavepoint("inner");
        // Releasing the outer one releases the inner one with it.
        ASSERT_TRUE(a->ReleaseSavepoint("outer")) << a->GetErrorText();
        auto b = OpenAttached("b");
        EXPECT_TRUE(b) << "attach after the savepoints were released";
        // The name inner ended together with outer, so a second release has to report failure.
        EXPECT_FALSE(a->ReleaseSavepoint("inner"));
        EXPECT_TRUE(alone.ReleaseSavepoint("own")) << alone.GetErrorText();
        EXPECT_TRUE(alone.Close(nullptr));
        a->Reopen();
        EXPECT_TRUE(a->Close(nullptr));
    });
    EXPECT_EQ(child, 0);
}

// Changes still in memory are not touched by an attach: they reach the
// files together in the final phase, and a store may still be attached then.
TEST_F(SQLiteTransactionStoreTest, AttachWithChangesInMemoryOrInTheFinalPhase)
{
    for (const char* name : {"a", "b", "c"})
        CreateFilledStore(StorePath(name), 1);
    const int child = RunInChild([&] {
        SetUpChild();
        auto a = OpenAttached("a");
        ASSERT_TRUE(a);
        SetValue(*a, 2, 20);
        // a holds an unwritten 20 at this point. No row is in the shared transaction yet, so
        // attaching b loses and commits nothing.
        auto b = OpenAttached("b");
        ASSERT_TRUE(b);
        SetValue(*b, 2, 30);
        SetFinalPhase();
        ASSERT_TRUE(a->Commit(1)) << a->GetErrorText();
        // The previous commit has already ended the transaction for a and b; c joins afterwards
        // and needs a commit of its own.
        auto c = OpenAttached("c");
        ASSERT_TRUE(c);
        SetValue(*c, 2, 40);
        ASSERT_TRUE(c->Commit(1)) << c->GetErrorText();
        for (auto* store : {a.get(), b.get(), c.get()})
            EXPECT_TRUE(store->Close(nullptr)) << store->GetErrorText();
    });
    EXPECT_EQ(child, 0);
    EXPECT_EQ(Values("a"), (std::vector<int>{-1, 20}));
    EXPECT_EQ(Values("b"), (std::vector<int>{-1, 30}));
    EXPECT_EQ(Values("c"), (std::vector<int>{-1, 40}));
}

// The final phase is never set here. Closing a store is what brings its written rows into the
// file.
TEST_F(SQLiteTransactionStoreTest, StoreClosedEarlyCommitsTheSharedTransactionAndLeaves)
{
    CreateFilledStore(StorePath("a"), 1);
    CreateFilledStore(StorePath("b"), 1);
    const int child = RunInChild([&] {
        SetUpChild();
        auto a = OpenAttached("a");
        auto b = OpenAttached("b");
        ASSERT_TRUE(a && b);
        SetValue(*a, 2, 20);
        ASSERT_TRUE(a->Commit(1));
        // Close commits the shared transaction, so the 20 is readable at once although b is still
        // attached.
        EXPECT_TRUE(a->Close(nullptr)) << a->GetErrorText();
        EXPECT_EQ(Values("a"), (std::vector<int>{-1, 20}));
        // The other store is back in an exclusive transaction.
        SetValue(*b, 2, 30);
        ASSERT_TRUE(b->Commit(1));
        EXPECT_FALSE(OpensInAnotherProcess(StorePath("b"), 1));
        // The same holds for the last store: its written 30 is committed by this close.
        EXPECT_TRUE(b->Close(nullptr)) << b->GetErrorText();
    });
    EXPECT_EQ(child, 0);
    EXPECT_EQ(Values("b"), (std::vector<int>{-1, 30}));
}

TEST_F(SQLiteTransactionStoreTest, TentativeFlushOfAnAttachedStoreIsRolledBackWithoutCommit)
{
    for (bool commitAfter : {false, true}) {
        SCOPED_TRACE(commitAfter ? "committed afterwards" : "not committed afterwards");
        std::filesystem::remove(StorePath("a"));
        CreateFilledStore(StorePath("a"), 1);
        const int child = RunInChild([&] {
            SetUpChild();
            auto a = OpenAttached("a");
            ASSERT_TRUE(a);
            SetValue(*a, 2, 20);
            a->FlushTentatively();
            // The object in memory keeps its 20, although the flushed row is not meant to last.
            EXPECT_EQ(ValueOf(LoadTarget(*a, 2)), 20);
            if (commitAfter) {
                // Outside the final phase Commit writes the row and the Close below commits it.
                // Without this call the close leaves the file at 2.
                ASSERT_TRUE(a->Commit(1)) << a->GetErrorText();
            }
            EXPECT_TRUE(a->Close(nullptr)) << a->GetErrorText();
        });
        EXPECT_EQ(child, 0);
        EXPECT_EQ(Values("a"), (std::vector<int>{-1, commitAfter ? 20 : 2}));
    }
}

TEST_F(SQLiteTransactionStoreTest, DiscardingWithStoresStillAttachedRollsThemBack)
{
    CreateFilledStore(StorePath("a"), 1);
    const int child = RunInChild([&] {
        SetUpChild();
        auto a = OpenAttached("a");
        ASSERT_TRUE(a);
        SetValue(*a, 2, 20);
        ASSERT_TRUE(a->Commit(1));
        // The written 20 is uncommitted and is rolled back. The discard also closes a and detaches
        // it from its parent.
        DiscardTemporaryDatabase();
        EXPECT_FALSE(a->IsOpen());
        EXPECT_EQ(a->GetParent(), nullptr);
        EXPECT_FALSE(a->Close(nullptr));
        // The store object outlives its transaction store, so its destructor has to cope with
        // having no parent.
        a.reset();
        EXPECT_EQ(GetTransactionStore(), nullptr);
        EXPECT_TRUE(std::filesystem::is_empty(TransactionFolder()));
    });
    EXPECT_EQ(child, 0);
    EXPECT_EQ(Values("a"), (std::vector<int>{-1, 2}));
}

TEST_F(SQLiteTransactionStoreTest, IdOfAnUnwrittenRemovedObjectIsKeptByAnAttachedStore)
{
    CreateFilledStore(StorePath("a`b"), 1);
    const int child = RunInChild([&] {
        SetUpChild();
        auto a = OpenAttached("a`b");
        ASSERT_TRUE(a);
        // The new object gets id 3 after the filled 1 and 2 and is deleted before any row is
        // written.
        ASSERT_TRUE(a->DeleteID(AddObject(*a, 3)));
        SetFinalPhase();
        ASSERT_TRUE(a->Commit(1)) << a->GetErrorText();
        EXPECT_TRUE(a->Close(nullptr)) << a->GetErrorText();
        DiscardTemporaryDatabase();
    });
    EXPECT_EQ(child, 0);
    const StoreReading reading = ReadStoreInPython(StorePath("a`b"));
    EXPECT_EQ(reading.ids, (std::vector<uint32_t>{1, 2}));
    // The sequence stands at 3 although no row has that id, so the number counts as used.
    EXPECT_EQ(reading.sequence, 3);
}

TEST_F(SQLiteTransactionStoreTest, PathsWithBackticksAreQuoted)
{
    // The path serves as a database name quoted in backticks, where a backtick inside must be
    // doubled. A single and a double one test both cases.
    CreateFilledStore(StorePath("a`b``c"), 2);
    const int child = RunInChild([&] {
        SetUpChild();
        auto store = OpenAttached("a`b``c");
        ASSERT_TRUE(store);
        // Loading, listing and writing are each tried, since any statement that names the database
        // needs the quoting.
        EXPECT_EQ(ValueOf(LoadTarget(*store, 3)), 3);
        HDWordArray ids;
        ASSERT_TRUE(store->ListIDs(ids, 0, 10));
        EXPECT_EQ(ids.GetSize(), 3);
        SetValue(*store, 2, 20);
        SetFinalPhase();
        ASSERT_TRUE(store->Commit(1)) << store->GetErrorText();
        EXPECT_TRUE(store->Close(nullptr)) << store->GetErrorText();
    });
    EXPECT_EQ(child, 0);
    EXPECT_EQ(Values("a`b``c"), (std::vector<int>{-1, 20, 3}));
}

TEST_F(SQLiteTransactionStoreTest, SetUpMakesTheFoldersOrFailsWithCause1)
{
    const int child = RunInChild([&] {
        // Neither x nor x/y exists yet, so the parent folders have to be made too.
        const std::string deep = scratch / "x/y/transaction";
        SetUpTransactionStore(deep.c_str(), (scratch / "t/tmp").c_str());
        EXPECT_TRUE(std::filesystem::is_directory(deep));
        EXPECT_TRUE(std::filesystem::is_directory(scratch / "t/tmp"));
        // A regular file stands where a folder is needed, so the folder below it cannot be
        // created.
        scratch.Write("file", "");
        try {
            SetUpTransactionStore((scratch / "file/transaction").c_str(), nullptr);
            ADD_FAILURE() << "no exception";
        } catch (const HFileException& e) {
            EXPECT_EQ(e.GetCause(), HFileException::genericException);
        }
    });
    EXPECT_EQ(child, 0);
}

}  // namespace
