// The block-format store: creation, records in power-of-two blocks, moves on
// rewrite, ids, opening rules, damaged files, and compaction.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "OdbStoreFixture.h"
#include "ThrownCode.h"

namespace {

// Takes a block-format store through its life and checks it from two sides: through the objects it
// hands out, and through the raw bytes and block layout of its file. Objects are changed in
// memory, put on disk by a commit, and read back by id or name; the id stays the same while the
// record's position in the file changes. Many tests close the store before reading a blob or
// damaging the file, since an open writer shuts others out. Damage is done to a copy of sound
// bytes, which is then written back as the store file. The last tests cover compaction and
// copying.
std::string Text(size_t n, char c = 'x')
{
    return std::string(n, c);
}

TEST_F(OdbStoreTest, CreatedStoreHasTheTreeHeaderAt28AndTheRootInA64ByteBlock)
{
    CreateStore();
    ASSERT_TRUE(store.IsOpen());
    HPersist* root = store.GetRoot();
    ASSERT_NE(root, nullptr);
    EXPECT_STREQ(root->ClassName(), "Object");
    EXPECT_EQ(root->GetID(), 1u);
    EXPECT_EQ(store.GetLastID(), 1u);
    EXPECT_EQ(root->GetRecordSize(), 64);
    const BlockLayout layout = Layout();
    EXPECT_EQ(layout.problem, "");
    EXPECT_EQ(layout.treePosition, 28u);
    // The tree header's data starts at 28; its third word is the last id given out, here that of
    // the root.
    EXPECT_EQ(WordAt(Bytes(), 28 + 8), 1u);  // the tree's last id
    const std::string bytes = Bytes();
    // A record begins with two words: the size of its block, padding included, and its id.
    EXPECT_EQ(WordAt(bytes, root->GetStorageWord()), 64u);
    EXPECT_EQ(WordAt(bytes, root->GetStorageWord() + 4), 1u);
    EXPECT_EQ(store.GetOpenMode(), 3);
}

// A refused creation must leave the disk as it was: an existing file keeps its bytes, and a mode
// that cannot write creates nothing.
TEST_F(OdbStoreTest, CreateRefusesExistingFilesAndReadOnlyModes)
{
    dir.Write("store.odb", "keep me");
    EXPECT_FALSE(store.Create(Path().c_str(), 3, nullptr));
    EXPECT_EQ(Bytes(), "keep me");
    EXPECT_FALSE(store.Create((dir / "other.odb").c_str(), 1, nullptr));
    EXPECT_FALSE(store.Create((dir / "other.odb").c_str(), 0, nullptr));
    HDatabaseException error(0);
    EXPECT_FALSE(store.Create((dir / "missing/other.odb").c_str(), 3, &error));
    EXPECT_EQ(error.GetCause(), HFileException::genericException);
    struct stat status;
    EXPECT_NE(stat((dir / "other.odb").c_str(), &status), 0);
}

// A length on a power of two keeps that size and one byte more doubles it: 64 stays 64, 65 becomes
// 128. The largest length accepted is 0x8000000, and one byte beyond it throws instead of doubling
// again.
TEST_F(OdbStoreTest, BlockSizeIsTheSmallestPowerOfTwoFrom64)
{
    struct Case {
        int32_t length;
        int32_t size;
    } cases[] = {{1, 64}, {64, 64}, {65, 128}, {128, 128}, {129, 256}, {5000, 8192}, {0x8000000, 0x8000000}};
    for (const Case& c : cases)
        EXPECT_EQ(HOdbDatabase::RecordBlockSize(c.length), c.size) << c.length;
    EXPECT_EQ(ThrownCode<HToolsException>([] { HOdbDatabase::RecordBlockSize(0x8000001); }), 5);
}

TEST_F(OdbStoreTest, RecordsArePaddedToTheirBlockWithZeros)
{
    CreateStore();
    // Longer records first, so the stream holds old bytes past the short ones.
    BlockTestBlob* large = AddBlob(store, "Large", Text(900, 'L'));
    ASSERT_TRUE(store.Commit(0));
    // Taking off the overhead makes the whole record exactly 64 bytes, and 65 for the next one,
    // the two sides of the step from one block size to the next.
    BlockTestBlob* exact = AddBlob(store, "Exact", Text(64 - BlockTestBlob::kOverhead));
    BlockTestBlob* over = AddBlob(store, "Over", Text(65 - BlockTestBlob::kOverhead));
    ASSERT_TRUE(store.Commit(0));
    const std::string bytes = Bytes();
    EXPECT_EQ(large->GetRecordSize(), 1024);
    EXPECT_EQ(exact->GetRecordSize(), 64);
    EXPECT_EQ(over->GetRecordSize(), 128);
    EXPECT_EQ(WordAt(bytes, exact->GetStorageWord()), 64u);
    EXPECT_EQ(WordAt(bytes, over->GetStorageWord()), 128u);
    // The record fills the first 65 of its 128 bytes, so 63 are padding. They must be zeros and
    // not the L's left from the longer record.
    EXPECT_EQ(bytes.substr(over->GetStorageWord() + 65, 63), std::string(63, '\0'));
    store.Close();
    EXPECT_EQ(ReadBlob(Path(), "Exact"), Text(64 - BlockTestBlob::kOverhead));
}

// A changed record goes to a new place before its old block is given up, even if it would still
// fit there. Positions have to be read again from the object after a commit.
TEST_F(OdbStoreTest, RewritingMovesTheRecordAndFreesTheOldBlock)
{
    CreateStore();
    AddBlob(store, "First", Text(100, 'a'));
    BlockTestBlob* second = AddBlob(store, "Second", Text(100, 'b'));
    BlockTestBlob* third = AddBlob(store, "Third", Text(100, 'c'));
    ASSERT_TRUE(store.Commit(0));
    const int32_t secondAt = second->GetStorageWord();
    // The distance is one 256-byte block plus 16 bytes of block overhead. The checks further down
    // need the two to be neighbours.
    const int32_t thirdAt = third->GetStorageWord();
    // Written one after the other: 131-byte records in 256-byte blocks.
    ASSERT_EQ(thirdAt - secondAt, 256 + 16);
    third->Set(Text(90, 'C'));
    ASSERT_TRUE(store.Commit(0));
    EXPECT_NE(third->GetStorageWord(), thirdAt);
    BlockLayout layout = Layout();
    EXPECT_EQ(layout.problem, "");
    EXPECT_TRUE(layout.Containing(thirdAt)->free);
    EXPECT_FALSE(layout.Containing(secondAt)->free);
    // Too large for the freed block beside it, so that stays free.
    second->Set(Text(300, 'B'));
    ASSERT_TRUE(store.Commit(0));
    layout = Layout();
    EXPECT_EQ(layout.problem, "");
    const BlockInfo* merged = layout.Containing(secondAt);
    EXPECT_TRUE(merged->free);
    // Both old positions lead to the same block entry, so the two were merged and do not merely
    // lie side by side.
    EXPECT_EQ(merged, layout.Containing(thirdAt));
    EXPECT_GE(merged->size, 256u + 256 + 16);
    // ReadBlob opens the file by itself, so as long as this store holds it for writing the answer
    // is an error text and not the data.
    EXPECT_EQ(ReadBlob(Path(), "First"), "!open 11");
    store.Close();
    EXPECT_EQ(ReadBlob(Path(), "First"), Text(100, 'a'));
    EXPECT_EQ(ReadBlob(Path(), "Second"), Text(300, 'B'));
    EXPECT_EQ(ReadBlob(Path(), "Third"), Text(90, 'C'));
}

TEST_F(OdbStoreTest, ManyObjectsSurviveReopeningDeletionAndGrowth)
{
    CreateStore();
    // Ids run from 2 to 701, as the root has 1. The lengths i * 37 % 3000 mix small and large
    // records and include an empty one for B0.
    for (int i = 0; i < 700; ++i)
        AddBlob(store, "B" + std::to_string(i), Text(static_cast<size_t>(i * 37 % 3000), static_cast<char>('a' + i % 26)));
    ASSERT_TRUE(store.Commit(0));
    for (int i = 0; i < 700; i += 3)
        ASSERT_EQ(store.RemoveObject(("B" + std::to_string(i)).c_str()), 1);
    ASSERT_TRUE(store.Close());

    ASSERT_TRUE(store.Open(Path().c_str(), 3, nullptr));
    EXPECT_EQ(store.GetLastID(), 701u);
    for (int i = 0; i < 700; ++i) {
        BlockTestBlob* blob = Blob(store, "B" + std::to_string(i));
        ASSERT_NE(blob, nullptr) << i;
        EXPECT_EQ(blob->Data().size(), static_cast<size_t>(i * 37 % 3000)) << i;
    }
    // Closing without a commit dropped the removals.
    for (int i = 0; i < 700; i += 3)
        ASSERT_EQ(store.RemoveObject(("B" + std::to_string(i)).c_str()), 1);
    ASSERT_TRUE(store.Commit(0));
    // B0 had id 2 and was removed; B1 has id 3 and stays.
    EXPECT_FALSE(store.Contains(2));
    EXPECT_TRUE(store.Contains(3));
    ASSERT_TRUE(store.Close());
    EXPECT_EQ(Layout().problem, "");
    EXPECT_EQ(ReadBlob(Path(), "B0"), "!missing");
    // For i = 1 the length is 37 and the letter is 'b'.
    EXPECT_EQ(ReadBlob(Path(), "B1"), Text(37, 'b'));
}

// An attached object has its id at once and can be found in memory, but Contains goes by what has
// been written. ListIDs takes the first id and the largest number of ids to return.
TEST_F(OdbStoreTest, AttachedObjectsAreListedButNotContainedUntilWritten)
{
    CreateStore();
    BlockTestBlob* blob = AddBlob(store, "New", "data");
    const uint32_t id = blob->GetID();
    EXPECT_EQ(id, 2u);
    EXPECT_FALSE(store.Contains(id));
    HDWordArray ids;
    ASSERT_TRUE(store.ListIDs(ids, 1, 10));
    ASSERT_EQ(ids.GetSize(), 2);
    EXPECT_EQ(ids.GetAt(1), id);
    int loadedNow = -1;
    EXPECT_EQ(store.LoadObject(id, &loadedNow, nullptr), blob);
    // Zero because the object was already in memory: the pointer returned is the attached one, and
    // nothing was read from the file.
    EXPECT_EQ(loadedNow, 0);
    ASSERT_TRUE(store.Commit(0));
    EXPECT_TRUE(store.Contains(id));

    HDWordArray limited;
    // Starting at 2 with room for one id skips the root and returns just the blob's.
    ASSERT_TRUE(store.ListIDs(limited, 2, 1));
    ASSERT_EQ(limited.GetSize(), 1);
    EXPECT_EQ(limited.GetAt(0), id);
    store.Close();
    EXPECT_FALSE(store.ListIDs(limited, 1, 10));
    // The array still held one id from the call before, so a refused listing empties it as well.
    EXPECT_EQ(limited.GetSize(), 0);
    EXPECT_FALSE(store.Contains(1));
    EXPECT_EQ(store.GetLastID(), 0u);
}

// An object with changes not yet committed is refused, as unloading it would lose them.
TEST_F(OdbStoreTest, UnloadFreesOnlyCleanObjectsAndTheyLoadAgain)
{
    CreateStore();
    BlockTestBlob* blob = AddBlob(store, "Blob", "one");
    const uint32_t id = blob->GetID();
    EXPECT_FALSE(store.Unload(blob));
    ASSERT_TRUE(store.Commit(0));
    // After this the old pointer must not be used. The id was saved earlier so that the object can
    // be loaded again.
    EXPECT_TRUE(store.Unload(blob));
    int loadedNow = 0;
    auto* again = dynamic_cast<BlockTestBlob*>(store.LoadObject(id, &loadedNow, nullptr));
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(loadedNow, 1);
    EXPECT_EQ(again->Data(), "one");
    EXPECT_EQ(again->GetRefCount(), 1);
}

TEST_F(OdbStoreTest, DeletingAChangedObjectLeavesNothingQueuedForWriting)
{
    CreateStore();
    auto* blob = static_cast<BlockTestBlob*>(store.CreateObject(BlockTestBlob::kClassName));
    blob->Set("one");
    blob->Attach();
    ASSERT_TRUE(store.Commit(0));
    const uint32_t id = blob->GetID();
    const int32_t position = blob->GetStorageWord();
    blob->Set("two");
    EXPECT_TRUE(store.DeleteObject(blob));
    // Checked before the commit: an entry left in the list would make the commit write an object
    // that has been deleted.
    EXPECT_EQ(store.GetModifiedList().GetCount(), 0);
    ASSERT_TRUE(store.Commit(0));
    EXPECT_FALSE(store.Contains(id));
    const BlockLayout layout = Layout();
    EXPECT_EQ(layout.problem, "");
    // The position was saved before the deletion, and the block there must now be free and no
    // longer hold the record.
    EXPECT_TRUE(layout.Containing(position)->free);
}

TEST_F(OdbStoreTest, ReadOnlyStoresNeverWrite)
{
    CreateStore();
    AddBlob(store, "Blob", "one");
    ASSERT_TRUE(store.Commit(0));
    ASSERT_TRUE(store.Close());
    const std::string before = Bytes();
    ASSERT_TRUE(store.Open(Path().c_str(), 1, nullptr));
    ASSERT_NE(Blob(store, "Blob"), nullptr);
    // Changing the object in memory is allowed in a read-only store; it is the commit that
    // refuses, with either argument, and the file keeps every byte.
    Blob(store, "Blob")->Set("two");
    EXPECT_FALSE(store.Commit(0));
    EXPECT_FALSE(store.Commit(1));
    store.Close();
    EXPECT_EQ(Bytes(), before);
}

TEST_F(OdbStoreTest, CommitAndReloadReadsObjectsBackFromTheFile)
{
    CreateStore();
    // Just the id is kept, because the reload drops the objects in memory and a pointer to the
    // blob would go stale.
    const uint32_t id = AddBlob(store, "Blob", "one")->GetID();
    ASSERT_TRUE(store.CommitAndReload(0));
    EXPECT_EQ(store.GetModifiedList().GetCount(), 0);
    int loadedNow = 0;
    auto* again = dynamic_cast<BlockTestBlob*>(store.LoadObject(id, &loadedNow, nullptr));
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(loadedNow, 1);
    EXPECT_EQ(again->Data(), "one");
    // The lookup by name gives the same object as the load by id, so there is one instance in
    // memory and not two.
    EXPECT_EQ(Blob(store, "Blob"), again);
}

// Each case must give a cause and leave the store closed, which is what allows the same store
// object to try the next case.
TEST_F(OdbStoreTest, OpenReportsWhyAFileIsRefused)
{
    CreateStore();
    ASSERT_TRUE(store.Close());
    struct Case {
        const char* what;
        // Takes the bytes by value, so each case starts from an undamaged copy.
        std::string (*damage)(std::string);
        int cause;
    } cases[] = {
        {"commit marked unfinished", [](std::string b) { b[2] = 1; return b; }, HFileException::invalidFile},
        {"empty file", [](std::string) { return std::string(); }, HFileException::invalidFile},
        {"shorter than the header", [](std::string b) { return b.substr(0, 10); }, HFileException::invalidFile},
        {"tree header past the end", [](std::string b) { PutWordAt(b, 4, 0x100000); return b; }, HFileException::invalidFile},
        {"no tree", [](std::string b) { PutWordAt(b, 4, 0xFFFFFFFF); return b; }, HFileException::invalidFile},
        {"cut inside the tree node", [](std::string b) { return b.substr(0, WordAt(b, 28 + 12) + 2); }, HFileException::invalidFile},
        {"garbage", [](std::string b) { return std::string(b.size(), '\x5A'); }, HFileException::invalidFile},
    };
    const std::string sound = Bytes();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dir.Write("store.odb", c.damage(sound));
        HDatabaseException error(0);
        EXPECT_FALSE(store.Open(Path().c_str(), 3, &error));
        EXPECT_EQ(error.GetCause(), c.cause);
        EXPECT_FALSE(store.IsOpen());
    }
    HDatabaseException error(0);
    EXPECT_FALSE(store.Open((dir / "none.odb").c_str(), 3, &error));
    // A missing file has its own cause, so a caller can tell it from a damaged one.
    EXPECT_EQ(error.GetCause(), HFileException::fileNotFound);
}

