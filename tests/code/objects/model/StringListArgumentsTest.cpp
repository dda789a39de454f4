// Reading argument strings in turn: the strings, numbers only from plain
// decimal digits that fit 32 bits, and the shared empty string at the end.
#include "objects/model/StringListArguments.h"

#include <gtest/gtest.h>

TEST(StringListArgumentsTest, StringsThenTheEmptyStringAtTheEnd)
{
    HStringList list;
    list.AddTail("first");
    list.AddTail("");
    HStringList::Node* position = list.GetHeadPosition();
    EXPECT_STREQ(GetNextArgument(position).GetText(), "first");
    EXPECT_STREQ(GetNextArgument(position).GetText(), "");
    EXPECT_EQ(position, nullptr);
    EXPECT_STREQ(GetNextArgument(position).GetText(), "");
    EXPECT_EQ(&GetNextArgument(position), &GetNextArgument(position));
}

TEST(StringListArgumentsTest, NumbersFromDecimalDigitsOnly)
{
    struct Case {
        const char* text;
        uint32_t number;  // 77: the default
    } cases[] = {
        {"0", 0},
        {"12", 12},
        {"007", 7},
        {"4294967295", 4294967295u},
        {"4294967296", 77},  // does not fit: not cut to 0
        {"99999999999999999999", 77},
        {"-1", 77},
        {"+1", 77},
        {" 1", 77},
        {"1x", 77},
        {"", 77},
        {"１", 77},  // a full-width digit is not an ASCII digit
    };
    HStringList list;
    for (const Case& c : cases)
        list.AddTail(c.text);
    HStringList::Node* position = list.GetHeadPosition();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(GetNextArgumentDWord(position, 77), c.number);
    }
    EXPECT_EQ(GetNextArgumentDWord(position, 5), 5u);
}
