// Tests of LookupStringTable.
#include "TXTools/strings/StringTable.h"

#include <gtest/gtest.h>

namespace {

const StringTableEntry kTable[] = {
    {"asc", 1, 0},
    {"Desc", 2, 1},
    {"none", 3, 0},
    {"asc", 4, 0},
    {nullptr, 0, 0},
    {"after", 5, 0},
};

TEST(StringTable, Lookup)
{
    const struct {
        const char* key;
        int count;
        int32_t expected;
    } cases[] = {
        {"asc", -1, 1},  {"ASC", -1, 1},   {"Desc", -1, 2}, {"desc", -1, -9},
        {"none", 2, -9}, {"none", 3, 3},   {"after", -1, -9}, {"after", 6, -9},
        {"", -1, -9},    {nullptr, -1, -9},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LookupStringTable(kTable, c.key, -9, c.count), c.expected) << (c.key ? c.key : "(null)");
}

} // namespace
