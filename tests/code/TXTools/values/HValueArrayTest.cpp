// Tests of HValueArray: the splitter's parsed pieces, empty places, and the
// text references that moves keep and removals give back.
#include "TXTools/values/HValueArray.h"

#include <gtest/gtest.h>

namespace {

// Checks how Split turns text into typed values, what new places hold, and how the array counts
// its references to a shared text.
TEST(HValueArrayTest, SplitParsesEachPiece)
{
    HValueArray array;
    // The empty piece between two commas is skipped, so seven pieces give six values. 007 stays a
    // string, while -5 becomes an integer.
    EXPECT_EQ(array.Split("12,x,da.2023.1.2,,-5,007,ts.-1", ','), 6);
    ASSERT_EQ(array.GetSize(), 6);
    struct {
        int32_t tag;
        const char* text;
    } expected[] = {
        {HValue::kInteger, "12"},  {HValue::kString, "x"},   {HValue::kDate, "da.2023.1.2"},
        {HValue::kInteger, "-5"},  {HValue::kString, "007"}, {HValue::kTimeStamp, "ts.-1"},
    };
    for (int32_t i = 0; i < 6; ++i) {
        EXPECT_EQ(array.GetAt(i).GetTag(), expected[i].tag) << i;
        EXPECT_STREQ(array.GetAt(i).GetString(), expected[i].text) << i;
    }
    const HDate* date = array.GetAt(2).GetDate();
    EXPECT_EQ(date->year, 2023);
    EXPECT_EQ(date->month, 1);
    EXPECT_EQ(date->day, 2);

    EXPECT_EQ(array.Split(nullptr, ','), 0);
    EXPECT_EQ(array.Split("", ','), 0);
    EXPECT_EQ(array.Split(";;", ';'), 0);
    // Calls that find no piece return 0 and leave the earlier values in place.
    EXPECT_EQ(array.GetSize(), 6);
}

TEST(HValueArrayTest, NewPlacesHoldTheEmptyValue)
{
    HValueArray array;
    HValue value;
    value.SetString("text");
    array.SetAtGrow(2, value);
    array.RemoveAt(2);
    array.SetSize(4);
    for (int32_t i = 0; i < 4; ++i)
        EXPECT_EQ(array.GetAt(i).GetTag(), HValue::kEmpty) << i;
}

TEST(HValueArrayTest, MovesKeepAndRemovalsReleaseTextReferences)
{
    HBasicString<> text("shared");
    HValue value;
    value.SetString(text);
    {
        HValueArray array;
        for (int i = 0; i < 20; ++i)
            array.Add(value);
        array.InsertAt(0, HValue(), 30);
        // Twenty elements plus text and value make 22; the 30 empty places hold no reference.
        EXPECT_EQ(text.GetHeader()->refCount, 22);
        // Compares addresses, so the text must be shared, not copied.
        EXPECT_EQ(array.GetAt(49).GetText(), text.GetText());
        // Just places 40 to 49 exist, so ten references are given back and 12 remain.
        EXPECT_EQ(array.RemoveAt(40, 100), 40);
        EXPECT_EQ(text.GetHeader()->refCount, 12);
        array.FreeExtra();
        EXPECT_EQ(array.GetAt(39).GetText(), text.GetText());
    }
    EXPECT_EQ(text.GetHeader()->refCount, 2);
}

} // namespace
