// Tests of HValueList: search by value equality (tag and content) and the
// text references its items hold and give back.
#include "TXTools/values/HValueList.h"

#include <gtest/gtest.h>

namespace {

HValue Int(int32_t n)
{
    HValue value;
    value.SetInt(n);
    return value;
}

HValue Text(const char* text)
{
    HValue value;
    value.SetString(text);
    return value;
}

// The second argument of Find is the node after which the search starts, and nullptr starts at the
// head. Int(1) after the first node passes over the text "1" and the empty value and gives the
// fourth node; after that node it gives nullptr.
TEST(HValueListTest, FindComparesTagAndContent)
{
    HValueList list;
    HValueList::Node* one = list.AddTail(Int(1));
    HValueList::Node* textOne = list.AddTail(Text("1"));
    HValueList::Node* empty = list.AddTail(HValue());
    HValueList::Node* oneAgain = list.AddTail(Int(1));
    struct {
        HValue item;
        HValueList::Node* after;
        HValueList::Node* expected;
    } cases[] = {
        {Int(1), nullptr, one},          {Text("1"), nullptr, textOne}, {HValue(), nullptr, empty},
        {Int(1), one, oneAgain},         {Int(1), oneAgain, nullptr},  {Int(2), nullptr, nullptr},
        {Text("1 "), nullptr, nullptr},
    };
    for (const auto& c : cases)
        EXPECT_EQ(list.Find(c.item, c.after), c.expected) << c.item.GetString();
}

TEST(HValueListTest, TextItemsShareAndReleaseTheBuffer)
{
    HBasicString<> text("shared");
    {
        HValue value;
        value.SetString(text);
        HValueList list;
        list.AddTail(value);
        list.AddHead(value);
        EXPECT_EQ(list.GetHead().GetText(), text.GetText());
        // Four holders count here: text itself, value, and one item at each end of the list.
        // RemoveAt takes the count to 3, RemoveAll to 2, and the end of the block, which destroys
        // value, to 1.
        EXPECT_EQ(text.GetHeader()->refCount, 4);
        list.RemoveAt(list.GetTailPosition());
        EXPECT_EQ(text.GetHeader()->refCount, 3);
        list.RemoveAll();
        EXPECT_EQ(text.GetHeader()->refCount, 2);
    }
    EXPECT_EQ(text.GetHeader()->refCount, 1);
}

} // namespace
