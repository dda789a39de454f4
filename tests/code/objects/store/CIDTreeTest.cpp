// The object-id tree: growth at the right edge, tombstones, what a save puts
// on disk, reading it back lazily, and damaged nodes.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "ScratchDirectory.h"
#include "BlockLayout.h"
#include "BlockTestBlob.h"
#include "ThrownCode.h"
#include "objects/store/CIDTree.h"
#include "objects/store/HOdbBlockFile.h"

namespace {

// Saves trees into a real block file and compares what a tree answers in memory with the words
// found on disk. Save reads the whole file into bytes after writing, and HeaderWord and Pair
// decode that snapshot, so they show the last save and not the current tree. Reload sets a second
// tree on the same file, which has to fetch its nodes as searches reach them. The damage tests
// change words in a copy of bytes, write it back and search again.
constexpr int64_t kHeader = 28;

class IDTreeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(file.Open(Path().c_str(), 0x9013, nullptr));
        // The first allocation in the new file must land at kHeader, because the saves and loads
        // below use that position for the tree's header.
        ASSERT_EQ(file.Allocate(CIDTree::kHeaderSize), kHeader);
    }
    std::string Path() const { return dir / "tree.odb"; }
    void InsertMany(uint32_t count)
    {
        // Id 0 asks for the next free id, so a new tree gets 1 to count, without objects attached.
        for (uint32_t i = 0; i < count; ++i)
            tree->Insert(nullptr, 0);
    }
    void Save()
    {
        tree->SaveTree(kHeader);
        file.WriteHeader();
        bytes = ScratchDirectory::Read(Path());
    }
    // A second tree reading what the first one saved.
    std::unique_ptr<CIDTree> Reload()
    {
        auto again = std::make_unique<CIDTree>(file, 4096);
        again->LoadTree(kHeader);
        return again;
    }
    // Of the words used here, 1 is the live count, 3 the position of the root node and 4 the
    // number of levels above the leaves.
    uint32_t HeaderWord(int index) const { return WordAt(bytes, kHeader + 4 * index); }
    // (key, value) pair i of the node whose data starts at position.
    std::pair<uint32_t, uint32_t> Pair(uint32_t node, int i) const
    {
        // A node starts with its entry count and its pairs begin at byte 8, eight bytes each: pair
        // 1 has its key at 16 and its value at 20. Above the leaves the value is the position of a
        // child.
        return {WordAt(bytes, node + 8 + 8 * i), WordAt(bytes, node + 12 + 8 * i)};
    }

    // The order matters at the end of a test: the tree goes before the file it was built on, and
    // the file before the directory that holds it.
    ScratchDirectory dir;
    HOdbBlockFile file{0};
    std::unique_ptr<CIDTree> tree = std::make_unique<CIDTree>(file, 4096);
    std::string bytes;
};

TEST_F(IDTreeTest, AFullLeafGetsARootAboveItWithTwoChildren)
{
    // A node holds at most 511 entries: 8 bytes in front and 511 pairs of 8 make 4096.
    InsertMany(511);
    Save();
    EXPECT_EQ(HeaderWord(4), 0u);
    EXPECT_EQ(WordAt(bytes, HeaderWord(3)), 511u);

    EXPECT_EQ(tree->Insert(nullptr, 0), 512u);
    Save();
    EXPECT_EQ(HeaderWord(1), 512u);
    EXPECT_EQ(HeaderWord(2), 512u);
    EXPECT_EQ(HeaderWord(4), 1u);
    const uint32_t root = HeaderWord(3);
    // The full leaf is not split. It stays whole, the new id opens a second leaf, and the root has
    // one pair for each, keyed by its first id.
    ASSERT_EQ(WordAt(bytes, root), 2u);
    EXPECT_EQ(Pair(root, 0).first, 1u);
    EXPECT_EQ(Pair(root, 1).first, 512u);
    const uint32_t first = Pair(root, 0).second;
    const uint32_t second = Pair(root, 1).second;
    EXPECT_EQ(WordAt(bytes, first), 511u);
    EXPECT_EQ(WordAt(bytes, second), 1u);
    // A full node fills its 4096-byte block exactly.
    EXPECT_EQ(ReadBlockLayout(bytes).AtData(first)->size, 4096u);
    EXPECT_EQ(ReadBlockLayout(bytes).problem, "");
}

