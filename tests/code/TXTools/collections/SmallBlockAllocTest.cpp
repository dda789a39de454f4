// Tests of the small-block pool: size classes, reuse of freed blocks, heap
// blocks above 512 bytes, reallocation, and that no two live blocks overlap
// while chunks are refilled, remainders shelved and free blocks recycled.
#include "TXTools/collections/SmallBlockAlloc.h"

#include <gtest/gtest.h>
#include <time.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "TXTools/process/HException.h"

// Lets the sanitizer build report a failed huge malloc as null, as the heap does.
extern "C" const char* __asan_default_options() { return "allocator_may_return_null=1"; }

namespace {

#if QV_SYSTEM_ALLOCATOR
constexpr bool kPooled = false;
#else
constexpr bool kPooled = true;
#endif

#define REQUIRE_POOL() \
    if (!kPooled)      \
    GTEST_SKIP() << "blocks come from malloc in this build"

TEST(SmallBlockAlloc, RoundUpToBlock)
{
    const struct {
        size_t size, rounded;
    } cases[] = {{0, 0}, {1, 16}, {15, 16}, {16, 16}, {17, 32}, {512, 512}, {513, 528}};
    for (const auto& c : cases)
        EXPECT_EQ(RoundUpToBlock(c.size), c.rounded) << c.size;
}

TEST(SmallBlockAlloc, NullAndZeroAreNoOps)
{
    EXPECT_EQ(SmallBlockAlloc(0), nullptr);
    EXPECT_EQ(SmallBlockSize(nullptr), 0u);
    SmallBlockFree(nullptr);
    void* block = SmallBlockRealloc(nullptr, 10);
    ASSERT_NE(block, nullptr);
    EXPECT_GE(SmallBlockSize(block), 10u);
    EXPECT_EQ(SmallBlockRealloc(block, 0), nullptr);
}

TEST(SmallBlockAlloc, SizesShareClassesBySixteen)
{
    REQUIRE_POOL();
    const struct {
        size_t request, size;
    } cases[] = {{1, 16}, {16, 16}, {17, 32}, {500, 512}, {512, 512}, {513, 528}, {5000, 5008}};
    for (const auto& c : cases) {
        void* block = SmallBlockAlloc(c.request);
        EXPECT_EQ(SmallBlockSize(block), c.size) << c.request;
        SmallBlockFree(block);
    }
}

TEST(SmallBlockAlloc, FreedBlockIsReusedForSameClass)
{
    REQUIRE_POOL();
    void* one = SmallBlockAlloc(1);
    SmallBlockFree(one);
    void* sixteen = SmallBlockAlloc(16);
    EXPECT_EQ(sixteen, one);
    SmallBlockFree(sixteen);
    void* seventeen = SmallBlockAlloc(17);
    EXPECT_NE(seventeen, one);
    SmallBlockFree(seventeen);
}

TEST(SmallBlockAlloc, CountersFollowSmallBlocksButNotHeapBlocks)
{
    REQUIRE_POOL();
    void* warm = SmallBlockAlloc(40);  // make sure the class has a filled free list
    const size_t before = GetSmallBlockFreeBytes();
    void* block = SmallBlockAlloc(40);
    EXPECT_EQ(GetSmallBlockFreeBytes(), before - 56);
    SmallBlockFree(block);
    EXPECT_EQ(GetSmallBlockFreeBytes(), before);

    const size_t total = GetSmallBlockTotalBytes();
    void* large = SmallBlockAlloc(513);
    EXPECT_EQ(GetSmallBlockFreeBytes(), before);
    EXPECT_EQ(GetSmallBlockTotalBytes(), total);
    SmallBlockFree(large);
    EXPECT_EQ(GetSmallBlockFreeBytes(), before);
    EXPECT_LE(GetSmallBlockFreeBytes(), GetSmallBlockTotalBytes());
    SmallBlockFree(warm);
}

TEST(SmallBlockAlloc, ReallocKeepsBlockWhenItFits)
{
    void* block = SmallBlockAlloc(100);
    std::memset(block, 'x', 100);
    EXPECT_EQ(SmallBlockRealloc(block, 50), block);
    EXPECT_EQ(SmallBlockRealloc(block, 100), block);
    if (kPooled) {
        EXPECT_EQ(SmallBlockRealloc(block, 112), block);
    }
    EXPECT_EQ(std::memcmp(block, std::string(100, 'x').data(), 100), 0);
    SmallBlockFree(block);
}

TEST(SmallBlockAlloc, ReallocMovesContentsWhenGrowing)
{
    // Across the small/heap boundary in both directions.
    const struct {
        size_t from, to;
    } cases[] = {{20, 200}, {200, 600}, {600, 5000}, {5000, 30}};
    for (const auto& c : cases) {
        auto* block = static_cast<unsigned char*>(SmallBlockAlloc(c.from));
        for (size_t i = 0; i < c.from; ++i)
            block[i] = static_cast<unsigned char>(i * 7);
        auto* moved = static_cast<unsigned char*>(SmallBlockRealloc(block, c.to));
        ASSERT_NE(moved, nullptr);
        EXPECT_GE(SmallBlockSize(moved), c.to);
        const size_t kept = c.from < c.to ? c.from : c.to;
        for (size_t i = 0; i < kept; ++i)
            ASSERT_EQ(moved[i], static_cast<unsigned char>(i * 7)) << c.from << "->" << c.to << " at " << i;
        SmallBlockFree(moved);
    }
}

// Fills many blocks of mixed sizes with their own byte and checks every byte
// afterwards: overlapping blocks (a wrong refill, remainder or reuse step)
// show as a foreign byte.
TEST(SmallBlockAlloc, LiveBlocksNeverOverlap)
{
    struct Live {
        unsigned char* data;
        size_t size;
        unsigned char fill;
    };
    std::vector<Live> live;
    uint32_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return seed >> 8;
    };
    auto check = [](const Live& block) {
        for (size_t i = 0; i < block.size; ++i)
            if (block.data[i] != block.fill)
                return false;
        return true;
    };
    for (int round = 0; round < 40000; ++round) {
        if (!live.empty() && next() % 3 == 0) {
            const size_t victim = next() % live.size();
            ASSERT_TRUE(check(live[victim])) << "round " << round;
            SmallBlockFree(live[victim].data);
            live[victim] = live.back();
            live.pop_back();
        } else {
            const size_t size = 1 + next() % (round % 5 == 0 ? 700 : 520);
            const auto fill = static_cast<unsigned char>(next());
            auto* data = static_cast<unsigned char*>(SmallBlockAlloc(size));
            ASSERT_GE(SmallBlockSize(data), size);
            ASSERT_EQ(reinterpret_cast<uintptr_t>(data) % 8, 0u);
            std::memset(data, fill, size);
            live.push_back({data, size, fill});
        }
    }
    for (const Live& block : live) {
        EXPECT_TRUE(check(block));
        SmallBlockFree(block.data);
    }
    if (kPooled) {
        EXPECT_LE(GetSmallBlockFreeBytes(), GetSmallBlockTotalBytes());
    }
}

