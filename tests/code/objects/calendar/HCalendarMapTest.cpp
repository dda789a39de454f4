// The calendar map: adding events from argument lists (forms, checks, and
// that a refused event leaves no stored orphan and no wrong count), moving,
// ending and removing them, exception dates, purging, and the record that
// brings both indexes back after a reload.
#include "objects/calendar/HCalendarMap.h"

#include <gtest/gtest.h>

#include <set>

#include "CalendarFixture.h"
#include "ThrownCode.h"
#include "objects/model/HObjectRegistry.h"
#include "objects/calendar/HRegularItem.h"
#include "objects/model/HVector.h"

namespace {

// A calendar map whose hooks a test can turn down.
struct HookedCalendar : HCalendarMap {
    static constexpr const char* kClassName = "TestHookedCalendar";
    using HCalendarMap::HCalendarMap;
    const char* ClassName() const override { return kClassName; }
    // The hooks only read the fields below, so a test can add its events with everything allowed
    // and turn a hook down just before the call it is about.
    bool CanMoveEvent(const HValue&, const HDateTime&, const HDateTime&, HObject*) override { return allowMove; }
    bool CanDeleteEvent(HObject*) override { return allowDelete; }
    bool KeepOnPurge(const HValue&, uint32_t id) override { return keep.count(id) != 0; }

    bool allowMove = true;
    bool allowDelete = true;
    std::set<uint32_t> keep;
};

// Registers the class during static initialization, before the first test asks for such a map.
const HObjectRegister<HookedCalendar> g_hookedCalendar;

HDateTime AtTime(const HDate& date, int hour)
{
    return HDateTime{date, TimeOfDay(hour)};
}

class HCalendarMapTest : public CalendarTest {
protected:
    // Stores the map under the root, because a map without an id refuses new events. The caller
    // still has to assign the result to map, or the fixture's helpers go on using the plain one.
    HookedCalendar* NewHookedMap()
    {
        auto* hooked = New<HookedCalendar>();
        EXPECT_EQ(Root()->SetObject("Hooked", hooked), 1);
        return hooked;
    }
    // The events listed on the day, by id, in display order.
    std::vector<uint32_t> Day(const HDate& date)
    {
        std::vector<uint32_t> ids;
        HObject* day = map->Lookup(DateValue(date));
        HCollection* collection = InterfaceOf<HCollection>(day);
        // Without a collection the list comes back empty, so an expectation of an empty day does
        // not tell a refused lookup from a day without events.
        if (!collection)
            return ids;
        for (HIterator* walk = collection->GetIterator(); walk->HasNext();)
            ids.push_back(walk->GetNext()->GetID());
        return ids;
    }
    // Commits before it asks, so the answer reflects additions and removals made just before.
    // Calling it therefore writes to the store and is not a mere query.
    bool IsStored(uint32_t id)
    {
        store.Commit(0);
        return store.Contains(id);
    }
};

} // namespace

TEST_F(HCalendarMapTest, CountsBothIndexesAndKeepsThemOverAReload)
{
    const HDate day = MakeDate(2024, 3, 1);
    for (int hour : {9, 11, 13})
        AddEvent(DayArgs(day, hour, hour + 1));
    AddEvent(RegularArgs(day, HDate::None(), 8, 9, "day", 0));
    // 1 March 2024 is a Friday, so the weekday series falls on it too, and the day lists all five
    // events.
    AddEvent(RegularArgs(day, MakeDate(2024, 3, 31), 17, 18, "weekday", 0));
    EXPECT_EQ(Count(), 5);
    ReloadMap();
    EXPECT_EQ(Count(), 5);
    EXPECT_EQ(map->GetSpotMap().GetEntryCount(), 3);
    EXPECT_EQ(map->GetRegularMap().GetEntryCount(), 2);
    EXPECT_EQ(Day(day).size(), 5u);
}

TEST_F(HCalendarMapTest, RecordIsTheTwoCountsAndRootIds)
{
    AddEvent(DayArgs(MakeDate(2024, 3, 1), 9, 10));
    // The record is only up to date after the commit. The payload is its last 16 bytes, and what
    // precedes them is left unchecked here.
    store.Commit(0);
    const std::string& record = store.GetRecords().at(map->GetID());
    const std::string payload = record.substr(record.size() - 16);
    // Reads a 32-bit number with its lowest byte first, starting from the highest byte and
    // shifting. The cast to unsigned char keeps bytes above 127 from being extended with sign
    // bits. For the bytes 1, 0, 0, 0 the result is 1.
    auto word = [&](int at) {
        uint32_t value = 0;
        for (int i = 3; i >= 0; --i)
            value = value << 8 | static_cast<unsigned char>(payload[at + i]);
        return value;
    };
    // The four words are the spot count, the spot root, the regular count and the regular root.
    // The regular index has no events, so both its words are 0.
    EXPECT_EQ(word(0), 1u);
    EXPECT_EQ(word(4), map->GetSpotMap().GetRootID());
    EXPECT_NE(word(4), 0u);
    EXPECT_EQ(word(8), 0u);
    EXPECT_EQ(word(12), 0u);
}

