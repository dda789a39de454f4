// Byte reversal of stored numbers: 2, 4 and 8 bytes reverse, other sizes
// stay as they are.
#include "TXTools/collections/ByteOrder.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

TEST(SwapBytesTest, ReversesOnlyNumberSizes)
{
    struct Case {
        std::vector<unsigned char> bytes;
        std::vector<unsigned char> expected;
    } const cases[] = {
        {{1, 2}, {2, 1}},
        {{1, 2, 3, 4}, {4, 3, 2, 1}},
        {{1, 2, 3, 4, 5, 6, 7, 8}, {8, 7, 6, 5, 4, 3, 2, 1}},
        {{1, 2, 3}, {1, 2, 3}},
        {{1}, {1}},
        {{1, 2, 3, 4, 5, 6}, {1, 2, 3, 4, 5, 6}},
    };
    for (const Case& c : cases) {
        std::vector<unsigned char> bytes = c.bytes;
        SwapBytes(bytes.data(), static_cast<int>(bytes.size()));
        EXPECT_EQ(bytes, c.expected);
    }
}

}  // namespace