// Frees a large share of the pool in big blocks, then asks for small ones:
// the pool recycles idle free blocks as chunks instead of growing.
TEST(SmallBlockAlloc, IdleFreeBlocksServeOtherSizes)
{
    REQUIRE_POOL();
    // Enough big blocks that, once freed, they are three quarters of the pool.
    const size_t bigCount = (3 * GetSmallBlockTotalBytes()) / 520 + 4000;
    std::vector<void*> big;
    for (size_t i = 0; i < bigCount; ++i)
        big.push_back(SmallBlockAlloc(512));
    for (void* block : big)
        SmallBlockFree(block);
    const size_t total = GetSmallBlockTotalBytes();
    // A quarter of the freed bytes in small blocks keeps the idle share above half.
    const size_t smallCount = bigCount * 520 / 4 / 56;
    std::vector<unsigned char*> small;
    for (size_t i = 0; i < smallCount; ++i) {
        auto* block = static_cast<unsigned char*>(SmallBlockAlloc(48));
        std::memset(block, i & 0xFF, 48);
        small.push_back(block);
    }
    EXPECT_EQ(GetSmallBlockTotalBytes(), total);
    for (size_t i = 0; i < small.size(); ++i) {
        ASSERT_EQ(small[i][0], i & 0xFF);
        ASSERT_EQ(small[i][47], i & 0xFF);
        SmallBlockFree(small[i]);
    }
}