TEST_F(HCalendarMapTest, RefusedFormsThrowTheirCodeAndLeaveNoEventBehind)
{
    const HDate day = MakeDate(2024, 3, 1);
    // A value of the time kind that holds no time. It passes the check of the argument's kind,
    // where a wholly empty value fails with 10405 or 10406, and so reaches the check of start
    // against end, which gives 10411.
    HValue noneTime;
    noneTime.SetTime(HTime::None());
    // The number of values picks the form: six for a regular event, three for one day, two for a
    // span of date-times. Most codes name the argument of the wrong kind. 10411 stands for times
    // or spans in the wrong order or an end time without a start, and 10401 covers values that
    // make no valid date, kind, day or period.
    const struct {
        const char* what;
        Args args;
        int code;
    } cases[] = {
        {"kind name not in the table", RegularArgs(day, HDate::None(), 9, 10, "weekly", 1), 10401},
        {"weekly on day 7", RegularArgs(day, HDate::None(), 9, 10, "week", 7), 10401},
        {"monthly on day 32", RegularArgs(day, HDate::None(), 9, 10, "month", 32), 10401},
        {"period start after its end", RegularArgs(day, MakeDate(2024, 2, 1), 9, 10, "day", 0), 10401},
        {"every other week without a first date", RegularArgs(HDate::None(), HDate::None(), 9, 10, "twoweek", 1), 10401},
        {"regular start time after end time", RegularArgs(day, HDate::None(), 11, 10, "day", 0), 10411},
        {"regular end time without start time",
         Args{DateValue(day), HValue(), noneTime, TimeValue(10), TextValue("day"), IntValue(0)}, 10411},
        {"regular start not a date", Args{TextValue("x"), HValue(), TimeValue(9), TimeValue(10), TextValue("day"), IntValue(0)}, 10402},
        {"regular start time not a time", Args{DateValue(day), HValue(), IntValue(9), TimeValue(10), TextValue("day"), IntValue(0)}, 10405},
        {"regular end time not a time", Args{DateValue(day), HValue(), TimeValue(9), HValue(), TextValue("day"), IntValue(0)}, 10406},
        {"regular kind not a text", Args{DateValue(day), HValue(), TimeValue(9), TimeValue(10), IntValue(0), IntValue(0)}, 10409},
        {"regular day not an integer", Args{DateValue(day), HValue(), TimeValue(9), TimeValue(10), TextValue("day"), TextValue("1")}, 10410},
        {"one day, start after end", DayArgs(day, 10, 9), 10411},
        {"one day, date not a date", Args{TextValue("x"), TimeValue(9), TimeValue(10)}, 10401},
        {"one day, start not a time", Args{DateValue(day), HValue(), TimeValue(10)}, 10405},
        {"one day, end not a time", Args{DateValue(day), TimeValue(9), HValue()}, 10406},
        {"one day, invalid date", DayArgs(MakeDate(2023, 2, 29), 9, 10), 10401},
        {"two values, start not a date-time", Args{DateValue(day), DateTimeValue(AtTime(day, 9))}, 10407},
        {"two values, end not a date-time", Args{DateTimeValue(AtTime(day, 9)), DateValue(day)}, 10408},
        {"end time without start time", SpanArgs(At(2024, 3, 1), At(2024, 3, 2, 10)), 10411},
        {"untimed start date after end date", SpanArgs(At(2024, 3, 2), At(2024, 3, 1)), 10411},
        {"timed start after end", SpanArgs(At(2024, 3, 2, 9), At(2024, 3, 1, 10)), 10411},
    };
    for (const auto& c : cases) {
        HTarget* event = NewEvent();
        // AddNewEvent takes its arguments by non-const reference, while the table is const, hence
        // the cast.
        EXPECT_EQ(ThrownCode<HServerException>([&] { map->AddNewEvent(const_cast<Args&>(c.args), event); }), c.code)
            << c.what;
        EXPECT_EQ(event->GetID(), 0u) << c.what << ": the refused event was stored";
        // Checked after each case, so a count that went up is reported with the case that caused
        // it.
        EXPECT_EQ(Count(), 0) << c.what;
    }
    // Reading the map back from its record shows that no refused event left a count or an entry
    // there either.
    ReloadMap();
    EXPECT_EQ(Count(), 0);
    EXPECT_TRUE(Day(day).empty());
}