TEST_F(IDTreeTest, PositionsSurviveASaveAndAreReadBackThroughTheLevels)
{
    // Two levels are full at 511 * 511 = 261121 ids, so the three more force a third level.
    const uint32_t count = 511 * 511 + 3;
    InsertMany(count);
    // Ids 1, 98, 195 and so on get a position; the others keep 0. Lookup answers 0 for an id that
    // exists without a position and -1 for an unknown one.
    for (uint32_t id = 1; id <= count; id += 97)
        ASSERT_TRUE(tree->SetPosition(id, static_cast<int32_t>(id * 8)));
    Save();
    EXPECT_EQ(HeaderWord(4), 2u);
    auto again = Reload();
    EXPECT_FALSE(again->IsModified());
    EXPECT_EQ(again->GetLastID(), count);
    EXPECT_EQ(again->GetLiveCount(), count);
    for (uint32_t id : {1u, 98u, 511u * 97 + 1, count - 2, count}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(again->Lookup(id, nullptr), (id - 1) % 97 == 0 ? static_cast<int32_t>(id * 8) : 0);
    }
    EXPECT_EQ(again->Lookup(count + 1, nullptr), -1);
    EXPECT_EQ(again->Lookup(0, nullptr), -1);
}

TEST_F(IDTreeTest, RemovedEntriesAreDroppedWhenTheNodeIsWritten)
{
    InsertMany(5);
    Save();
    EXPECT_TRUE(tree->Remove(2));
    EXPECT_TRUE(tree->Remove(4));
    EXPECT_FALSE(tree->Remove(4));
    EXPECT_EQ(tree->Lookup(2, nullptr), -1);
    EXPECT_EQ(tree->Lookup(3, nullptr), 0);
    Save();
    const uint32_t root = HeaderWord(3);
    // The entries left close up on disk, with no gap for 2 and 4. An id is therefore found by its
    // stored key, not by its place in the node.
    ASSERT_EQ(WordAt(bytes, root), 3u);
    EXPECT_EQ(Pair(root, 0).first, 1u);
    EXPECT_EQ(Pair(root, 1).first, 3u);
    EXPECT_EQ(Pair(root, 2).first, 5u);
    EXPECT_EQ(HeaderWord(1), 3u);
    auto again = Reload();
    EXPECT_EQ(again->Lookup(4, nullptr), -1);
    EXPECT_EQ(again->Lookup(5, nullptr), 0);
}

TEST_F(IDTreeTest, AnEmptiedLeafIsFreedAtTheNextSaveAndItsIdsStayUnknown)
{
    // Three leaves: ids 1 to 511, 512 to 1022, and 1023 to 1100. The loop below empties exactly
    // the middle one.
    InsertMany(1100);
    Save();
    const uint32_t root = HeaderWord(3);
    const uint32_t middleLeaf = Pair(root, 1).second;
    EXPECT_FALSE(ReadBlockLayout(bytes).AtData(middleLeaf)->free);
    for (uint32_t id = 512; id <= 1022; ++id)
        ASSERT_TRUE(tree->Remove(id));
    EXPECT_EQ(tree->Lookup(700, nullptr), -1);
    Save();
    EXPECT_TRUE(ReadBlockLayout(bytes).AtData(middleLeaf)->free);
    ASSERT_EQ(WordAt(bytes, HeaderWord(3)), 2u);
    EXPECT_EQ(Pair(HeaderWord(3), 1).first, 1023u);
    auto again = Reload();
    for (uint32_t id : {512u, 800u, 1022u})
        EXPECT_EQ(again->Lookup(id, nullptr), -1) << id;
    EXPECT_EQ(again->Lookup(1023, nullptr), 0);
    EXPECT_EQ(again->Lookup(511, nullptr), 0);
    // New ids continue after the last one ever given.
    EXPECT_EQ(again->Insert(nullptr, 0), 1101u);
}

