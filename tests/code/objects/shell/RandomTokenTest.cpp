// Random tokens: the format (40 lower-case hexadecimal digits, 20 numbers
// below 255), and that tokens differ from call to call even within the same
// second, which a time-seeded generator would not give.
#include "objects/shell/RandomToken.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

TEST(RandomTokenTest, FortyLowerCaseHexDigitsNeverThePairFF)
{
    std::set<std::string> seen;
    int pairCounts[256] = {};
    for (int i = 0; i < 2000; ++i) {
        HBasicString<> token;
        MakeRandomToken(token);
        ASSERT_EQ(token.GetLength(), 40);
        std::string text = token.GetText();
        ASSERT_EQ(text.find_first_not_of("0123456789abcdef"), std::string::npos) << text;
        for (int pair = 0; pair < 20; ++pair) {
            int number = std::stoi(text.substr(2 * pair, 2), nullptr, 16);
            ASSERT_NE(number, 255) << text;
            ++pairCounts[number];
        }
        seen.insert(text);
    }
    EXPECT_EQ(seen.size(), 2000u);  // 2000 tokens made within a second all differ
    for (int number = 0; number < 255; ++number)
        EXPECT_GT(pairCounts[number], 60) << number;  // about 157 expected for each of the 255 numbers
}
