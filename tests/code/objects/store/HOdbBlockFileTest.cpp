// The block heap of block-format store files: allocation, splitting, freeing
// with merges, refusals, damaged lists, and the region recorder that feeds
// the mirror. Each file is checked afterwards by an independent walk.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "ScratchDirectory.h"
#include "BlockLayout.h"
#include "ThrownCode.h"
#include "objects/store/HOdbBlockFile.h"

namespace {

// Drives HOdbBlockFile through allocations and frees, then checks the positions it returns and the
// bytes on disk, which ReadBlockLayout walks independently. The expected numbers rest on one
// layout: a 16-byte file header, then blocks that add 16 bytes to their data, 12 in front of it
// and 4 behind. The fixture holds one scratch folder and one current file object, and tests that
// need a new file per case call OpenNew at the start of a round and Close at its end. The last
// test replays recorded regions onto an older copy of the file.
constexpr uint32_t kNone = 0xFFFFFFFF;

class BlockFileTest : public ::testing::Test {
protected:
    // Called again on the same path by the looping tests, which expect the first block at 28 in
    // each round, so the open has to start from an empty file. It returns void because ASSERT_TRUE
    // needs that.
    void OpenNew(int32_t growthUnit)
    {
        file = std::make_unique<HOdbBlockFile>(growthUnit);
        ASSERT_TRUE(file->Open(Path().c_str(), 0x9013, nullptr));
    }
    std::string Path() const { return dir / "store.odb"; }
    // The file as a reading from outside sees it, after the header is written.
    BlockLayout Layout()
    {
        // The walk reads the disk, not the object, so the tree position and free head must be
        // written out first. Calling Layout() therefore changes the file's header as a side
        // effect.
        file->WriteHeader();
        BlockLayout layout = ReadBlockLayout(ScratchDirectory::Read(Path()));
        // EXPECT rather than ASSERT, since this function returns a value. Tests that use Layout()
        // thus check the soundness of the whole file as well as their own numbers.
        EXPECT_EQ(layout.problem, "");
        return layout;
    }
    std::vector<uint32_t> FreeSizes()
    {
        std::vector<uint32_t> sizes;
        // The temporary layout lives until the loop ends because the range is bound directly to
        // its data member. Fetching the vector through a function call would not extend that
        // lifetime in the same way.
        for (const BlockInfo& block : Layout().blocks) {
            if (block.free)
                sizes.push_back(block.size);
        }
        return sizes;
    }

