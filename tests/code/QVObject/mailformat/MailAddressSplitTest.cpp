/*
 * Checks how the text of a mail address field is split into display name and address, first by
 * plain splitting, then with the name decoded too. Both tests walk a table and prefill the output
 * strings, so a row also shows whether an output is overwritten or left alone.
 */
#include "QVObject/mailformat/MailAddressSplit.h"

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
        // Rows expecting "untouched" have no name to find, and the call leaves this value
        // standing; the address is replaced even by an empty one.
        HBasicString<> name("untouched");
        HBasicString<> address("old");
        SplitMailAddress(c.text, name, address);
        EXPECT_STREQ(name.GetText(), c.name) << c.text;
        EXPECT_STREQ(address.GetText(), c.address) << c.text;
    }
}

TEST(MailAddressSplitTest, DecodesDisplayNames)
{
    // Decoded names come back with parentheses and backslashes escaped by a backslash, and with an
    // e plus combining accent composed into one character.
    struct Case {
        const char* text;
        const char* name;
        const char* address;
    } cases[] = {
        {"=?UTF-8?B?IuWxseeUsCI=?= <taro@example.jp>", "山田", "taro@example.jp"},
        {"=?ISO-2022-JP?B?GyRCOzNFRBsoQg==?= (Sales) <t@x>", "山田 \\(Sales\\)", "t@x"},
        {"\"a \\ b\" <t@x>", "a \\\\ b", "t@x"},
        {"Cafe\xcc\x81 <t@x>", "Caf\xc3\xa9", "t@x"},
        {"t@x", "", "t@x"},
    };
    for (const Case& c : cases) {
        // Here a missing name clears the output: "t@x" turns "old" into an empty string.
        HBasicString<> name("old");
        HBasicString<> address("old");
        SplitAndDecodeMailAddress(c.text, name, address);
        EXPECT_STREQ(name.GetText(), c.name) << c.text;
        EXPECT_STREQ(address.GetText(), c.address) << c.text;
    }
}

}  // namespace