// Blocks freed far apart from each other (a large map torn down out of
// address order) come back in address order, so that what is built next
// lies together; blocks freed in the order they were handed out keep
// last-in-first-out reuse. Each case uses a size class of its own.
TEST(SmallBlockAlloc, ScatteredFreesAreReusedInAddressOrder)
{
    REQUIRE_POOL();
    constexpr size_t kCount = 4096;
    const struct {
        size_t size;
        bool shuffled;
    } cases[] = {{440, true}, {424, false}};
    for (const auto& c : cases) {
        std::vector<void*> blocks;
        for (size_t i = 0; i < kCount; ++i)
            blocks.push_back(SmallBlockAlloc(c.size));
        std::vector<void*> freeOrder = blocks;
        if (c.shuffled) {
            uint32_t seed = 99;
            for (size_t i = freeOrder.size() - 1; i > 0; --i) {
                seed = seed * 1103515245u + 12345u;
                std::swap(freeOrder[i], freeOrder[(seed >> 8) % (i + 1)]);
            }
        }
        for (void* block : freeOrder)
            SmallBlockFree(block);
        std::vector<uintptr_t> reused;
        for (size_t i = 0; i < kCount; ++i)
            reused.push_back(reinterpret_cast<uintptr_t>(SmallBlockAlloc(c.size)));
        if (c.shuffled) {
            EXPECT_TRUE(std::is_sorted(reused.begin(), reused.end())) << c.size;
        } else {
            EXPECT_EQ(reused.front(), reinterpret_cast<uintptr_t>(freeOrder.back())) << c.size;
        }
        for (uintptr_t block : reused)
            SmallBlockFree(reinterpret_cast<void*>(block));
    }
}

std::vector<size_t> Shuffled(size_t count, uint32_t seed)
{
    std::vector<size_t> order(count);
    for (size_t i = 0; i < count; ++i)
        order[i] = i;
    for (size_t i = count - 1; i > 0; --i) {
        seed = seed * 1103515245u + 12345u;
        std::swap(order[i], order[(seed >> 8) % (i + 1)]);
    }
    return order;
}

double ThreadCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// A long free list in address order whose head is used and freed in
// scattered order again and again, as a long process repeats one listing:
// putting the head back in order costs about as much as the round that
// scattered it, not as much as the whole list, so no round pauses far
// beyond the others. The rounds' own blocks still come back in order after
// every few rounds.
TEST(SmallBlockAlloc, ReorderingTheHeadOfALongFreeListCostsNoPause)
{
    REQUIRE_POOL();
    constexpr size_t kSize = 360;
    constexpr size_t kResting = 30000;
    constexpr size_t kRound = 4096;
    std::vector<void*> blocks(kResting);
    for (void*& block : blocks)
        block = SmallBlockAlloc(kSize);
    for (size_t i : Shuffled(kResting, 5))
        SmallBlockFree(blocks[i]);
    SmallBlockFree(SmallBlockAlloc(kSize));  // the scattered teardown is put in order
    const std::vector<size_t> order = Shuffled(kRound, 11);
    std::vector<double> seconds;
    int roundsInOrder = 0;
    for (int round = 0; round < 120; ++round) {
        const double start = ThreadCpuSeconds();
        for (size_t i = 0; i < kRound; ++i)
            blocks[i] = SmallBlockAlloc(kSize);
        roundsInOrder += round > 0 && std::is_sorted(blocks.begin(), blocks.begin() + kRound);
        for (size_t i : order)
            SmallBlockFree(blocks[i]);
        seconds.push_back(ThreadCpuSeconds() - start);
    }
    EXPECT_GE(roundsInOrder, 15);
    std::sort(seconds.begin(), seconds.end());
    const double median = seconds[seconds.size() / 2];
    const double p90 = seconds[seconds.size() * 9 / 10];
    EXPECT_LT(p90, 6 * median) << "median " << median * 1e6 << " us, 90th percentile " << p90 * 1e6 << " us";
}

// A scattered teardown far longer than one sort orders still hands out the
// blocks it reuses first in address order, and every block once.
TEST(SmallBlockAlloc, ALongScatteredTeardownComesBackInOrderAtItsHead)
{
    REQUIRE_POOL();
    constexpr size_t kSize = 456;
    constexpr size_t kCount = 50000;
    constexpr size_t kHead = 1024;
    std::vector<void*> blocks(kCount);
    for (void*& block : blocks)
        block = SmallBlockAlloc(kSize);
    for (size_t i : Shuffled(kCount, 17))
        SmallBlockFree(blocks[i]);
    std::vector<void*> reused(kCount);
    for (void*& block : reused)
        block = SmallBlockAlloc(kSize);
    EXPECT_TRUE(std::is_sorted(reused.begin(), reused.begin() + kHead));
    std::vector<void*> before = blocks;
    std::sort(before.begin(), before.end());
    std::vector<void*> after = reused;
    std::sort(after.begin(), after.end());
    EXPECT_EQ(after, before);
    for (void* block : reused)
        SmallBlockFree(block);
}

TEST(SmallBlockAlloc, ExhaustedHeapThrowsBadAlloc)
{
    EXPECT_THROW(SmallBlockAlloc(SIZE_MAX / 2), HBadAllocException);
    try {
        SmallBlockAlloc(SIZE_MAX / 2);
    } catch (const HBadAllocException& e) {
        EXPECT_EQ(e.GetSourceFile(), nullptr);
    }
}

}  // namespace