    // Declared before the file so that it is destroyed after it: the file object goes first, then
    // the folder it lies in.
    ScratchDirectory dir;
    std::unique_ptr<HOdbBlockFile> file;
};

TEST_F(BlockFileTest, FirstBlockOfAnEmptyFileStartsAt16AndBecomesTheTreeHeader)
{
    OpenNew(0);
    EXPECT_EQ(file->Allocate(20), 28);
    // File header 16, data 20, block overhead 16: the file ends at 52. The next block starts
    // there, so its data begins at 52 + 12 = 64, the value expected below.
    EXPECT_EQ(file->GetEnd(), 16 + 20 + 16);
    BlockLayout layout = Layout();
    EXPECT_EQ(layout.treePosition, 28u);
    EXPECT_EQ(layout.freeHead, kNone);
    ASSERT_EQ(layout.blocks.size(), 1u);
    EXPECT_EQ(layout.blocks[0].size, 20u);
    EXPECT_FALSE(layout.blocks[0].free);
    // Later blocks leave the tree position alone.
    EXPECT_EQ(file->Allocate(8), 28 + 20 + 16);
    EXPECT_EQ(Layout().treePosition, 28u);
}

// With a growth unit the file length is rounded up to a multiple of it, and the new room beyond
// the request becomes a free block if it is big enough. For unit 4096 and 64 bytes, the used block
// takes 80 after the 16-byte header, and the free one holds 4096 - 16 - 80 - 16 = 3984.
TEST_F(BlockFileTest, GrowthUnitRoundsTheFileAndSplitsOffTheRest)
{
    struct Case {
        int32_t unit;
        int32_t n;
        int64_t end;
        uint32_t usedSize;
        std::vector<uint32_t> freeSizes;
    } cases[] = {
        {4096, 64, 4096, 64, {4096 - 16 - 80 - 16}},
        // 96 bytes of room, 26 more than asked: too little to split.
        {128, 70, 128, 96, {}},
        // Exactly 32 left over is split.
        {128, 64, 128, 64, {128 - 16 - 80 - 16}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        OpenNew(c.unit);
        EXPECT_EQ(file->Allocate(c.n), 28);
        EXPECT_EQ(file->GetEnd(), c.end);
        BlockLayout layout = Layout();
        EXPECT_EQ(layout.blocks[0].size, c.usedSize);
        EXPECT_EQ(FreeSizes(), c.freeSizes);
        file->Close();
    }
}

// A free block is split when the remainder can hold a block's 16 bytes of overhead plus 16 of
// data. Taking 152 of 200 leaves 48, a free block of 32; taking 170 leaves 30, so the caller gets
// the whole 200 and the stored size says so.
TEST_F(BlockFileTest, FirstFitSplitsOnlyWhenAtLeast32BytesRemain)
{
    struct Case {
        int32_t n;
        uint32_t usedSize;
        std::vector<uint32_t> freeSizes;
    } cases[] = {
        {100, 100, {200 - 100 - 16}},
        {152, 152, {200 - 152 - 16}},
        {170, 200, {}},
        {200, 200, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        OpenNew(0);
        const int32_t first = file->Allocate(200);
        // Stands between the freed block and the end of the file, so the reuse below is that of an
        // inner block with a used neighbour.
        file->Allocate(10);
        file->FreeBlock(first);
        EXPECT_EQ(file->Allocate(c.n), first);
        EXPECT_EQ(Layout().AtData(first)->size, c.usedSize);
        EXPECT_EQ(FreeSizes(), c.freeSizes);
        file->Close();
    }
}

TEST_F(BlockFileTest, TooLargeRequestsGrowTheFileInsteadOfTakingAFreeBlock)
{
    OpenNew(0);
    const int32_t first = file->Allocate(100);
    file->Allocate(10);
    file->FreeBlock(first);
    const int64_t end = file->GetEnd();
    // One byte more than the free block holds. The new block starts at the old end, with its data
    // 12 bytes further on, and the 100-byte block stays free.
    EXPECT_EQ(file->Allocate(101), end + 12);
    EXPECT_EQ(FreeSizes(), std::vector<uint32_t>{100});
}

// A merge also gains the overhead of the block swallowed: 100 and 200 become 316, and all three
// become 632. The orders cover a free neighbour before, after and on both sides; freeing just the
// outer two leaves them apart, as the middle one is still used.
TEST_F(BlockFileTest, FreeingMergesWithFreeNeighbours)
{
    // Blocks a, b, c side by side, then a guard block; the freed ones in order.
    struct Case {
        std::vector<int> order;
        std::vector<uint32_t> freeSizes;
    } cases[] = {
        {{1}, {200}},
        {{0, 1}, {100 + 200 + 16}},
        {{2, 1}, {200 + 300 + 16}},
        {{0, 2, 1}, {100 + 200 + 300 + 32}},
        {{2, 0, 1}, {100 + 200 + 300 + 32}},
        {{0, 2}, {100, 300}},
    };
    for (const Case& c : cases) {
        OpenNew(0);
        // Elements of a braced list are evaluated from left to right, so the blocks lie in the
        // file in index order. The merge cases depend on that.
        const int32_t blocks[3] = {file->Allocate(100), file->Allocate(200), file->Allocate(300)};
        file->Allocate(10);
        for (int index : c.order)
            file->FreeBlock(blocks[index]);
        std::vector<uint32_t> sizes = FreeSizes();
        // Sorted so that the expected sizes do not depend on the order in which the free blocks
        // are listed.
        std::sort(sizes.begin(), sizes.end());
        EXPECT_EQ(sizes, c.freeSizes) << "order starting " << c.order[0];
        file->Close();
    }
}

TEST_F(BlockFileTest, MergedSpaceIsReusedAndTheListStaysLinked)
{
    OpenNew(0);
    std::vector<int32_t> blocks;
    for (int i = 0; i < 8; ++i)
        blocks.push_back(file->Allocate(64 + 8 * i));
    // Freeing 2 joins the free blocks 1 and 3 around it, and 6 joins 5. Blocks 4 and 7 stay used,
    // which leaves two free blocks, of 272 and 104 + 112 + 16 = 232 bytes.
    for (int i : {1, 3, 5, 2, 6})
        file->FreeBlock(blocks[i]);
    BlockLayout layout = Layout();
    EXPECT_EQ(layout.freeList.size(), 2u);
    // 1+2+3 merged: 72 + 80 + 88 + 32.
    EXPECT_EQ(file->Allocate(272), blocks[1]);
    EXPECT_EQ(Layout().freeList.size(), 1u);
}

TEST_F(BlockFileTest, FreeingSomethingThatIsNotAUsedBlockChangesNothing)
{
    struct Case {
        const char* what;
        // A plain function pointer, which the lambdas convert to because they capture nothing. It
        // prepares the file if the case needs it and returns the position to free.
        int32_t (*target)(HOdbBlockFile&, const int32_t blocks[3]);
    } cases[] = {
        {"already free", [](HOdbBlockFile& f, const int32_t b[3]) { f.FreeBlock(b[0]); return b[0]; }},
        {"inside a block", [](HOdbBlockFile&, const int32_t b[3]) { return b[1] + 8; }},
        {"past the end", [](HOdbBlockFile& f, const int32_t*) { return static_cast<int32_t>(f.GetEnd() + 100); }},
        {"the header", [](HOdbBlockFile&, const int32_t*) { return 4; }},
        {"negative", [](HOdbBlockFile&, const int32_t*) { return -40; }},
        {"half-linked neighbour",
         [](HOdbBlockFile& f, const int32_t b[3]) {
             const uint32_t link = 99;
             // Changes the word behind the size in the header of the following block, at b[2] -
             // 12. Freeing b[1] has to look at that neighbour, and must then leave both alone.
             f.WriteWords(b[2] - 12 + 4, &link, 1);
             return b[1];
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OpenNew(0);
        const int32_t blocks[3] = {file->Allocate(64), file->Allocate(64), file->Allocate(64)};
        const int32_t target = c.target(*file, blocks);
        file->WriteHeader();
        // Taken after the case has prepared the file, so its own changes are in both copies.
        // Writing the header before each read makes a changed free head show up too.
        const std::string before = ScratchDirectory::Read(Path());
        file->FreeBlock(target);
        file->WriteHeader();
        EXPECT_EQ(ScratchDirectory::Read(Path()), before);
        file->Close();
    }
}

// The position may be anything from 0 to the end, the end included, whichever origin is used. Here
// the end is 16 + 100 + 16 = 132.
TEST_F(BlockFileTest, SeeksStayInsideTheFile)
{
    OpenNew(0);
    file->Allocate(100);
    const int64_t end = file->GetEnd();
    struct Case {
        int64_t offset;
        int from;
        int64_t expected;  // -1: bad seek
    } cases[] = {
        {0, HFile::begin, 0},       {end, HFile::begin, end}, {end + 1, HFile::begin, -1}, {-1, HFile::begin, -1},
        {0, HFile::end, end},       {-end, HFile::end, 0},    {-end - 1, HFile::end, -1},  {1, HFile::end, -1},
        {10, HFile::current, 20},   {-20, HFile::current, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.offset);
        // Puts each case at position 10, which the relative cases need: 10 + 10 gives 20, and 10 -
        // 20 falls before the start.
        file->Seek(10, HFile::begin);
        if (c.expected < 0)
            EXPECT_EQ(ThrownCode<HDatabaseException>([&] { file->Seek(c.offset, c.from); }), HFileException::badSeek);
        else
            EXPECT_EQ(file->Seek(c.offset, c.from), c.expected);
    }
}

TEST_F(BlockFileTest, AllocationIsRefusedForBadSizesAndReadOnlyFiles)
{
    OpenNew(0);
    // The last size fits an int32_t, but with the 16 bytes of overhead it would be 0x80000000, one
    // past the largest value.
    for (int32_t n : {0, -5, 0x7FFFFFF0})
        EXPECT_EQ(file->Allocate(n), -1) << n;
    file->Allocate(64);
    file->WriteHeader();
    file->Close();
    ASSERT_TRUE(file->Open(Path().c_str(), 0x8021, nullptr));
    EXPECT_EQ(file->Allocate(64), -1);
}

TEST_F(BlockFileTest, ADamagedFreeListThrowsInsteadOfLoopingOrStrayingOutside)
{
    struct Case {
        const char* what;
        size_t offset;  // of the word to damage, from the freed block's start
        uint32_t value;
    } cases[] = {
        {"list points at itself", 8, 0},  // the next link, patched to the block below
        {"next link past the end", 8, 0x7000000},
        {"size past the end", 0, 0x7000000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OpenNew(0);
        const int32_t first = file->Allocate(64);
        file->Allocate(64);
        file->FreeBlock(first);
        const uint32_t block = static_cast<uint32_t>(first - 12);
        // A zero in the table means the freed block's own start, known just now: data at 28, block
        // at 16. Written into its next link, it makes the list a ring of one.
        const uint32_t value = c.value == 0 ? block : c.value;
        file->WriteWords(block + c.offset, &value, 1);
        // The free block holds 64 bytes, so a request for 1000 forces the search on to the damaged
        // link. In the last case the false size seems large enough, but reaches far past the file.
        EXPECT_EQ(ThrownCode<HDatabaseException>([&] { file->Allocate(1000); }), HFileException::invalidFile);
        file->Close();
    }
}

TEST_F(BlockFileTest, ReopenedFileKeepsItsHeaderAndStatusBytes)
{
    OpenNew(0);
    const int32_t first = file->Allocate(64);
    file->Allocate(64);
    file->FreeBlock(first);
    file->SetStatus(HOdbBlockFile::kMirroringByte, 1);
    file->WriteHeader();
    file->Close();
    HOdbBlockFile again(0);
    ASSERT_TRUE(again.Open(Path().c_str(), 0x8013, nullptr));
    EXPECT_EQ(again.GetTreePosition(), 28u);
    // The free head names the start of the block, not its data, hence the 12 bytes less than what
    // Allocate returned.
    EXPECT_EQ(again.GetFreeHead(), static_cast<uint32_t>(first - 12));
    EXPECT_EQ(again.GetStatus(HOdbBlockFile::kMirroringByte), 1);
    EXPECT_EQ(again.GetStatus(HOdbBlockFile::kWritingByte), 0);
}

// Replaying the recorded regions of the new file onto the old bytes must give
// the new file: that is what keeps a mirror equal to its store.
TEST_F(BlockFileTest, RecordedRegionsCoverEveryChangedByteButTheStatus)
{
    for (int32_t unit : {0, 4096}) {
        SCOPED_TRACE(unit);
        OpenNew(unit);
        std::vector<int32_t> blocks;
        for (int i = 0; i < 6; ++i)
            blocks.push_back(file->Allocate(100 + 30 * i));
        file->FreeBlock(blocks[2]);
        file->WriteHeader();
        std::string replay = ScratchDirectory::Read(Path());

        // Filled with pairs: the position of a written region, then its length.
        HDWordArray regions;
        file->SetRecorder(&regions);
        file->SetStatus(HOdbBlockFile::kWritingByte, 1);
        // Written while the recorder is on, to show that the status bytes stay out of the regions;
        // the check for positions from 4 upwards depends on it.
        file->WriteStatus();
        file->FreeBlock(blocks[1]);
        file->FreeBlock(blocks[3]);
        file->Allocate(90);
        // Larger than any free block for both growth units, so the file has to grow while it is
        // being recorded.
        file->Allocate(5000);
        file->FreeBlock(blocks[5]);
        file->WriteHeader();
        // The array is local to this round, so the file must let go of it before the round ends.
        file->SetRecorder(nullptr);
        const std::string after = ScratchDirectory::Read(Path());

        // Bytes gained by growth start as zeros here. A grown part that holds anything else and
        // was not recorded therefore shows as a difference.
        replay.resize(after.size());
        for (int32_t i = 0; i < regions.GetSize(); i += 2) {
            const uint32_t position = regions.GetAt(i);
            ASSERT_GE(position, 4u);
            replay.replace(position, regions.GetAt(i + 1), after, position, regions.GetAt(i + 1));
        }
        EXPECT_EQ(replay.substr(4), after.substr(4));
        EXPECT_EQ(ReadBlockLayout(after).problem, "");
        file->Close();
    }
}

} // namespace