TEST_F(IDTreeTest, IdsAreNeverGivenTwiceAndExplicitIdsMustAscend)
{
    InsertMany(9);
    EXPECT_TRUE(tree->Remove(9));
    EXPECT_EQ(tree->Insert(nullptr, 0), 10u);
    // The last id given is 10, so 7 lies below it and 10 would repeat it; an explicit id has to be
    // greater.
    EXPECT_EQ(ThrownCode<HFileException>([&] { tree->Insert(nullptr, 7); }), HFileException::genericException);
    EXPECT_EQ(ThrownCode<HFileException>([&] { tree->Insert(nullptr, 10); }), HFileException::genericException);
    EXPECT_FALSE(tree->ReserveId(0));
    // Only 20 comes into being, with position 0. The ids 11 to 19 are skipped for good, as the
    // next insert gives 21.
    EXPECT_TRUE(tree->ReserveId(20));
    EXPECT_EQ(tree->Lookup(20, nullptr), 0);
    EXPECT_EQ(tree->Lookup(15, nullptr), -1);
    EXPECT_EQ(tree->Insert(nullptr, 0), 21u);
    // Eight of the first nine ids, then 10, 20 and 21.
    EXPECT_EQ(tree->GetLiveCount(), 11u);
}

TEST_F(IDTreeTest, LookupAnswersTheCachedObjectOfAnAttachedId)
{
    BlockTestBlob object(nullptr);
    const uint32_t id = tree->Insert(&object, 0);
    HPersist* cached = nullptr;
    EXPECT_EQ(tree->Lookup(id, &cached), 0);
    EXPECT_EQ(cached, &object);
    // Detaching the object keeps the id: Lookup still finds it and sets the pointer to null.
    EXPECT_TRUE(tree->SetCached(id, nullptr));
    EXPECT_EQ(tree->Lookup(id, &cached), 0);
    EXPECT_EQ(cached, nullptr);
    // An unknown id is refused and not created by the call.
    EXPECT_FALSE(tree->SetCached(id + 1, &object));
    EXPECT_FALSE(tree->SetPosition(id + 1, 100));
}

TEST_F(IDTreeTest, ClearForgetsUnsavedIdsAndPendingBlockReleases)
{
    InsertMany(600);
    Save();
    const std::string saved = bytes;
    // Empties the second leaf, which holds 512 to 600, so that its block would be due for release
    // at the next save.
    for (uint32_t id = 512; id <= 600; ++id)
        tree->Remove(id);
    tree->Insert(nullptr, 0);
    tree->Clear();
    EXPECT_TRUE(tree->IsModified());
    EXPECT_EQ(tree->GetLastID(), 0u);
    // Brings back the saved state: the last id is 600 again, without the one inserted after the
    // save.
    tree->LoadTree(kHeader);
    EXPECT_EQ(tree->GetLastID(), 600u);
    EXPECT_EQ(tree->Lookup(550, nullptr), 0);
    // The removals were dropped: saving again must not free the leaf that
    // still holds ids 512 to 600.
    tree->SetPosition(1, 64);
    Save();
    EXPECT_EQ(ReadBlockLayout(bytes).FreeCount(), 0);
    EXPECT_EQ(Reload()->Lookup(600, nullptr), 0);
}