TEST_F(HCalendarMapTest, AcceptsTheEdgesOfEachForm)
{
    const HDate day = MakeDate(2024, 3, 1);
    // These are the last accepted values next to the refused ones: day 31 of a month against 32,
    // day 6 of a week against 7. Day 0 is allowed for a month as well, and the kind name may be in
    // capitals.
    AddEvent(RegularArgs(day, HDate::None(), 9, 10, "month", 31));
    AddEvent(RegularArgs(day, HDate::None(), 9, 10, "MONTH", 0));
    AddEvent(RegularArgs(day, HDate::None(), 9, 10, "week", 6));
    // The end has an earlier time of day than the start, which is fine as the dates differ. Within
    // one day, start and end may be equal, as in the last form below.
    AddEvent(SpanArgs(At(2024, 3, 1, 23), At(2024, 3, 3, 2)));
    AddEvent(SpanArgs(At(2024, 3, 1, 9), At(2024, 3, 1)));  // a start time without an end time
    AddEvent(DayArgs(day, 10, 10));
    EXPECT_EQ(Count(), 6);
}

TEST_F(HCalendarMapTest, FewerThanTwoValuesAddNothing)
{
    HTarget* event = NewEvent();
    // Too few values count as success and return 1, but nothing is stored. A caller that needs to
    // know whether the event was added has to look at its id, which stays 0.
    EXPECT_EQ(AddNew(Args{}, event), 1);
    EXPECT_EQ(AddNew(Args{DateValue(2024, 3, 1)}, event), 1);
    EXPECT_EQ(event->GetID(), 0u);
    EXPECT_EQ(Count(), 0);
}

TEST_F(HCalendarMapTest, NewEventsOnlyFromTheSameStoreWithoutIdIntoAStoredMap)
{
    // This event already has an id from being stored under the root, and AddNew takes only events
    // without one. AddStored is the counterpart for such events.
    HTarget* stored = NewChild(Root(), "Stored");
    EXPECT_EQ(AddNew(DayArgs(MakeDate(2024, 3, 1), 9, 10), stored), 0);
    MemoryStore other;
    ASSERT_TRUE(other.Create("other", 3, nullptr));
    HPersist* foreign = other.CreateObject("Object");
    EXPECT_EQ(AddNew(DayArgs(MakeDate(2024, 3, 1), 9, 10), foreign), 0);
    auto* unstored = New<HCalendarMap>();
    HTarget* event = NewEvent();
    Args args = DayArgs(MakeDate(2024, 3, 1), 9, 10);
    // Called directly, not through AddNew, because that helper works on the fixture's stored map
    // and this one has no id yet.
    EXPECT_EQ(unstored->AddNewEvent(args, event), 0);
    EXPECT_EQ(event->GetID(), 0u);
    EXPECT_EQ(Count(), 0);
}

TEST_F(HCalendarMapTest, StoredEventsAreIndexedOnce)
{
    HTarget* event = NewChild(Root(), "Event");
    EXPECT_EQ(AddNew(DayArgs(MakeDate(2024, 3, 1), 9, 10), event), 0);
    EXPECT_EQ(AddStored(DayArgs(MakeDate(2024, 3, 1), 9, 10), event), 1);
    EXPECT_EQ(AddStored(DayArgs(MakeDate(2024, 3, 1), 9, 10), event), 0);
    // Nor on another day: a second entry would outlive the event.
    EXPECT_EQ(AddStored(DayArgs(MakeDate(2024, 3, 5), 9, 10), event), 0);
    EXPECT_EQ(AddStored(RegularArgs(MakeDate(2024, 3, 5), HDate::None(), 9, 10, "day", 0), event), 0);
    // AddStored wants an event that already has an id, so a fresh one is turned away without a
    // count.
    EXPECT_EQ(AddStored(DayArgs(MakeDate(2024, 3, 1), 9, 10), NewEvent()), 0);
    EXPECT_EQ(Count(), 1);
}

TEST_F(HCalendarMapTest, RefusedStoredEventLeavesTheCountAlone)
{
    HTarget* event = NewChild(Root(), "Event");
    EXPECT_EQ(ThrownCode<HServerException>([&] { AddStored(DayArgs(MakeDate(2024, 3, 1), 10, 9), event); }),
              10411);
    EXPECT_EQ(Count(), 0);
    // The same event is accepted right after the refusal, so the failed attempt did not leave it
    // marked as already indexed.
    EXPECT_EQ(AddStored(DayArgs(MakeDate(2024, 3, 1), 9, 10), event), 1);
}

