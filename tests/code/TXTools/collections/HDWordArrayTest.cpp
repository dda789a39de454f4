// Tests of HDWordArray::Split: which pieces of an id list become numbers and
// what a piece reads as. The values of the wrapping and saturating cases are
// those of a 32-bit C strtoul.
#include "TXTools/collections/HDWordArray.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(HDWordArrayTest, SplitReadsWholeNumbersOnly)
{
    struct {
        const char* text;
        char separator;
        std::vector<uint32_t> appended;
    } cases[] = {
        {"1,0x10,,abc,7", ',', {1, 16, 7}},
        {"010,0X1f,-0", ',', {8, 31, 0}},
        {"9;08;0x", ';', {9}},             // 08 is not octal, 0x has no digits
        {" 5,6 ,+7", ',', {5, 7}},         // leading blanks and a sign are part of a number
        {"-1,-4294967295", ',', {0xFFFFFFFFu, 1}},
        {"4294967295,4294967296,99999999999999999999999", ',', {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu}},
        {"12", ',', {12}},
        {"1 2 3", ' ', {1, 2, 3}},
        {",,,", ',', {}},
        {"", ',', {}},
        {nullptr, ',', {}},
    };
    for (const auto& c : cases) {
        HDWordArray array;
        array.Add(42);
        EXPECT_EQ(array.Split(c.text, c.separator), static_cast<int32_t>(c.appended.size())) << (c.text ? c.text : "(null)");
        std::vector<uint32_t> expected = {42};
        expected.insert(expected.end(), c.appended.begin(), c.appended.end());
        std::vector<uint32_t> actual;
        for (int32_t i = 0; i < array.GetSize(); ++i)
            actual.push_back(array.GetAt(i));
        EXPECT_EQ(actual, expected) << (c.text ? c.text : "(null)");
    }
}

} // namespace
