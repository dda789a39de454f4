// Entries of the calendar indexes: their exact stored bytes, the orders of
// the spot and banner indexes, and which days an entry spans.
#include <gtest/gtest.h>

#include <string>

#include "CalendarDates.h"
#include "objects/calendar/HBannerItem.h"
#include "objects/store/HDatabaseBuffer.h"
#include "objects/calendar/HSpotItem.h"

namespace {

// Builds entries directly, with no store or map behind them, and checks what an index needs from
// them. The round-trip tests write an entry into a memory buffer, compare the bytes with a literal
// and read them back into a second entry. The order and span tests call the comparison on entries
// built in place, so a failure here points at the entry classes and not at the tree above them.
std::string Written(HCollectionItem& item)
{
    HDatabaseBuffer stream;
    item.Write(stream);
    return std::string(stream.GetBuffer(), static_cast<size_t>(stream.GetPosition()));
}

template <class Item>
void ReadInto(Item& item, const std::string& bytes)
{
    HDatabaseBuffer stream;
    stream.LoadFrom(bytes.data(), static_cast<int32_t>(bytes.size()));
    item.Read(stream);
    // Entries lie back to back in a node record, so a read that stopped short would make the next
    // entry start at the wrong byte.
    EXPECT_EQ(stream.GetRemaining(), 0);
}

// The id stays 0 in these entries, so a comparison between two of them can differ by their times
// alone.
struct Spot : HSpotItem {
    Spot(const HDateTime& start, const HDateTime& end)
    {
        SetStart(start);
        SetEnd(end);
    }
};

} // namespace

TEST(CalendarItemsTest, NewEntriesHoldNoneDatesAndTimes)
{
    HSpotItem spot;
    EXPECT_EQ(spot.GetID(), 0u);
    EXPECT_EQ(spot.GetStart(), HDateTime::None());
    EXPECT_EQ(spot.GetEnd(), HDateTime::None());
    EXPECT_EQ(spot.GetConflict(), 0);
    EXPECT_FALSE(spot.IsRegular());
    HBannerItem banner;
    EXPECT_EQ(banner.GetStart(), HDate::None());
    EXPECT_EQ(banner.GetEnd(), HDate::None());
}

TEST(CalendarItemsTest, SpotEntryIsIdStartAndEndIn20Bytes)
{
    HSpotItem item(0x01020304, nullptr);
    // The id has four different bytes, so a wrong byte order would show: the low byte comes first.
    item.SetStart(At(2024, 3, 30, 23, 5));
    item.SetEnd(At(2024, 4, 2));
    const std::string bytes = Written(item);
    // The length is passed because the literal holds zero bytes, at which a plain C string would
    // end. It adds up as 4 for the id and 8 for each date-time.
    EXPECT_EQ(bytes, std::string("\x04\x03\x02\x01"
                                 "\xE8\x07\x03\x1E\x17\x05\x00\x00"
                                 "\xE8\x07\x04\x02\xFF\xFF\xFF\xFF",
                                 20));
    HSpotItem back;
    back.SetConflict(3);
    ReadInto(back, bytes);
    EXPECT_EQ(back.GetID(), 0x01020304u);
    EXPECT_EQ(back.GetStart(), item.GetStart());
    EXPECT_EQ(back.GetEnd(), item.GetEnd());
}

TEST(CalendarItemsTest, BannerEntryIsIdAndTwoDatesIn12Bytes)
{
    HBannerItem item(7, nullptr);
    item.SetStart(MakeDate(2024, 5, 5));
    item.SetEnd(HDate::None());
    const std::string bytes = Written(item);
    EXPECT_EQ(bytes, std::string("\x07\x00\x00\x00\xE8\x07\x05\x05\x00\x80\xFF\xFF", 12));
    HBannerItem back;
    ReadInto(back, bytes);
    EXPECT_EQ(back.GetID(), 7u);
    EXPECT_EQ(back.GetStart(), MakeDate(2024, 5, 5));
    EXPECT_EQ(back.GetEnd(), HDate::None());
}

TEST(CalendarItemsTest, SpotOrderIsStartThenEndWithUntimedFirst)
{
    const Spot allDay(At(2024, 3, 1), At(2024, 3, 1));
    const Spot tenToEleven(At(2024, 3, 1, 10), At(2024, 3, 1, 11));
    const Spot tenToNoon(At(2024, 3, 1, 10), At(2024, 3, 1, 12));
    // This entry has the latest end of the four yet sorts first: the end decides only between
    // equal starts.
    const Spot dayBefore(At(2024, 2, 29, 23), At(2024, 3, 2, 1));
    EXPECT_LT(allDay.CompareKeys(tenToEleven), 0);
    EXPECT_LT(tenToEleven.CompareKeys(tenToNoon), 0);
    EXPECT_GT(tenToNoon.CompareKeys(tenToEleven), 0);
    EXPECT_LT(dayBefore.CompareKeys(allDay), 0);
    EXPECT_EQ(tenToNoon.CompareKeys(tenToNoon), 0);
}

TEST(CalendarItemsTest, SpotEntrySpansTheDatesOfItsStartAndEndOnly)
{
    // Only one hour falls on each outer day, yet both days count in full, as times play no part in
    // the span.
    const Spot item(At(2024, 3, 1, 23), At(2024, 3, 5, 1));
    const struct {
        HDate date;
        bool spanned;
    } cases[] = {
        {MakeDate(2024, 2, 29), false}, {MakeDate(2024, 3, 1), true}, {MakeDate(2024, 3, 3), true},
        {MakeDate(2024, 3, 5), true},   {MakeDate(2024, 3, 6), false}, {HDate::None(), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(item.SpansDate(c.date), c.spanned) << int(c.date.month) << "/" << int(c.date.day);
}

TEST(CalendarItemsTest, BannerOrderAndSpan)
{
    // Both banners start on 1 May, so their ends, 3 and 9 May, decide the order.
    HBannerItem first;
    first.SetStart(MakeDate(2024, 5, 1));
    first.SetEnd(MakeDate(2024, 5, 3));
    HBannerItem longer;
    longer.SetStart(MakeDate(2024, 5, 1));
    longer.SetEnd(MakeDate(2024, 5, 9));
    EXPECT_LT(first.CompareKeys(longer), 0);
    EXPECT_GT(longer.CompareKeys(first), 0);
    EXPECT_EQ(first.CompareKeys(first), 0);
    EXPECT_TRUE(first.SpansDate(MakeDate(2024, 5, 3)));
    EXPECT_FALSE(first.SpansDate(MakeDate(2024, 5, 4)));
    // The none date sorts below every date, so it lies in no valid span.
    EXPECT_FALSE(first.SpansDate(HDate::None()));
}
