/*
 * Runs SplitMailAddress over a table of texts with quoted names, angle brackets, trailing or
 * leading parentheses and stray spaces, and compares the name and address it hands back.
 */
#include "QVObject/MailAddressSplit.h"

#include <gtest/gtest.h>

namespace {

TEST(MailAddressSplitTest, SplitsNameAndAddress)
{
    struct Case {
        const char* text;
        const char* name;
        const char* address;
    } cases[] = {
        {"Taro Yamada <taro@example.jp>", "Taro Yamada", "taro@example.jp"},
        {"\"Yamada <Sales>\" <taro@example.jp>", "Yamada <Sales>", "taro@example.jp"},
        {"\" spaced \" <a@b>", " spaced ", "a@b"},
        {"<taro@example.jp> Taro", "Taro", "taro@example.jp"},
        {"taro@example.jp (Taro Yamada)", "Taro Yamada", "taro@example.jp"},
        {"(Taro) taro@example.jp", "Taro", "taro@example.jp"},
        {"  taro@example.jp  ", "untouched", "taro@example.jp"},
        {">odd< a@b", "untouched", ">odd< a@b"},
        {"", "untouched", ""},
    };
    for (const Case& c : cases) {
        // Both outputs start with marker values: a text without a name must leave "untouched"
        // standing, while "old" must always be replaced, even by an empty address.
        HBasicString<> name("untouched");
        HBasicString<> address("old");
        SplitMailAddress(c.text, name, address);
        EXPECT_STREQ(name.GetText(), c.name) << c.text;
        EXPECT_STREQ(address.GetText(), c.address) << c.text;
    }
}

}  // namespace
