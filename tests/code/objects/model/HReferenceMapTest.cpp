// Named reference cells: made once, holding null, and kept at one address.
#include "objects/model/HReferenceMap.h"

#include <gtest/gtest.h>

#include "objects/model/HObject.h"

TEST(HReferenceMapTest, ACellIsMadeOnceAndKeepsWhatItHolds)
{
    // GetCell hands out the address of the cell, not the object, so a caller may keep it and read
    // or write the reference directly through it later.
    HReferenceMap map;
    HObject** cell = map.GetCell("page");
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(*cell, nullptr);
    HObject object;
    *cell = &object;
    for (int i = 0; i < 100; ++i)
        map.GetCell(("other" + std::to_string(i)).c_str());  // growing the map moves no cell
    EXPECT_EQ(map.GetCell("page"), cell);
    EXPECT_EQ(*map.GetCell("page"), &object);
}

TEST(HReferenceMapTest, NamesIgnoreCaseAndFindMakesNoCell)
{
    HReferenceMap map;
    HObject object;
    // Find answers the held object rather than the cell, so a missing name and a cell holding null
    // both give null.
    EXPECT_EQ(map.Find("Page"), nullptr);
    *map.GetCell("page") = &object;
    EXPECT_EQ(map.Find("PAGE"), &object);
    EXPECT_EQ(map.GetCell("Page"), map.GetCell("page"));
}

TEST(HReferenceMapTest, ClearEmptiesEveryCellAndKeepsItsAddress)
{
    HReferenceMap map;
    HObject object;
    HObject** cell = map.GetCell("a");
    *cell = &object;
    // Clearing sets the cells to null without discarding them. An address taken earlier stays
    // usable and is the one the next GetCell answers.
    map.Clear();
    EXPECT_EQ(map.Find("a"), nullptr);
    EXPECT_EQ(map.GetCell("a"), cell);
}
