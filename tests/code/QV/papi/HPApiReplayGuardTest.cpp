// The once-only records: a key passes once until its expiry, records past
// their expiry are cleared, and keys differ for every part of a request.
#include "QV/papi/HPApiReplayGuard.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <array>
#include <cstring>
#include <set>
#include <string>

#include "ScratchDirectory.h"

namespace {

TEST(ReplayGuard, AKeyPassesOnceUntilItExpires)
{
    ScratchDirectory scratch;
    const std::string folder = scratch / "seen";
    HPApiReplayGuard guard(folder.c_str());
    const HBasicString<> key = HPApiReplayGuard::MakeKey("hanako", "t1", "n1", "<body/>", 7);
    EXPECT_TRUE(guard.Accept(key, 1000, 900));
    EXPECT_FALSE(guard.Accept(key, 1000, 950));
    EXPECT_TRUE(guard.Accept(HPApiReplayGuard::MakeKey("hanako", "t1", "n2", "<body/>", 7), 1000, 950));
    // Past its expiry the record goes; the request itself is refused by its
    // time stamp before it gets here.
    EXPECT_TRUE(guard.Accept(HPApiReplayGuard::MakeKey("taro", "", "", "", 0), 2000, 1500));
    size_t records = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        (void)entry;
        ++records;
    }
    EXPECT_EQ(records, 1u);
}

TEST(ReplayGuard, KeysDifferForEveryPart)
{
    std::set<std::string> keys;
    for (const auto& parts : {std::array<const char*, 4>{"a", "b", "c", "d"}, {"ab", "", "c", "d"},
                              {"a", "bc", "", "d"}, {"a", "b", "c", "e"}, {"a", "b", "c", ""}}) {
        keys.insert(HPApiReplayGuard::MakeKey(parts[0], parts[1], parts[2], parts[3],
                                              static_cast<int>(std::strlen(parts[3])))
                        .GetText());
    }
    EXPECT_EQ(keys.size(), 5u);
}

TEST(ReplayGuard, WithoutAFolderNothingPasses)
{
    HPApiReplayGuard guard("/proc/no-such-folder/seen");
    EXPECT_FALSE(guard.Accept(HPApiReplayGuard::MakeKey("a", "", "", "", 0), 10, 5));
}

}  // namespace