TEST_F(HCalendarMapTest, RemoveFindsSpotEntriesByDateAndRegularOnesAlsoByIdAlone)
{
    const uint32_t spot = AddEvent(SpanArgs(At(2024, 3, 1), At(2024, 3, 5)));
    const uint32_t regular = AddEvent(RegularArgs(MakeDate(2024, 3, 1), HDate::None(), 9, 10, "week", 1));
    EXPECT_EQ(map->Remove(DateValue(2024, 3, 6), spot), 0);
    EXPECT_EQ(map->Remove(HValue(), spot), 0);  // the none date is no wildcard for a removal of a spot entry
    // Any day that the span covers finds the entry, not only its first. Removing it deletes the
    // event from the store as well, unlike Detach.
    EXPECT_EQ(map->Remove(DateValue(2024, 3, 3), spot), 1);
    EXPECT_FALSE(IsStored(spot));
    EXPECT_EQ(map->Remove(DateValue(2024, 3, 5), regular), 0);  // a Tuesday: no occurrence
    // An empty date finds a regular entry by its id alone. With a date, the day has to be an
    // occurrence, and weekly day 1 is a Monday.
    EXPECT_EQ(map->Remove(HValue(), regular), 1);
    EXPECT_FALSE(IsStored(regular));
    EXPECT_EQ(Count(), 0);
}