TEST_F(IDTreeTest, DamagedNodesAndHeadersThrow)
{
    InsertMany(600);
    Save();
    const uint32_t root = HeaderWord(3);
    const uint32_t leaf = Pair(root, 0).second;
    // Each row overwrites one word: leaf + 16 is the second key, set to 0 behind a first key of 1;
    // root + 12 is the position of the first child; kHeader + 12 and + 16 are the root's position
    // and the number of levels. Id 5 lies in the first leaf, so the search passes through the
    // damage.
    struct Case {
        const char* what;
        uint32_t offset;
        uint32_t value;
        uint32_t lookup;
        int cause;
    } cases[] = {
        {"more than 511 entries", leaf, 512, 5, HFileException::invalidFile},
        {"keys out of order", leaf + 8 + 8, 0, 5, HFileException::invalidFile},
        {"child past the end", root + 12, 0x1000000, 5, HFileException::badSeek},
        {"child in the header", root + 12, 4, 5, HFileException::invalidFile},
        {"root deeper than ids allow", kHeader + 16, 9, 5, HFileException::invalidFile},
        {"root past the end", kHeader + 12, 0x1000000, 5, HFileException::badSeek},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string damaged = bytes;
        PutWordAt(damaged, c.offset, c.value);
        dir.Write("tree.odb", damaged);
        // Loading and searching share one lambda, as nodes are read only when needed and the
        // damage may show in either step. The tree is new for each case, because one that had
        // already read the nodes would not look at the file again.
        EXPECT_EQ(ThrownCode<HFileException>([&] {
                      CIDTree again(file, 4096);
                      again.LoadTree(kHeader);
                      again.Lookup(c.lookup, nullptr);
                  }),
                  c.cause);
    }
}

} // namespace

// A walk over every id drops the nodes it has passed: a dropped node is read
// from the file again when a search passes through it (here a node damaged
// on disk meanwhile then throws), while a node with a cached object or an
// unsaved change stays as it is in memory.
TEST_F(IDTreeTest, ReleasedNodesAreReadAgainAndNodesInUseStay)
{
    // Three leaves, one for each outcome: the first with id 5 is left clean, the second gets an
    // object at 600, and the third an unsaved position at 1100.
    InsertMany(1200);
    for (uint32_t id = 1; id <= 1200; ++id)
        ASSERT_TRUE(tree->SetPosition(id, static_cast<int32_t>(id * 8)));
    Save();
    const uint32_t root = HeaderWord(3);
    ASSERT_EQ(WordAt(bytes, root), 3u);
    BlockTestBlob object(nullptr);
    auto again = Reload();
    // Brings all the leaves into memory, so that there is something to release.
    for (uint32_t id = 1; id <= 1200; ++id)
        ASSERT_EQ(again->Lookup(id, nullptr), static_cast<int32_t>(id * 8));
    ASSERT_TRUE(again->SetCached(600, &object));
    ASSERT_TRUE(again->SetPosition(1100, 9999));
    std::string damaged = bytes;
    // A count of 512 is one above the limit, so a leaf throws if it is read again. All three are
    // damaged, which makes the good answers for 600 and 1100 proof that their leaves stayed in
    // memory.
    for (int leaf = 0; leaf < 3; ++leaf)
        PutWordAt(damaged, Pair(root, leaf).second, 512);
    dir.Write("tree.odb", damaged);

    again->ReleaseCleanNodes();
    EXPECT_EQ(ThrownCode<HFileException>([&] { again->Lookup(5, nullptr); }), HFileException::invalidFile);
    HPersist* cached = nullptr;
    EXPECT_EQ(again->Lookup(600, &cached), 600 * 8);
    EXPECT_EQ(cached, &object);
    EXPECT_EQ(again->Lookup(1100, nullptr), 9999);
    // Releasing neither saves nor loses the change at 1100.
    EXPECT_TRUE(again->IsModified());

    // With the good file back, the same tree answers again: the failed read left nothing behind
    // that blocks a new one.
    dir.Write("tree.odb", bytes);
    EXPECT_EQ(again->Lookup(5, nullptr), 40);
    EXPECT_EQ(again->NextID(510), 511u);
    EXPECT_EQ(again->GetLiveCount(), 1200u);
}