// A store opened for writing shuts out readers and writers alike. Stores opened for reading can
// share the file, but keep a writer out.
TEST_F(OdbStoreTest, AStoreHeldByAWriterIsASharingViolation)
{
    CreateStore();
    for (int mode : {1, 3}) {
        HOdbDatabase other(HOdbDatabase::kSessionGrowth, HOdbDatabase::kNodeSize);
        HDatabaseException error(0);
        EXPECT_FALSE(other.Open(Path().c_str(), mode, &error));
        EXPECT_EQ(error.GetCause(), HFileException::sharingViolation);
    }
    store.Close();
    ASSERT_TRUE(store.Open(Path().c_str(), 1, nullptr));
    HOdbDatabase reader(HOdbDatabase::kSessionGrowth, HOdbDatabase::kNodeSize);
    EXPECT_TRUE(reader.Open(Path().c_str(), 1, nullptr));
    HOdbDatabase writer(HOdbDatabase::kSessionGrowth, HOdbDatabase::kNodeSize);
    HDatabaseException error(0);
    EXPECT_FALSE(writer.Open(Path().c_str(), 3, &error));
    EXPECT_EQ(error.GetCause(), HFileException::sharingViolation);
}

TEST_F(OdbStoreTest, DamagedRecordsThrowWithTheirCause)
{
    CreateStore();
    BlockTestBlob* blob = AddBlob(store, "Blob", Text(5000));
    const uint32_t id = blob->GetID();
    ASSERT_TRUE(store.Commit(0));
    // Rewritten alone and too large for any free block: its record now lies
    // past the root and the tree, so a file cut inside it still opens.
    blob->Set(Text(5000, 'y'));
    ASSERT_TRUE(store.Commit(0));
    const int32_t at = blob->GetStorageWord();
    // These two checks hold the rest of the test up: if the root or the tree node lay behind the
    // record, cutting the file would make the opening fail before the record was ever loaded.
    ASSERT_LT(store.GetRoot()->GetStorageWord(), at);
    ASSERT_LT(WordAt(Bytes(), 28 + 12), static_cast<uint32_t>(at));
    ASSERT_TRUE(store.Close());
    const std::string sound = Bytes();
    struct Case {
        const char* what;
        std::string (*damage)(std::string, int32_t);
        int cause;  // 0: the object is simply not there
    } cases[] = {
        {"file cut inside the record", [](std::string b, int32_t p) { return b.substr(0, p + 100); }, HFileException::endOfFile},
        {"length past the end", [](std::string b, int32_t p) { PutWordAt(b, p, 0x4000000); return b; }, HFileException::endOfFile},
        {"huge length", [](std::string b, int32_t p) { PutWordAt(b, p, 0xF0000000); return b; }, HFileException::invalidFile},
        {"length below the envelope", [](std::string b, int32_t p) { PutWordAt(b, p, 3); return b; }, HFileException::invalidFile},
        {"another id", [](std::string b, int32_t p) { PutWordAt(b, p + 4, 77); return b; }, 0},
        {"unknown class", [](std::string b, int32_t p) { b[p + 14] = 'X'; return b; }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string damaged = c.damage(sound, at);
        // The whole file is written anew, so damage from one case does not reach the next.
        dir.Write("store.odb", damaged);
        ASSERT_TRUE(store.Open(Path().c_str(), 1, nullptr));
        if (c.cause == 0)
            EXPECT_EQ(store.LoadObject(id, nullptr, nullptr), nullptr);
        else
            EXPECT_EQ(ThrownCode<HDatabaseException>([&] { store.LoadObject(id, nullptr, nullptr); }), c.cause);
        store.Close();
    }
}

// A scratch folder in memory where the system has one: the test below syncs
// thousands of small files.
std::unique_ptr<ScratchDirectory> ScratchInMemory()
{
    const char* saved = std::getenv("TMPDIR");
    // Copied because setenv may make the pointer from getenv invalid. After that, saved is used
    // just to tell whether the variable was set at all.
    const std::string keep = saved ? saved : "";
    struct stat status;
    if (stat("/dev/shm", &status) == 0 && S_ISDIR(status.st_mode))
        setenv("TMPDIR", "/dev/shm", 1);
    // TMPDIR matters while the folder is being made. It is put back, or removed if it was not set,
    // so that later tests see the environment unchanged.
    auto scratch = std::make_unique<ScratchDirectory>();
    if (saved)
        setenv("TMPDIR", keep.c_str(), 1);
    else
        unsetenv("TMPDIR");
    return scratch;
}

// Every word of a small store overwritten in turn: opening, reading every
// object and committing a change must end in an answer or an HException,
// never in a crash or a hang.
TEST_F(OdbStoreTest, NoSingleDamagedWordCrashesOpenReadOrCommit)
{
    CreateStore();
    for (int i = 0; i < 40; ++i)
        AddBlob(store, "B" + std::to_string(i), Text(static_cast<size_t>(i * 13)));
    ASSERT_TRUE(store.Commit(0));
    // Removing every fourth blob leaves free blocks in the file, so the damage also hits a free
    // list that is in use.
    for (int i = 0; i < 40; i += 4)
        store.RemoveObject(("B" + std::to_string(i)).c_str());
    ASSERT_TRUE(store.Commit(0));
    ASSERT_TRUE(store.Close());
    const std::string sound = Bytes();
    const auto scratch = ScratchInMemory();
    const std::string path = *scratch / "store.odb";
    int opened = 0;
    for (size_t offset = 0; offset + 4 <= sound.size(); offset += 4) {
        // Three kinds of wrong value: all bits set, which this format uses for "none"; 64, a small
        // and believable size; and a number near the largest int32_t, where adding to it may
        // overflow.
        for (uint32_t value : {0xFFFFFFFFu, 0x00000040u, 0x7FFFFF00u}) {
            std::string damaged = sound;
            PutWordAt(damaged, offset, value);
            scratch->Write("store.odb", damaged);
            // Local to the round, so the file is let go before the next damaged copy is written
            // over it.
            HOdbDatabase db(HOdbDatabase::kSessionGrowth, HOdbDatabase::kNodeSize);
            try {
                if (!db.Open(path.c_str(), 3, nullptr))
                    continue;
                ++opened;
                HDWordArray ids;
                db.ListIDs(ids, 1, 100);
                for (int32_t i = 0; i < ids.GetSize(); ++i)
                    db.LoadObject(ids.GetAt(i), nullptr, nullptr);
                // A new object forces the commit to allocate a block and insert into the tree, so
                // damage that reading did not meet can still be met here.
                AddBlob(db, "Fresh", Text(500));
                db.Commit(1);
            } catch (const HException&) {
            }
        }
    }
    // Guards against a test that proves nothing: if every damaged file were refused at opening,
    // reading and committing would never have run.
    EXPECT_GT(opened, 0);
}

TEST_F(OdbStoreTest, RebuildCompactsTheFileAndKeepsEveryObject)
{
    CreateStore();
    for (int i = 0; i < 300; ++i)
        AddBlob(store, "B" + std::to_string(i), Text(static_cast<size_t>(100 + i), static_cast<char>('a' + i % 26)));
    ASSERT_TRUE(store.Commit(0));
    for (int i = 0; i < 300; i += 2)
        store.RemoveObject(("B" + std::to_string(i)).c_str());
    // These are the blobs with i % 4 == 1. They survive the removal of the even ones, and their
    // rewriting leaves more holes behind.
    for (int i = 1; i < 300; i += 4)
        Blob(store, "B" + std::to_string(i))->Set(Text(50, 'R'));
    ASSERT_TRUE(store.Commit(0));
    ASSERT_TRUE(store.Close());
    // Makes sure there is something to compact; without holes the check for a single free block
    // would say little.
    EXPECT_GT(Layout().FreeCount(), 10);
    // A copy left from an earlier run under the name used for the rebuild. It must not stop this
    // one, and it must be gone afterwards.
    dir.Write("store.odb.dup", "stale copy");

    HOdbDatabase rebuilder(HOdbDatabase::kLargeGrowth, HOdbDatabase::kNodeSize);
    ASSERT_TRUE(rebuilder.Rebuild(Path().c_str(), nullptr));
    EXPECT_FALSE(rebuilder.IsOpen());
    const BlockLayout layout = Layout();
    EXPECT_EQ(layout.problem, "");
    // Only the tail of the last growth is free.
    ASSERT_EQ(layout.FreeCount(), 1);
    EXPECT_EQ(layout.blocks.back().free, true);
    struct stat status;
    EXPECT_NE(stat((Path() + ".dup").c_str(), &status), 0);

    ASSERT_TRUE(store.Open(Path().c_str(), 3, nullptr));
    // The highest id belongs to B299, which has an odd number and so was kept: 299 + 2 = 301.
    EXPECT_EQ(store.GetLastID(), 301u);
    for (int i = 0; i < 300; ++i) {
        BlockTestBlob* blob = Blob(store, "B" + std::to_string(i));
        if (i % 2 == 0) {
            EXPECT_EQ(blob, nullptr) << i;
            continue;
        }
        ASSERT_NE(blob, nullptr) << i;
        EXPECT_EQ(blob->Data(), i % 4 == 1 ? Text(50, 'R') : Text(static_cast<size_t>(100 + i), static_cast<char>('a' + i % 26)));
    }
    // The copy goes on from the highest id it holds.
    EXPECT_EQ(AddBlob(store, "Next", "n")->GetID(), 302u);
}

TEST_F(OdbStoreTest, RebuildRefusesAStoreInUseAndMissingFiles)
{
    HOdbDatabase rebuilder(HOdbDatabase::kLargeGrowth, HOdbDatabase::kNodeSize);
    // There is no file yet, so this is the case of the missing store; the one in use follows once
    // it has been created.
    EXPECT_FALSE(rebuilder.Rebuild(Path().c_str(), nullptr));
    CreateStore();
    const std::string before = Bytes();
    HDatabaseException error(0);
    EXPECT_FALSE(rebuilder.Rebuild(Path().c_str(), &error));
    EXPECT_EQ(error.GetCause(), HFileException::sharingViolation);
    store.Close();
    // The bytes were read while the store was open with nothing left to commit, so neither the
    // refused rebuild nor the closing may change them.
    EXPECT_EQ(Bytes(), before);
}

TEST_F(OdbStoreTest, CopyLiveRecordsCanSkipRecordsThatDoNotLoad)
{
    CreateStore();
    const uint32_t keptID = AddBlob(store, "Kept", "kept")->GetID();
    BlockTestBlob* lost = AddBlob(store, "Lost", "lost");
    ASSERT_TRUE(store.Commit(0));
    // Id and position are taken while the store is open, since the object is not to be used after
    // Close.
    const uint32_t lostID = lost->GetID();
    const int32_t lostAt = lost->GetStorageWord();
    ASSERT_TRUE(store.Close());
    std::string bytes = Bytes();
    bytes[lostAt + 14] = 'X';  // its class is no longer registered
    dir.Write("store.odb", bytes);
    ASSERT_TRUE(store.Open(Path().c_str(), 1, nullptr));
    // A store must not be copied onto its own file. This is refused even when records that do not
    // load may be skipped.
    EXPECT_FALSE(store.CopyLiveRecords(Path().c_str(), true));
    const std::string copy = dir / "copy.odb";
    ASSERT_TRUE(store.CopyLiveRecords(copy.c_str(), true));
    store.Close();
    HOdbDatabase reader(HOdbDatabase::kSessionGrowth, HOdbDatabase::kNodeSize);
    ASSERT_TRUE(reader.Open(copy.c_str(), 1, nullptr));
    EXPECT_FALSE(reader.Contains(lostID));
    EXPECT_TRUE(reader.Contains(keptID));
    // The lost blob had the higher id, 3, but the copy counts from the highest id it took over, 2.
    EXPECT_EQ(reader.GetLastID(), keptID);
}

} // namespace
