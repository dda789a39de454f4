// Random follows the Windows C library's generator seeded with a millisecond
// value: the published first numbers after seed 1 pin the formula, and the
// numbers drawn here must continue the sequence of some seed from 0 to 999.
#include "TXTools/crypto/Random.h"

#include <algorithm>
#include <cstdint>
#include <gtest/gtest.h>
#include <vector>

namespace {

std::vector<int> Sequence(uint32_t seed, size_t count)
{
    std::vector<int> numbers;
    for (size_t i = 0; i < count; ++i) {
        seed = seed * 214013u + 2531011u;
        numbers.push_back(static_cast<int>((seed >> 16) & 0x7FFF));
    }
    return numbers;
}

TEST(RandomTest, ReferenceGeneratorMatchesThePublishedSequence)
{
    EXPECT_EQ(Sequence(1, 5), (std::vector<int>{41, 18467, 6334, 26500, 19169}));
}

TEST(RandomTest, DrawsTheSequenceOfAMillisecondSeed)
{
    std::vector<int> drawn;
    for (int i = 0; i < 6; ++i)
        drawn.push_back(Random());
    for (int n : drawn) {
        EXPECT_GE(n, 0);
        EXPECT_LE(n, 32767);
    }
    // Other tests may have drawn numbers first: look for the run anywhere early on.
    bool found = false;
    for (uint32_t seed = 0; seed < 1000 && !found; ++seed) {
        const std::vector<int> numbers = Sequence(seed, 1000);
        found = std::search(numbers.begin(), numbers.end(), drawn.begin(), drawn.end()) != numbers.end();
    }
    EXPECT_TRUE(found);
}

}  // namespace
