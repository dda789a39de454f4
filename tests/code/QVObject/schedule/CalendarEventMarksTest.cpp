// Event marks in the user's personal objects: a normal event's mark follows
// the event to a new date, a banner's across its days, a repeating event's
// stays on its occurrence, a split-off event takes its parent's mark, and
// the purge drops old marks but keeps one that moved later.
#include "QVObject/schedule/CalendarEventMarks.h"

#include <gtest/gtest.h>

#include <string>

#include "QVObject/schedule/CalendarLogic.h"
#include "ScheduleTestSupport.h"
#include "ThrownCode.h"
#include "objects/model/HRecord.h"

namespace {

// Each test gets a "Personal" object on the root and user 7 as the logged-in user. Mark reads a
// mark through the calendar view, while InRecord looks straight into the record kept for a date,
// so a test can tell what the user sees from where the mark is stored.
class EventMarks : public ScheduleTest {
protected:
    void SetUp() override
    {
        // The base class has to run first, since the store used in the next lines belongs to it.
        // The personal object is hung on the root before the login and before a test sets its
        // first mark.
        ScheduleTest::SetUp();
        auto* personal = dynamic_cast<HTarget*>(store.CreateObject("Object"));
        ASSERT_EQ(static_cast<HTarget*>(store.GetRoot())->SetObject("Personal", personal), 1);
        LogIn(7);
    }
    std::string Mark(const HDate& date, uint32_t id)
    {
        std::string mark;
        HObject* view = FindCalendarItem(map, DateArg(date), id);
        EXPECT_NE(view, nullptr);
        return GetEventMark(date, view, mark) ? mark : "<none>";
    }
    bool InRecord(const HDate& date, uint32_t id)
    {
        HRecord* record = GetEventMarkDateRecord(date, false);
        // A date that has no record at all counts as not holding the mark, so the null check must
        // come before HasValue.
        return record && record->HasValue(id);
    }
    uint32_t OneOff(const HDate& date) { return Add(NewEvent({7}, {}), SpanArgs(At(date, 9), At(date, 10))); }
};

TEST_F(EventMarks, ANormalEventsMarkFollowsTheEvent)
{
    const HDate may3 = Day(2024, 5, 3);
    const HDate may5 = Day(2024, 5, 5);
    const uint32_t id = OneOff(may3);
    EXPECT_EQ(SetEventMark(may3, id, false, false, "✓"), 1);
    EXPECT_EQ(Mark(may3, id), "✓");
    ScheduleArgs moved = SpanArgs(At(may5, 9), At(may5, 10));
    // The event is moved through the map itself and not through the mark functions. The mark is
    // read for May 5 before the records are looked at, so the two record checks describe the state
    // after that read.
    ASSERT_EQ(map->ChangeEvent(DateArg(may3), id, moved), 1);
    EXPECT_EQ(Mark(may5, id), "✓");
    EXPECT_FALSE(InRecord(may3, id));
    EXPECT_TRUE(InRecord(may5, id));
    // Clearing removes both places.
    SetEventMark(may5, id, false, false, "");
    EXPECT_EQ(GetEventMarkEntry(id, false), nullptr);
    EXPECT_FALSE(InRecord(may5, id));
    EXPECT_EQ(Mark(may5, id), "<none>");
}

TEST_F(EventMarks, ABannersMarkCarriesAcrossItsDays)
{
    HCalendarEvent* event = NewEvent({7}, {});
    event->SetProperty("Banner", 1);
    const uint32_t id =
        Add(event, SpanArgs(HDateTime{Day(2024, 6, 1), HTime::None()}, HDateTime{Day(2024, 6, 3), HTime::None()}));
    // The mark is set on June 1 and read on June 2. The banner record then holds "da.2024.6.2:★",
    // with the date of the day read and not the day it was set on, so the order of these lines
    // matters.
    SetEventMark(Day(2024, 6, 1), id, true, false, "★");
    EXPECT_EQ(Mark(Day(2024, 6, 2), id), "★");
    EXPECT_STREQ(GetEventMarkBannerRecord()->GetValue(id)->GetString(), "da.2024.6.2:★");
}

TEST_F(EventMarks, ARepeatingEventsMarkStaysOnItsOccurrenceAndPassesToASplitOffEvent)
{
    const HDate monday = Day(2024, 5, 6);
    const HDate nextMonday = Day(2024, 5, 13);
    // May 1, 2024 is a Wednesday and the rule asks for day 1 of the week, so the first occurrence
    // is Monday, May 6, and the next one May 13.
    const uint32_t series = Add(NewEvent({7}, {}), RuleArgs(Day(2024, 5, 1), HDate::None(), Clock(9), Clock(10), "week", 1));
    SetEventMark(monday, series, false, true, "済");
    EXPECT_EQ(Mark(monday, series), "済");
    EXPECT_EQ(Mark(nextMonday, series), "<none>");
    // The occurrence split off as an event of its own that names the series.
    HCalendarEvent* split = NewEvent({7}, {});
    // The new event is tied to the series by this list of ids alone. Reading its mark on that
    // Monday must return the mark of the series, take it out of the date record under the series
    // id and leave an entry under the new id.
    split->SetObject("DeletedSplitParents", Ids({series}));
    const uint32_t id = Add(split, SpanArgs(At(monday, 9), At(monday, 10)));
    EXPECT_EQ(Mark(monday, id), "済");
    EXPECT_FALSE(InRecord(monday, series));
    EXPECT_NE(GetEventMarkEntry(id, false), nullptr);
}

TEST_F(EventMarks, ThePurgeDropsOldMarksAndKeepsMovedOnes)
{
    const HDate old = Day(2023, 5, 1);
    const HDate cutoff = Day(2023, 5, 10);
    const uint32_t stays = OneOff(old);
    const uint32_t goes = OneOff(old);
    SetEventMark(old, stays, false, false, "a");
    SetEventMark(old, goes, false, false, "b");
    // Neither 999 nor 555 is the id of an event made here: the purge has to work from the mark
    // records alone. 999 is dated after the cutoff and stays, while the banner mark 555 is dated
    // before it and goes.
    SetEventMark(Day(2023, 6, 1), 999, false, true, "c");
    SetEventMark(old, 555, true, false, "d");
    // Moving the date inside the entry to June 1 puts it past the cutoff of May 10, while the
    // record of May 1 still lists the id. The purge must go by the entry's date, so this mark
    // survives in both places.
    GetEventMarkEntry(stays, false)->SetProperty("Date", DateArg(Day(2023, 6, 1)));
    DeleteEventMarksBefore(cutoff);
    EXPECT_NE(GetEventMarkEntry(stays, false), nullptr);
    EXPECT_EQ(GetEventMarkEntry(goes, false), nullptr);
    EXPECT_TRUE(InRecord(old, stays));
    EXPECT_FALSE(InRecord(old, goes));
    EXPECT_TRUE(InRecord(Day(2023, 6, 1), 999));
    EXPECT_FALSE(GetEventMarkBannerRecord()->HasValue(555));
}

TEST_F(EventMarks, BadArgumentsAndGuests)
{
    EXPECT_EQ(ThrownCode<HServerException>([] { SetEventMark(HDate::None(), 5, false, false, "x"); }), 501);
    EXPECT_EQ(ThrownCode<HServerException>([] { SetEventMark(Day(2024, 5, 1), 0, false, false, "x"); }), 501);
    // The two calls above fail with user 7 logged in, so their 501 is about the missing date and
    // the zero id. Here both arguments are usable and the refusal comes from the login.
    LogIn(0);
    EXPECT_EQ(ThrownCode<HServerException>([] { SetEventMark(Day(2024, 5, 1), 5, false, false, "x"); }), 10102);
}

} // namespace