TEST_F(HCalendarMapTest, ExistsWhereTheEntryHoldsTheDay)
{
    const uint32_t spot = AddEvent(SpanArgs(At(2024, 3, 1), At(2024, 3, 5)));
    const uint32_t regular = AddEvent(RegularArgs(MakeDate(2024, 3, 1), MakeDate(2024, 3, 31), 9, 10, "week", 1));
    const struct {
        HValue key;
        uint32_t id;
        int exists;
    } cases[] = {
        {DateValue(2024, 2, 29), spot, 0},    {DateValue(2024, 3, 1), spot, 1},      {DateValue(2024, 3, 5), spot, 1},
        {DateValue(2024, 3, 6), spot, 0},     {DateValue(2024, 3, 4), regular, 1},  {DateValue(2024, 3, 5), regular, 0},
        {DateValue(2024, 4, 1), regular, 0},  {DateValue(2024, 3, 4), spot + 99, 0}, {TextValue("2024-03-04"), regular, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(map->Exists(c.key, c.id), c.exists) << c.key.GetString() << " " << c.id;
    // A day may hold many events, so the general map calls that name only a key, or a key and an
    // object, do nothing and return 0.
    EXPECT_EQ(map->Contains(DateValue(2024, 3, 4)), 0);
    EXPECT_EQ(map->Add(DateValue(2024, 3, 4), NewEvent()), 0);
    EXPECT_EQ(map->RemoveKey(DateValue(2024, 3, 4)), 0);
    EXPECT_EQ(map->Insert(DateValue(2024, 3, 4), NewEvent()), 0);
}

TEST_F(HCalendarMapTest, GetEntryObjectShowsTheEntryThroughTheWrapper)
{
    HTarget* event = NewEvent();
    event->SetProperty("Title", "meeting");
    ASSERT_EQ(AddNew(DayArgs(MakeDate(2024, 3, 1), 9, 10), event), 1);
    HObject* wrapper = map->GetEntryObject(DateValue(2024, 3, 1), event->GetID());
    ASSERT_EQ(wrapper, &map->GetWrapper());
    EXPECT_EQ(wrapper->GetID(), event->GetID());
    // A property that the entry itself does not answer is read from the event, and the name is
    // matched without regard to case. Inner gives the event behind the wrapper.
    EXPECT_STREQ(wrapper->GetProperty("title")->GetString(), "meeting");
    EXPECT_EQ(wrapper->GetObject("Inner"), event);
    EXPECT_EQ(map->GetEntryObject(DateValue(2024, 3, 2), event->GetID()), nullptr);
}

TEST_F(HCalendarMapTest, LookupWantsAValidDateValue)
{
    EXPECT_EQ(map->Lookup(TextValue("2024-03-01")), nullptr);
    // 2023 is no leap year, so this value has the date kind but names no day. A time stamp is
    // refused too and is not converted to a date.
    EXPECT_EQ(map->Lookup(DateValue(HDate{2023, 2, 29})), nullptr);
    HValue stamp;
    stamp.SetTimeStamp(1700000000);
    EXPECT_EQ(map->Lookup(stamp), nullptr);
    // No event was added, so a valid day without events still gets the collection and not null.
    EXPECT_EQ(map->Lookup(DateValue(2024, 3, 1)), &map->GetCollection());
}

TEST_F(HCalendarMapTest, IsNotIterated)
{
    // The calendar as a whole throws when asked to iterate, although it answers the map interface.
    // Only its Spot and Regular indexes are reachable as objects of their own.
    EXPECT_EQ(ThrownCode<HToolsException>([&] { map->Iterate(); }), 1);
    EXPECT_EQ(map->GetInterface(IFACE_MAP), static_cast<HCalendar*>(map));
    EXPECT_EQ(map->GetInterface(IFACE_CALENDAR), static_cast<HCalendar*>(map));
    EXPECT_EQ(map->GetInterface(IFACE_PERSIST), static_cast<HPersist*>(map));
    EXPECT_EQ(map->GetObject("spot"), &map->GetSpotMap());
    EXPECT_EQ(map->GetObject("Regular"), &map->GetRegularMap());
}

TEST_F(HCalendarMapTest, DetachKeepsTheEventRemoveAllDeletesThem)
{
    const uint32_t kept = AddEvent(DayArgs(MakeDate(2024, 3, 1), 9, 10));
    const uint32_t spot = AddEvent(DayArgs(MakeDate(2024, 3, 2), 9, 10));
    const uint32_t regular = AddEvent(RegularArgs(MakeDate(2024, 3, 1), HDate::None(), 9, 10, "day", 0));
    HObject* keptEvent = store.LoadObject(kept, nullptr, nullptr);
    // Detach takes the entry out but leaves the event in the store. RemoveAll below deletes the
    // events of both indexes along with their entries.
    EXPECT_EQ(map->Detach(DateValue(2024, 3, 1), keptEvent), 1);
    EXPECT_EQ(Count(), 2);
    EXPECT_TRUE(IsStored(kept));
    map->RemoveAll();
    EXPECT_EQ(Count(), 0);
    EXPECT_FALSE(IsStored(spot));
    EXPECT_FALSE(IsStored(regular));
    ReloadMap();
    EXPECT_EQ(Count(), 0);
    EXPECT_TRUE(Day(MakeDate(2024, 3, 1)).empty());
}

TEST_F(HCalendarMapTest, ChangeEventMovesASpotEvent)
{
    const uint32_t id = AddEvent(DayArgs(MakeDate(2024, 3, 1), 9, 10));
    EXPECT_EQ(Change(DateValue(2024, 3, 1), id, DayArgs(MakeDate(2024, 3, 4), 14, 15)), 1);
    EXPECT_TRUE(Day(MakeDate(2024, 3, 1)).empty());
    EXPECT_EQ(Day(MakeDate(2024, 3, 4)), std::vector<uint32_t>{id});
    // A move may change the form: the one-day event becomes a span of two days. The key is the day
    // it was moved to, since the old day no longer finds it.
    EXPECT_EQ(Change(DateValue(2024, 3, 4), id, SpanArgs(At(2024, 3, 5), At(2024, 3, 6))), 1);
    EXPECT_EQ(Day(MakeDate(2024, 3, 6)), std::vector<uint32_t>{id});
    EXPECT_EQ(Count(), 1);
    // A single value is too few to move an event, and the entry stays as it is. The next call
    // fails for another reason: 7 March is not a day the event holds.
    EXPECT_EQ(Change(DateValue(2024, 3, 6), id, Args{DateValue(2024, 3, 7)}), 0);
    EXPECT_EQ(Change(DateValue(2024, 3, 7), id, DayArgs(MakeDate(2024, 3, 8), 9, 10)), 0);
}

TEST_F(HCalendarMapTest, RefusedMoveLeavesTheEventAndItsEntry)
{
    HookedCalendar* hooked = NewHookedMap();
    map = hooked;
    const uint32_t id = AddEvent(DayArgs(MakeDate(2024, 3, 1), 9, 10));
    hooked->allowMove = false;
    // A hook that says no makes the call return 0 without throwing. The stored event, the count
    // and both days are unchanged, so nothing may be taken out before the hook is asked.
    EXPECT_EQ(Change(DateValue(2024, 3, 1), id, DayArgs(MakeDate(2024, 3, 4), 9, 10)), 0);
    EXPECT_TRUE(IsStored(id));
    EXPECT_EQ(Count(), 1);
    EXPECT_EQ(Day(MakeDate(2024, 3, 1)), std::vector<uint32_t>{id});
    EXPECT_TRUE(Day(MakeDate(2024, 3, 4)).empty());
}

TEST_F(HCalendarMapTest, MoveToAnInvalidSpanLeavesTheEntryWhereItWas)
{
    const uint32_t spot = AddEvent(DayArgs(MakeDate(2024, 3, 1), 9, 10));
    const uint32_t regular = AddEvent(RegularArgs(MakeDate(2024, 3, 1), HDate::None(), 9, 10, "day", 0));
    EXPECT_EQ(ThrownCode<HServerException>([&] { Change(DateValue(2024, 3, 1), spot, DayArgs(MakeDate(2024, 3, 2), 11, 10)); }),
              10411);
    // Weekly days go up to 6, so 9 is refused. A move that took the old entry out before checking
    // the new values would lose it here; the counts after the reload show that both entries are
    // still in place.
    EXPECT_EQ(ThrownCode<HServerException>([&] {
                  Change(DateValue(2024, 3, 1), regular, RegularArgs(MakeDate(2024, 3, 1), HDate::None(), 9, 10, "week", 9));
              }),
              10401);
    ReloadMap();
    EXPECT_EQ(Count(), 2);
    EXPECT_EQ(Day(MakeDate(2024, 3, 1)).size(), 2u);
    EXPECT_TRUE(IsStored(spot));
    EXPECT_TRUE(IsStored(regular));
}

TEST_F(HCalendarMapTest, ChangeEventKeepsSpotAndRegularApart)
{
    const uint32_t spot = AddEvent(DayArgs(MakeDate(2024, 3, 4), 9, 10));
    const uint32_t regular = AddEvent(RegularArgs(MakeDate(2024, 3, 1), HDate::None(), 9, 10, "week", 1));
    // Six values on a spot entry read its first three as the one-day form.
    EXPECT_EQ(Change(DateValue(2024, 3, 4), spot,
                               Args{DateValue(2024, 3, 5), TimeValue(8), TimeValue(9), TextValue("day"), IntValue(0), IntValue(0)}),
              1);
    EXPECT_EQ(map->GetSpotMap().GetEntryCount(), 1);
    // Three values cannot turn a series into a spot event: the call returns 0 and the series stays
    // in its index.
    EXPECT_EQ(Change(DateValue(2024, 3, 4), regular, DayArgs(MakeDate(2024, 3, 4), 9, 10)), 0);
    EXPECT_EQ(Change(DateValue(2024, 3, 4), regular, RegularArgs(MakeDate(2024, 3, 1), HDate::None(), 9, 10, "week", 2)),
              1);
    // The series moved from Mondays to Tuesdays, and 5 March is one. The spot event now starts at
    // 8:00 and so comes before the series at 9:00.
    EXPECT_EQ(Day(MakeDate(2024, 3, 5)), (std::vector<uint32_t>{spot, regular}));
    EXPECT_EQ(map->GetRegularMap().GetEntryCount(), 1);
}

TEST_F(HCalendarMapTest, EndRepeatBeforeTheFirstOccurrenceRemovesTheSeries)
{
    // Weekly on Fridays from Monday 4 March: the first occurrence is 8 March.
    const uint32_t id = AddEvent(RegularArgs(MakeDate(2024, 3, 4), HDate::None(), 9, 10, "week", 5));
    // The new end, 7 March, lies after the start date of the series but before its first
    // occurrence. What counts is whether an occurrence is left, and since none is, the entry and
    // the event are both deleted.
    EXPECT_EQ(map->EndRepeat(DateValue(2024, 3, 8), id, DateValue(2024, 3, 7)), 1);
    EXPECT_EQ(Count(), 0);
    EXPECT_FALSE(IsStored(id));
}

TEST_F(HCalendarMapTest, EndRepeatKeepsTheStartAndEndsTheSeries)
{
    const uint32_t id = AddEvent(RegularArgs(MakeDate(2024, 3, 4), HDate::None(), 9, 10, "week", 5));
    EXPECT_EQ(map->EndRepeat(DateValue(2024, 3, 15), id, DateValue(2024, 3, 22)), 1);
    ReloadMap();
    // The new end belongs to the series: 22 March is still an occurrence, 29 March no longer.
    EXPECT_EQ(Day(MakeDate(2024, 3, 22)), std::vector<uint32_t>{id});
    EXPECT_TRUE(Day(MakeDate(2024, 3, 29)).empty());
    HObject* wrapper = map->GetEntryObject(DateValue(2024, 3, 8), id);
    ASSERT_NE(wrapper, nullptr);
    EXPECT_EQ(*wrapper->GetProperty("SetDate")->GetDate(), MakeDate(2024, 3, 4));
    EXPECT_EQ(*wrapper->GetProperty("LimitDate")->GetDate(), MakeDate(2024, 3, 22));
    // An empty key throws here, unlike in Remove, where it finds a regular entry by id. An empty
    // end date throws as well. A valid date that is no occurrence, such as Saturday 9 March below,
    // only returns 0.
    EXPECT_EQ(ThrownCode<HServerException>([&] { map->EndRepeat(HValue(), id, DateValue(2024, 3, 1)); }), 10401);
    EXPECT_EQ(ThrownCode<HServerException>([&] { map->EndRepeat(DateValue(2024, 3, 8), id, HValue()); }), 10401);
    EXPECT_EQ(map->EndRepeat(DateValue(2024, 3, 9), id, DateValue(2024, 3, 15)), 0);
}

TEST_F(HCalendarMapTest, ExceptionDatesTakeOccurrencesOut)
{
    const uint32_t id = AddEvent(RegularArgs(MakeDate(2024, 3, 1), HDate::None(), 9, 10, "day", 0));
    EXPECT_EQ(map->AddException(DateValue(2024, 3, 5), id, DateValue(2024, 3, 5)), 1);
    // After the first call 5 March is no occurrence any more, so the same call finds no entry
    // there and cannot add the date twice.
    EXPECT_EQ(map->AddException(DateValue(2024, 3, 5), id, DateValue(2024, 3, 5)), 0);
    EXPECT_EQ(ThrownCode<HServerException>([&] { map->AddException(DateValue(2024, 3, 6), id, HValue()); }), 10401);
    ReloadMap();
    EXPECT_TRUE(Day(MakeDate(2024, 3, 5)).empty());
    EXPECT_EQ(Day(MakeDate(2024, 3, 6)), std::vector<uint32_t>{id});
    auto* event = dynamic_cast<HTarget*>(store.LoadObject(id, nullptr, nullptr));
    // The dates are kept in a vector in the event itself, under the name Exception, and the single
    // element confirms that the repeated call added nothing.
    HVector* exceptions = InterfaceOf<HVector>(event->GetObject("Exception"));
    ASSERT_NE(exceptions, nullptr);
    EXPECT_EQ(exceptions->GetCount(), 1);
    EXPECT_EQ(map->AddException(DateValue(2024, 3, 5), id, DateValue(2024, 3, 5)), 0);  // no occurrence there now
}

TEST_F(HCalendarMapTest, ExceptionsAreListedWithinThePeriodAndPrunedOutsideIt)
{
    const uint32_t id = AddEvent(RegularArgs(MakeDate(2024, 3, 1), MakeDate(2024, 3, 31), 9, 10, "day", 0));
    for (int day : {3, 10, 20})
        ASSERT_EQ(map->AddException(DateValue(2024, 3, day), id, DateValue(2024, 3, day)), 1);
    auto* event = dynamic_cast<HTarget*>(store.LoadObject(id, nullptr, nullptr));
    HVector* exceptions = InterfaceOf<HVector>(event->GetObject("Exception"));
    // Added straight to the event's vector, because AddException works through an occurrence and
    // there is none on these days.
    exceptions->Add(DateValue(2024, 2, 1));  // outside the period
    exceptions->Add(DateValue(2024, 4, 1));
    HPersist* out = store.CreateObject("Items");
    HDate from = MakeDate(2024, 3, 5);
    HDate to = HDate::None();
    // The two dates are passed by reference and come back as the range really used. The given
    // start stays, and the missing end is filled with the end of the series, 31 March. Of the five
    // stored dates only 10 and 20 March fall into it.
    EXPECT_EQ(map->GetExceptions(DateValue(2024, 3, 4), id, from, to, out), 1);
    EXPECT_EQ(from, MakeDate(2024, 3, 5));
    EXPECT_EQ(to, MakeDate(2024, 3, 31));
    HVector* listed = InterfaceOf<HVector>(out);
    ASSERT_NE(listed, nullptr);
    ASSERT_EQ(listed->GetCount(), 2);
    EXPECT_EQ(*listed->GetAt(0)->GetDate(), MakeDate(2024, 3, 10));
    EXPECT_EQ(*listed->GetAt(1)->GetDate(), MakeDate(2024, 3, 20));
    // Drops 1 February and 1 April and keeps the three dates within March. The key is again a day
    // on which the series occurs.
    EXPECT_EQ(map->PruneExceptions(DateValue(2024, 3, 4), id), 1);
    EXPECT_EQ(exceptions->GetCount(), 3);
    EXPECT_EQ(map->PruneExceptions(DateValue(2024, 3, 3), id), 0);  // an exception date: no entry there
}

TEST_F(HCalendarMapTest, PurgeRemovesAtMost151EndedEventsACall)
{
    for (int i = 0; i < 200; ++i)
        AddEvent(DayArgs(MakeDate(2024, 1, 1 + i % 28), 9, 10));
    const uint32_t current = AddEvent(SpanArgs(At(2024, 1, 30), At(2024, 2, 2)));
    const uint32_t series = AddEvent(RegularArgs(MakeDate(2023, 1, 1), HDate::None(), 9, 10, "day", 0));
    EXPECT_EQ(map->PurgeBefore(DateValue(2024, 2, 1)), 1);
    // Of 202 entries the first call removes 151 and leaves 51. The second takes the other 49 ended
    // ones. Left are the span that reaches past the cutoff and the series without an end, so a
    // caller with many old events has to call repeatedly.
    EXPECT_EQ(Count(), 202 - 151);
    EXPECT_EQ(map->PurgeBefore(DateValue(2024, 2, 1)), 1);
    EXPECT_EQ(Count(), 2);
    EXPECT_TRUE(IsStored(current));
    EXPECT_TRUE(IsStored(series));
    EXPECT_EQ(map->PurgeBefore(HValue()), 0);
}

TEST_F(HCalendarMapTest, PurgeCopesWithEventsCenturiesApart)
{
    // One malformed event far in the past must not make the purge walk
    // every day since then.
    const uint32_t ancient = AddEvent(SpanArgs(At(1, 1, 1), At(1, 1, 2)));
    const uint32_t ancientSeries = AddEvent(RegularArgs(MakeDate(-30000, 1, 1), MakeDate(-30000, 1, 1), 9, 10, "month", 31));
    // Lies on the cutoff day itself. It stays, because only what ended before that day is purged.
    const uint32_t recent = AddEvent(DayArgs(MakeDate(30000, 1, 1), 9, 10));
    EXPECT_EQ(map->PurgeBefore(DateValue(30000, 1, 1)), 1);
    EXPECT_FALSE(IsStored(ancient));
    EXPECT_FALSE(IsStored(ancientSeries));
    EXPECT_TRUE(IsStored(recent));
    EXPECT_EQ(Count(), 1);
}

TEST_F(HCalendarMapTest, PurgeRemovesEndedSeriesEvenWithoutOccurrences)
{
    // Monthly on the 31st within April: no day of the period is an occurrence.
    const uint32_t never = AddEvent(RegularArgs(MakeDate(2023, 4, 1), MakeDate(2023, 4, 30), 9, 10, "month", 31));
    const uint32_t open = AddEvent(RegularArgs(MakeDate(2023, 4, 1), HDate::None(), 9, 10, "day", 0));
    EXPECT_EQ(map->PurgeBefore(DateValue(2024, 1, 1)), 1);
    EXPECT_FALSE(IsStored(never));
    EXPECT_TRUE(IsStored(open));
}

TEST_F(HCalendarMapTest, PurgeKeepsWhatTheHookKeepsAndSpotDeletesOnlyWhatItMay)
{
    HookedCalendar* hooked = NewHookedMap();
    map = hooked;
    const uint32_t kept = AddEvent(DayArgs(MakeDate(2024, 1, 5), 9, 10));
    const uint32_t undeletable = AddEvent(DayArgs(MakeDate(2024, 1, 6), 9, 10));
    hooked->keep.insert(kept);
    hooked->allowDelete = false;
    // The two hooks differ in effect. KeepOnPurge spares the entry together with its event, while
    // a no from CanDeleteEvent still lets the entry go.
    EXPECT_EQ(map->PurgeBefore(DateValue(2024, 2, 1)), 1);
    // The entry went although its event stays: the hook only spares the event.
    EXPECT_EQ(Count(), 1);
    EXPECT_TRUE(IsStored(kept));
    EXPECT_TRUE(IsStored(undeletable));
    EXPECT_EQ(Day(MakeDate(2024, 1, 6)), std::vector<uint32_t>{});
}

TEST_F(HCalendarMapTest, RecountEntriesCountsEveryLeaf)
{
    for (int i = 0; i < 250; ++i)
        AddEvent(DayArgs(MakeDate(2024, 1 + i % 12, 1 + i % 28), 9, 10));
    for (int i = 0; i < 120; ++i)
        AddEvent(RegularArgs(MakeDate(2024, 1, 1), MakeDate(2024, 1 + i % 12, 28), 9, 10, "day", 0));
    ReloadMap();
    // The reload brings the counts from the record. The recount then works them out from the
    // entries themselves and has to arrive at the same numbers.
    map->RecountEntries();
    EXPECT_EQ(map->GetSpotMap().GetEntryCount(), 250);
    EXPECT_EQ(map->GetRegularMap().GetEntryCount(), 120);
    EXPECT_EQ(Count(), 370);
}

TEST_F(HCalendarMapTest, DaysSetsTheWindowOfTheWrapper)
{
    EXPECT_EQ(map->GetDays(), 7);
    // Names are matched without regard to case. An unknown property returns 0, and so does an
    // attempt to put another object in the place of the Spot index.
    EXPECT_EQ(map->SetProperty("days", IntValue(31)), 1);
    EXPECT_EQ(map->GetDays(), 31);
    EXPECT_EQ(map->SetProperty("Other", IntValue(1)), 0);
    EXPECT_EQ(map->SetObject("Spot", NewEvent()), 0);
}
