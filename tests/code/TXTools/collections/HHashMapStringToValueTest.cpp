// Tests of HHashMapStringToValue: values stored, looked up and removed by key,
// and the text references its entries hold and give back.
#include "TXTools/collections/HHashMapStringToValue.h"

#include <gtest/gtest.h>

namespace {

TEST(HHashMapStringToValueTest, StoresLooksUpAndRemovesValues)
{
    HHashMapStringToValue map;
    map.SetCaseSensitive(false);
    HValue number;
    number.SetInt(42);
    map.SetAt("Count", number);
    EXPECT_EQ(map["Name"].GetTag(), HValue::kEmpty);
    map["name"].SetString("value");
    EXPECT_EQ(map.GetCount(), 2);

    HValue out;
    EXPECT_TRUE(map.Lookup("COUNT", out));
    EXPECT_EQ(out.GetInt(), 42);
    EXPECT_STREQ(map.GetAt(HBasicString<>("NAME")).GetText(), "value");
    EXPECT_EQ(map.RemoveKey("count"), 1);
    EXPECT_EQ(map.RemoveKey("count"), 0);
    EXPECT_FALSE(map.Lookup("count", out));
    EXPECT_EQ(out.GetInt(), 42);
}

TEST(HHashMapStringToValueTest, EntriesReleaseTheirTexts)
{
    HBasicString<> text("shared");
    HValue value;
    value.SetString(text);
    {
        HHashMapStringToValue map;
        map.SetAt("a", value);
        map.SetAt(HBasicString<>("b"), value);
        EXPECT_EQ(text.GetHeader()->refCount, 4);
        map.RemoveKey("a");
        EXPECT_EQ(text.GetHeader()->refCount, 3);
        // Overwriting a text with a number releases the text too.
        map["b"].SetInt(1);
        EXPECT_EQ(text.GetHeader()->refCount, 2);
        map.SetAt("c", value);
    }
    EXPECT_EQ(text.GetHeader()->refCount, 2);
}

} // namespace
