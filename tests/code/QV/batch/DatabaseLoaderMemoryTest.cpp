// The loaders free what they have walked: the peak resident size that one
// walk adds to a fresh process (forked, its peak reset before the walk) is
// about the same for a store of twenty times the records, for both formats
// and with every flag the callers use. The walk at 1,000,000 records is the
// loader memory benchmark's; this check runs in seconds.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ChildPeakMemory.h"
#include "FlatObjectStore.h"
#include "QV/batch/HOdbDatabaseLoader.h"
#include "QV/batch/HSQLiteDatabaseLoader.h"
#include "QV/program/ProgramEntry.h"
#include "ScratchDirectory.h"

namespace {

class DatabaseLoaderMemory : public ::testing::Test {
protected:
    static void SetUpTestSuite() { RegisterStoredClasses(); }
    void SetUp() override
    {
#if defined(__SANITIZE_ADDRESS__)
        // AddressSanitizer keeps freed blocks in quarantine, so the peak size
        // says nothing about what the walk holds.
        GTEST_SKIP() << "peak memory is not the program's under AddressSanitizer";
#endif
    }

    // The walk's growth in KiB over a store of count records; -1 when the
    // walk did not succeed.
    template <class Store, class Loader>
    int64_t WalkGrowth(const char* name, int count, int flags)
    {
        const std::string path = scratch.Path() + "/" + std::to_string(count) + name;
        if (!std::filesystem::exists(path) && !MakeFlatObjectStore<Store>(path, count))
            return -1;
        std::filesystem::remove(path + ".dup");
        const ChildPeakResult peak = MeasureChildPeak([&] {
            Loader loader;
            return loader.Load(path.c_str(), flags) == 1;
        });
        return peak.succeeded ? peak.GrowthKiB() : -1;
    }

    ScratchDirectory scratch;
};

constexpr int kSmall = 4000;
constexpr int kLarge = 80000;
// What twenty times the records may add to a walk's peak, far below what
// the 76,000 more objects (several MiB) or the id tree's nodes of the
// block format (16 bytes a record, over 1 MiB) would take if the walk kept
// them: a little for the block format; for SQLite the library's page
// cache, which fills up to 2,000 KiB as the file grows.
constexpr int64_t kBlockAllowedKiB = 256;
constexpr int64_t kSQLiteAllowedKiB = 2048;
// The rebuild copy of a block-format store keeps its own new id tree until
// its commit writes it: 8 bytes of entry and 8 of cached-object slot a record.
constexpr int64_t kCopyIndexKiB = (kLarge - kSmall) * 16 / 1024;

} // namespace

TEST_F(DatabaseLoaderMemory, TwentyTimesTheRecordsCostTheWalkNoMoreMemory)
{
    constexpr int kChecks = HDatabaseLoader::kLoadObjects | HDatabaseLoader::kCheckMaps;
    constexpr int kAll = kChecks | HDatabaseLoader::kWriteCopy;
    const struct {
        const char* label;
        bool blockFormat;
        int flags;
        int64_t allowedKiB;
    } cases[] = {
        {"block format, load and map check", true, kChecks, kBlockAllowedKiB},
        {"block format, with the rebuild copy", true, kAll, kBlockAllowedKiB + kCopyIndexKiB},
        {"SQLite, load and map check", false, kChecks, kSQLiteAllowedKiB},
        {"SQLite, with the rebuild copy", false, kAll, kSQLiteAllowedKiB},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const auto growth = [&](int count) {
            return c.blockFormat ? WalkGrowth<HOdbDatabase, HOdbDatabaseLoader>(".odb", count, c.flags)
                                 : WalkGrowth<HSQLiteDatabase, HSQLiteDatabaseLoader>(".odbx", count, c.flags);
        };
        const int64_t small = growth(kSmall);
        const int64_t large = growth(kLarge);
        ASSERT_GE(small, 0) << "the walk of the small store failed";
        ASSERT_GE(large, 0) << "the walk of the large store failed";
        EXPECT_LT(large, small + c.allowedKiB) << small << " KiB for " << kSmall << " records, " << large << " KiB for "
                                              << kLarge;
    }
}

// The measure itself: work that holds 16 MiB shows at least that, work that
// frees what it takes shows little.
TEST_F(DatabaseLoaderMemory, TheMeasureSeesWhatTheWorkHolds)
{
    const ChildPeakResult held = MeasureChildPeak([] {
        std::vector<char> block(16 << 20, 'x');
        asm volatile("" : : "g"(block.data()) : "memory");
        return block[12345] == 'x';
    });
    ASSERT_TRUE(held.succeeded);
    EXPECT_GE(held.GrowthKiB(), 16 << 10);
    const ChildPeakResult freed = MeasureChildPeak([] {
        for (int round = 0; round < 64; ++round) {
            std::vector<char> block(256 << 10, 'y');
            asm volatile("" : : "g"(block.data()) : "memory");
            if (block[1000] != 'y')
                return false;
        }
        return true;
    });
    ASSERT_TRUE(freed.succeeded);
    EXPECT_LT(freed.GrowthKiB(), 4 << 10);
}
