// The day collection and the wrapper of a calendar map: the order of a
// day's events, the list and grid walks, overlaps, the wrapper's computed
// properties, the search filter, and entries that the map frees while a
// script still holds the day.
#include "objects/calendar/HCalendarCollection.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CalendarFixture.h"
#include "ThrownCode.h"
#include "objects/calendar/EventTimeText.h"
#include "objects/model/HObjectRegistry.h"

namespace {

// What a script reads from one grid row. A blank row has id 0, so a whole grid, gaps included, can
// be written down as a list of these and compared in one check.
struct Row {
    std::string from;  // "H:MM" of the row's start
    int32_t span;
    uint32_t id;  // 0 for a blank row

    bool operator==(const Row&) const = default;
};

// Lets a failed comparison of two grids print its rows readably. It sits in the same namespace as
// Row so that argument-dependent lookup finds it from within the test library.
std::ostream& operator<<(std::ostream& out, const Row& row)
{
    return out << "{" << row.from << " span " << row.span << " id " << row.id << "}";
}

// Pads the minute but not the hour, so five past nine reads "9:05". The value must hold a time,
// because the pointer from GetTime is followed unchecked.
std::string TimeText(const HValue& value)
{
    const HTime& time = *value.GetTime();
    return std::to_string(time.hour) + ":" + (time.minute < 10 ? "0" : "") + std::to_string(time.minute);
}

class HCalendarCollectionTest : public CalendarTest {
protected:
    // The map answers with its one collection object, so a second call for another date turns an
    // earlier result to that date as well. A test that compares two days has to read the first
    // before it asks for the second. The result is null if the lookup gives none, and the callers
    // here use it unchecked.
    HCalendarCollection* Day(const HDate& date)
    {
        return dynamic_cast<HCalendarCollection*>(map->Lookup(DateValue(date)));
    }
    // Collects ids in the order of the walk. Blank grid rows would show up as 0, so an expected
    // list without zeros also says that the walk gave no blank rows.
    std::vector<uint32_t> Listed(HCalendarCollection* day)
    {
        std::vector<uint32_t> ids;
        for (HIterator* walk = day->GetIterator(); walk->HasNext();)
            ids.push_back(walk->GetNext()->GetID());
        return ids;
    }
    std::vector<Row> Grid(HCalendarCollection* day)
    {
        std::vector<Row> rows;
        // The bound of 400 stops a walk that would never end, so that such an error fails a
        // comparison and does not hang the run. The longest grid expected here has 120 rows, well
        // below it.
        for (HIterator* walk = day->GetIterator(); walk->HasNext() && rows.size() < 400;) {
            HObject* row = walk->GetNext();
            rows.push_back({TimeText(*row->GetProperty("SetTime")), row->GetProperty("Span")->GetInt(), row->GetID()});
        }
        return rows;
    }
    // The title is set before the event is added, and the id can only be read afterwards, since a
    // new event has id 0 until the map stores it. The check is an EXPECT because the ASSERT forms
    // cannot be used in a function that returns a value.
    uint32_t AddTitled(HArgs&& args, const char* title)
    {
        HTarget* event = NewEvent();
        event->SetProperty("Title", title);
        EXPECT_EQ(map->AddNewEvent(args, event), 1);
        return event->GetID();
    }
};

} // namespace

TEST_F(HCalendarCollectionTest, DayListsEarlierSpotEventsThenByStartTime)
{
    const HDate day = MakeDate(2024, 3, 31);
    // The longer of the two 9:00 series is added first, and so is the longer of the two 10:00
    // events further down. Listing the shorter one ahead therefore shows that equal starts are
    // ordered by their end, not by the order of adding.
    const uint32_t regularLong = AddEvent(RegularArgs(MakeDate(2024, 3, 1), HDate::None(), 9, 10, "day", 0));
    const uint32_t regularShort = AddEvent(Args{DateValue(2024, 3, 1), HValue(), TimeValue(9), TimeValue(9, 30),
                                                TextValue("day"), IntValue(0)});
    const uint32_t spotNoon = AddEvent(DayArgs(day, 10, 12));
    const uint32_t spotEleven = AddEvent(DayArgs(day, 10, 11));
    const uint32_t allDay = AddEvent(SpanArgs(At(2024, 3, 31), At(2024, 3, 31)));
    const uint32_t longSpot = AddEvent(SpanArgs(At(2024, 3, 30, 15), At(2024, 4, 2, 11)));
    const uint32_t early = AddEvent(DayArgs(day, 7, 8));
    // The event from 30 March starts at 15:00 but leads, because it began on an earlier day. The
    // untimed event comes next, ahead of the one at 7:00, and spot and regular events are then
    // mixed by start time.
    EXPECT_EQ(Listed(Day(day)),
              (std::vector<uint32_t>{longSpot, allDay, early, regularShort, regularLong, spotEleven, spotNoon}));
    // The long event still covers 1 April and ends at 11:00 on 2 April. On both days it stands
    // before the 9:00 series, since having begun earlier counts for more than any time of day.
    for (const HDate& other : {MakeDate(2024, 4, 1), MakeDate(2024, 4, 2)})
        EXPECT_EQ(Listed(Day(other)).front(), longSpot) << DateText(other);
    // On the day it begins it takes its place by its start time.
    EXPECT_EQ(Listed(Day(MakeDate(2024, 3, 30))), (std::vector<uint32_t>{regularShort, regularLong, longSpot}));
    EXPECT_TRUE(Listed(Day(MakeDate(2024, 4, 3))) == (std::vector<uint32_t>{regularShort, regularLong}));
}

TEST_F(HCalendarCollectionTest, ListWalkEndsWithAnError)
{
    AddEvent(DayArgs(MakeDate(2024, 3, 1), 9, 10));
    HCalendarCollection* day = Day(MakeDate(2024, 3, 1));
    HIterator* walk = day->GetIterator();
    ASSERT_TRUE(walk->HasNext());
    walk->GetNext();
    EXPECT_FALSE(walk->HasNext());
    // Running past the end throws and does not return null, so a loop has to ask HasNext before
    // each step.
    EXPECT_THROW(walk->GetNext(), HInvalidArgumentException);
}

TEST_F(HCalendarCollectionTest, EmptyDayOnAnHourGrid)
{
    HCalendarCollection* day = Day(MakeDate(2024, 3, 1));
    day->SetProperty("SetHour", IntValue(8));
    day->SetProperty("EndHour", IntValue(20));
    day->SetProperty("Unit", IntValue(60));
    const std::vector<Row> rows = Grid(day);
    ASSERT_EQ(rows.size(), 12u);
    // From 8:00 to 20:00 in units of 60 minutes there are 12 slots. The empty stretch is one blank
    // row that spans all 12, and the 11 rows after it have span 0 because the first already covers
    // them.
    EXPECT_EQ(rows[0], (Row{"8:00", 12, 0}));
    for (size_t i = 1; i < rows.size(); ++i)
        EXPECT_EQ(rows[i].span, 0) << i;
    // After the last blank row the map's wrapper still answers EndTime, with the day that was
    // walked.
    EXPECT_EQ(*map->GetWrapper().GetProperty("EndTime")->GetDate(), MakeDate(2024, 3, 1));
}

TEST_F(HCalendarCollectionTest, EventOnAHalfHourGrid)
{
    const uint32_t id = AddEvent(Args{DateValue(2024, 3, 1), TimeValue(9), TimeValue(10, 15)});
    HCalendarCollection* day = Day(MakeDate(2024, 3, 1));
    day->SetProperty("SetHour", IntValue(8));
    day->SetProperty("EndHour", IntValue(12));
    // No unit is set, so the slots are 30 minutes long. The event lasts 75 minutes, which is two
    // and a half slots and is rounded up to 3. The blanks around it take 2 and 3, and the spans
    // add up to the 8 slots between 8:00 and 12:00.
    const std::vector<Row> expected = {{"8:00", 2, 0},  {"8:30", 0, 0},  {"9:00", 3, id},   {"9:30", 0, 0},
                                       {"10:00", 0, 0}, {"10:30", 3, 0}, {"11:00", 0, 0}, {"11:30", 0, 0}};
    EXPECT_EQ(Grid(day), expected);
}

TEST_F(HCalendarCollectionTest, OverlappingEventsOnTheGrid)
{
    const uint32_t first = AddEvent(DayArgs(MakeDate(2024, 3, 1), 9, 11));
    const uint32_t second = AddEvent(Args{DateValue(2024, 3, 1), TimeValue(9, 30), TimeValue(10)});
    const uint32_t third = AddEvent(Args{DateValue(2024, 3, 1), TimeValue(10, 30), TimeValue(12)});
    HCalendarCollection* day = Day(MakeDate(2024, 3, 1));
    day->SetProperty("SetHour", IntValue(9));
    day->SetProperty("EndHour", IntValue(12));
    day->SetProperty("Unit", IntValue(60));
    // The second event lies inside the first and is passed over; the third
    // begins before the first ends and takes the slot where the first ends.
    // An event row shows the event's own start.
    const std::vector<Row> expected = {{"9:00", 2, first}, {"10:00", 0, 0}, {"10:30", 1, third}};
    EXPECT_EQ(Grid(day), expected);
    // Every event once, each over its own slots, then one closing blank row.
    day->SetProperty("AllEvents", IntValue(1));
    // With 60-minute slots the third event, from 10:30 to 12:00, touches the slots of 10:00 and
    // 11:00 and so gets span 2. In the grid above it got 1, because the first event had already
    // taken the 10:00 slot.
    const std::vector<Row> all = {{"9:00", 2, first}, {"9:30", 1, second}, {"10:30", 2, third}, {"10:00", 2, 0}};
    EXPECT_EQ(Grid(day), all);
}

TEST_F(HCalendarCollectionTest, HoursAndUnits)
{
    HCalendarCollection* day = Day(MakeDate(2024, 3, 1));
    day->SetProperty("Unit", IntValue(60));
    day->SetProperty("SetHour", IntValue(9));
    EXPECT_EQ(Grid(day).size(), 11u);  // 9:00 to 20:00
    // Removing EndHour also gives up the start hour set above: the next grid runs from 8:00 again.
    // Had the 9 stayed, the count below would be 9 rows and not 10.
    day->RemoveProperty("EndHour");
    day->SetProperty("EndHour", IntValue(18));
    EXPECT_EQ(Grid(day).size(), 10u);  // 8:00 to 18:00
    // Over the ten hours from 8:00 to 18:00 the row count tells which slot length was chosen. A
    // unit is raised to the next of 5, 10, 15, 30 or 60 minutes: 11 becomes 15 and gives 40 rows,
    // 31 becomes 60 and gives 10. Zero and negative units give 30 minutes. The -3 follows a unit
    // of 1, so its 20 rows cannot come from the value set before.
    const struct {
        int32_t unit;
        size_t rows;
    } units[] = {{20, 20}, {0, 20}, {45, 10}, {31, 10}, {16, 20}, {15, 40}, {11, 40}, {10, 60}, {6, 60}, {5, 120}, {1, 120}, {-3, 20}};
    for (const auto& u : units) {
        day->SetProperty("Unit", IntValue(u.unit));
        EXPECT_EQ(Grid(day).size(), u.rows) << "unit " << u.unit;
    }
    // List switches back to the plain walk even though hours and a unit are set, and an empty day
    // then has no rows at all.
    day->SetProperty("List", IntValue(1));
    EXPECT_TRUE(Grid(day).empty());
}

TEST_F(HCalendarCollectionTest, ConflictsAreMarkedWhenSwitchedOn)
{
    const uint32_t ten = AddEvent(DayArgs(MakeDate(2024, 3, 1), 10, 11));
    const uint32_t halfPast = AddEvent(Args{DateValue(2024, 3, 1), TimeValue(10, 30), TimeValue(11, 30)});
    AddEvent(SpanArgs(At(2024, 3, 1), At(2024, 3, 1)));
    HCalendarCollection* day = Day(MakeDate(2024, 3, 1));
    // Packs both marks into one number: the tens hold Conflict, the units ConflictPos, so 11 is a
    // conflicting event at position 1. The capture is by reference, so the lambda walks whatever
    // day currently points to.
    auto levels = [&] {
        std::vector<int32_t> found;
        for (HIterator* walk = day->GetIterator(); walk->HasNext();) {
            HObject* row = walk->GetNext();
            found.push_back(row->GetProperty("ConflictPos")->GetInt() + 10 * row->GetProperty("Conflict")->GetInt());
        }
        return found;
    };
    EXPECT_EQ(levels(), (std::vector<int32_t>{0, 0, 0}));  // off in a plain calendar map
    // The state is set first and the day looked up again, so that the marks belong to a list built
    // with conflicts switched on.
    day->SetConflictState(HCalendarCollection::kConflictsPending);
    day = Day(MakeDate(2024, 3, 1));
    // The untimed event heads the list and takes no part in conflicts. The events from 10:00 to
    // 11:00 and from 10:30 to 11:30 overlap, so both are marked, and the later one moves to
    // position 1.
    EXPECT_EQ(levels(), (std::vector<int32_t>{0, 10, 11}));
    // The marks are also there when an entry is fetched by date and id, without a walk over the
    // day.
    EXPECT_EQ(map->GetEntryObject(DateValue(2024, 3, 1), ten)->GetProperty("Conflict")->GetInt(), 1);
    EXPECT_EQ(map->GetEntryObject(DateValue(2024, 3, 1), halfPast)->GetProperty("ConflictPos")->GetInt(), 1);
}

TEST_F(HCalendarCollectionTest, TimeTextOfAnEventOverThreeDays)
{
    AddEvent(SpanArgs(At(2024, 3, 1, 23), At(2024, 3, 3, 2)));
    // The event runs from 23:00 on 1 March to 2:00 on 3 March. Each end appears as a time on its
    // own day and as a month and day on the others. Without the end, later days keep the trailing
    // dash to show that the event began before.
    const struct {
        int day;
        int endTime;
        const char* text;
    } cases[] = {{1, 0, "23:00"}, {2, 0, "3/1-"}, {3, 0, "3/1-"}, {1, 1, "23:00-3/3"}, {2, 1, "3/1-3/3"}, {3, 1, "3/1-2:00"}};
    for (const auto& c : cases) {
        HCalendarCollection* day = Day(MakeDate(2024, 3, c.day));
        day->SetProperty("EndTime", IntValue(c.endTime));
        HIterator* walk = day->GetIterator();
        ASSERT_TRUE(walk->HasNext());
        EXPECT_STREQ(walk->GetNext()->GetProperty("Time")->GetString(), c.text) << c.day << " " << c.endTime;
    }
}

// Calls the formatter directly, with no map or store, so the forms can be checked for spans that
// are awkward to reach through a calendar.
TEST(EventTimeTextTest, FormsOfTheText)
{
    const HDate day = MakeDate(2024, 3, 1);
    // All texts are made for 1 March 2024. An end without a time is left out even when the end is
    // asked for. Ends without a date print as times, as if they lay on the day. In the last row
    // both ends lie on other days, so both print as dates and the times of day are dropped.
    const struct {
        HDateTime start;
        HDateTime end;
        bool withEnd;
        const char* text;
    } cases[] = {
        {At(2024, 3, 1, 9, 5), At(2024, 3, 1), true, "9:05"},
        {At(2024, 3, 1, 9, 5), At(2024, 3, 1, 10, 30), false, "9:05"},
        {At(2024, 3, 1, 9, 5), At(2024, 3, 1, 10, 30), true, "9:05-10:30"},
        {HDateTime{HDate::None(), TimeOfDay(7)}, HDateTime{HDate::None(), TimeOfDay(8)}, true, "7:00-8:00"},
        {At(2024, 2, 28, 9), At(2024, 3, 4, 1), true, "2/28-3/4"},
        {At(2024, 2, 28, 9), At(2024, 3, 4, 1), false, "2/28-"},
        {At(2024, 12, 31, 23, 59), At(2025, 1, 1, 0, 1), true, "12/31-1/1"},
    };
    for (const auto& c : cases) {
        char text[kEventTimeTextSize];
        FormatEventTime(text, c.start, c.end, day, c.withEnd);
        EXPECT_STREQ(text, c.text);
    }
}

TEST_F(HCalendarCollectionTest, WrapperPropertiesOfSpotAndRegularEntries)
{
    map->SetProperty("Days", IntValue(7));
    HTarget* spotEvent = NewEvent();
    spotEvent->SetProperty("Type", "own type");
    ASSERT_EQ(AddNew(SpanArgs(At(2024, 3, 2), At(2024, 3, 4)), spotEvent), 1);
    const uint32_t regular = AddEvent(RegularArgs(MakeDate(2024, 1, 1), HDate::None(), 9, 10, "lastweek", 5));
    // One wrapper serves every entry: each successful GetEntryObject below turns this same
    // reference to another entry. The expectations therefore belong to the latest fetch, and their
    // order matters.
    HCalendarWrapper& wrapper = map->GetWrapper();

    ASSERT_EQ(map->GetEntryObject(DateValue(2024, 3, 1), spotEvent->GetID()), nullptr);
    ASSERT_NE(map->GetEntryObject(DateValue(2024, 3, 2), spotEvent->GetID()), nullptr);
    map->GetCollection().Clear(MakeDate(2024, 3, 1));
    // Both ends count, so 2 to 4 March makes 3 days. The regular entry further down answers 0
    // instead.
    EXPECT_EQ(wrapper.GetProperty("DateSpan")->GetInt(), 3);
    EXPECT_STREQ(wrapper.GetProperty("OverDay")->GetString(), "<li>");
    EXPECT_EQ(wrapper.GetProperty("Critical")->GetInt(), 0);
    EXPECT_EQ(wrapper.GetProperty("IsRegular")->GetInt(), 0);
    // A spot entry has no repeat kind, so Type comes from the event's own property. For the
    // regular entry below, the same name gives the kind, "lastweek".
    EXPECT_STREQ(wrapper.GetProperty("Type")->GetString(), "own type");
    EXPECT_TRUE(wrapper.GetProperty("Time")->IsEmpty());
    EXPECT_EQ(wrapper.GetProperty("SetTime")->GetTag(), HValue::kDateTime);

    // 29 March 2024 is the last Friday of its month, which is what "lastweek" with day 5 stands
    // for.
    ASSERT_NE(map->GetEntryObject(DateValue(2024, 3, 29), regular), nullptr);
    EXPECT_EQ(wrapper.GetProperty("DateSpan")->GetInt(), 0);
    EXPECT_STREQ(wrapper.GetProperty("Type")->GetString(), "lastweek");
    EXPECT_STREQ(wrapper.GetProperty("TypeOmit")->GetString(), "l");
    EXPECT_EQ(wrapper.GetProperty("Day")->GetInt(), 5);
    EXPECT_STREQ(wrapper.GetProperty("Regular")->GetString(), "*");
    EXPECT_EQ(wrapper.GetProperty("Limit")->GetInt(), 0);
    EXPECT_EQ(*wrapper.GetProperty("SetDate")->GetDate(), MakeDate(2024, 1, 1));
    // The series has no end, as Limit 0 says, yet EndDate still gives a value of the date kind,
    // not an empty one.
    EXPECT_EQ(wrapper.GetProperty("EndDate")->GetTag(), HValue::kDate);
    EXPECT_EQ(wrapper.GetProperty("Critical")->GetInt(), 1);
    EXPECT_EQ(wrapper.GetProperty("IsRegular")->GetInt(), 1);
    EXPECT_TRUE(wrapper.GetProperty("OverDay")->IsEmpty());
    EXPECT_STREQ(wrapper.GetProperty("Time")->GetString(), "9:00");
    EXPECT_EQ(wrapper.GetProperty("SetTime")->GetTag(), HValue::kTime);
}

TEST_F(HCalendarCollectionTest, BlankRowsHaveNoEntry)
{
    HCalendarCollection* day = Day(MakeDate(2024, 3, 1));
    day->SetProperty("SetHour", IntValue(8));
    // GetNext is called on the day itself after its GetIterator began the walk, so the position of
    // a walk is kept in the collection. Two walks over the same day cannot be nested.
    HObject* row = day->GetIterator()->HasNext() ? day->GetNext() : nullptr;
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->GetID(), 0u);
    EXPECT_TRUE(row->GetProperty("DateSpan")->IsEmpty());
    EXPECT_TRUE(row->GetProperty("Title")->IsEmpty());
    EXPECT_EQ(row->GetProperty("ConflictPos")->GetInt(), 0);
    EXPECT_EQ(row->GetObject("Inner"), nullptr);
}

TEST_F(HCalendarCollectionTest, SearchTextListsMatchingEventsOnly)
{
    const HDate date = MakeDate(2024, 3, 1);
    const uint32_t budget = AddTitled(DayArgs(date, 9, 10), "Budget review");
    AddTitled(DayArgs(date, 11, 12), "Lunch");
    const uint32_t plan = AddTitled(RegularArgs(date, HDate::None(), 13, 14, "day", 0), "budget plan");
    HCalendarCollection* day = Day(date);
    // The search items name the properties to look in. The comparison ignores case, so "BUDGET"
    // finds titles in either spelling, in spot and regular entries alike.
    day->GetSearchItems().Add(TextValue("Title"));
    day->SetProperty("SearchText", TextValue("BUDGET"));
    EXPECT_EQ(Listed(day), (std::vector<uint32_t>{budget, plan}));
    day->SetProperty("SetHour", IntValue(8));  // a grid walk lists the matches too
    EXPECT_EQ(Listed(day), (std::vector<uint32_t>{budget, plan}));
}

TEST_F(HCalendarCollectionTest, CollectionFindsListedEvents)
{
    const HDate date = MakeDate(2024, 3, 1);
    const uint32_t id = AddEvent(DayArgs(date, 9, 10));
    const uint32_t elsewhere = AddEvent(DayArgs(MakeDate(2024, 3, 2), 9, 10));
    HCalendarCollection* day = Day(date);
    EXPECT_EQ(day->GetCount(), 1);
    EXPECT_EQ(day->ContainsID(id), 1);
    EXPECT_EQ(day->ContainsID(elsewhere), 0);
    EXPECT_EQ(day->Contains(store.LoadObject(id, nullptr, nullptr)), 1);
    EXPECT_EQ(day->Contains(NewEvent()), 0);
    // Looking up by id hands out the map's wrapper turned to the entry, not the event itself. An
    // id that the map holds on another day gives null.
    EXPECT_EQ(day->GetByID(id), &map->GetWrapper());
    EXPECT_EQ(day->GetByID(elsewhere), nullptr);
    EXPECT_EQ(day->GetInterface(IFACE_COLLECTION), static_cast<HCollection*>(day));
    EXPECT_EQ(day->GetInterface(IFACE_PERSIST), nullptr);
}

TEST_F(HCalendarCollectionTest, BannerEventsOfTheDay)
{
    const HDate date = MakeDate(2024, 3, 1);
    AddTitled(DayArgs(date, 9, 10), "plain");
    HTarget* banner = NewEvent();
    banner->SetProperty("Banner", 1);
    ASSERT_EQ(AddNew(SpanArgs(At(2024, 3, 1), At(2024, 3, 3)), banner), 1);
    HCalendarCollection* day = Day(date);
    EXPECT_EQ(day->GetProperty("HasBanner")->GetInt(), 1);
    // Only the event with Banner set is counted, although the day lists two. The day after the
    // banner event's last one has none, and the object is then null.
    EXPECT_EQ(day->GetProperty("BannersCount")->GetInt(), 1);
    HObject* shown = day->GetObject("Banner");
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->GetID(), banner->GetID());
    day = Day(MakeDate(2024, 3, 4));
    EXPECT_EQ(day->GetProperty("HasBanner")->GetInt(), 0);
    EXPECT_EQ(day->GetObject("Banner"), nullptr);
}

TEST_F(HCalendarCollectionTest, EntriesRemovedWhileTheDayIsHeldDropOut)
{
    const HDate date = MakeDate(2024, 3, 1);
    std::vector<uint32_t> ids;
    for (int hour = 8; hour < 14; ++hour)
        ids.push_back(AddEvent(DayArgs(date, hour, hour + 1)));
    const uint32_t series = AddEvent(RegularArgs(date, HDate::None(), 20, 21, "day", 0));
    HCalendarCollection* day = Day(date);
    HIterator* walk = day->GetIterator();
    ASSERT_TRUE(walk->HasNext());
    HObject* first = walk->GetNext();
    EXPECT_EQ(first->GetID(), ids[0]);
    // The script removes the event it holds and another one further on.
    EXPECT_EQ(map->Remove(DateValue(date), ids[0]), 1);
    EXPECT_EQ(map->Remove(DateValue(date), ids[2]), 1);
    // The removed event was the one in hand. The row object stays usable: it answers id 0 and
    // empty properties, as a blank row does.
    EXPECT_EQ(first->GetID(), 0u);
    EXPECT_TRUE(first->GetProperty("Time")->IsEmpty());
    std::vector<uint32_t> rest;
    while (walk->HasNext())
        rest.push_back(walk->GetNext()->GetID());
    // The walk goes on from where it stood and neither repeats nor skips a remaining event. Of
    // seven entries two were removed, so five are left to count.
    EXPECT_EQ(rest, (std::vector<uint32_t>{ids[1], ids[3], ids[4], ids[5], series}));
    EXPECT_EQ(day->GetCount(), 5);
    map->GetRegularMap().RemoveAll();
    // Emptying one index as a whole drops every entry from the held day, not just the series. The
    // count falls from 5 to 0, although four spot events were not removed.
    EXPECT_EQ(day->GetCount(), 0);
}

namespace {

// A calendar map whose wrapper method "View" answers the id it was shown.
struct ViewingCalendar : HCalendarMap {
    static constexpr const char* kClassName = "TestViewingCalendar";
    using HCalendarMap::HCalendarMap;
    const char* ClassName() const override { return kClassName; }
    const HValue* ViewItem(HCalendarItem* item, HCalendarWrapper&, HArgs& args) override
    {
        // Puts the id and the number of arguments into one answer: an event with id 7 called with
        // two arguments gives 2007. That shows both that the right item arrived and that the
        // arguments were passed along.
        answer.SetInt(static_cast<int32_t>(item ? item->GetID() : 0) + args.GetCount() * 1000);
        return &answer;
    }
    // A member, not a local, because ViewItem returns a pointer that the caller reads after the
    // call has ended.
    HValue answer;
};

// Built during static initialization, so the class is registered before a test creates an object
// of it.
const HObjectRegister<ViewingCalendar> g_viewingCalendar;

} // namespace

TEST_F(HCalendarCollectionTest, WrapperPassesWhatItDoesNotAnswerToTheEvent)
{
    auto* viewing = New<ViewingCalendar>();
    // The map has to be stored under the root first, since a map without an id takes no new
    // events. The fixture's map pointer is then switched so that helpers such as AddNew work on
    // this one.
    ASSERT_EQ(Root()->SetObject("Viewing", viewing), 1);
    map = viewing;
    HTarget* event = NewEvent();
    ASSERT_EQ(AddNew(DayArgs(MakeDate(2024, 3, 1), 9, 10), event), 1);
    HObject* wrapper = map->GetEntryObject(DateValue(2024, 3, 1), event->GetID());
    ASSERT_NE(wrapper, nullptr);
    EXPECT_EQ(wrapper->SetProperty("Place", TextValue("room 3")), 1);
    EXPECT_STREQ(event->GetProperty("Place")->GetString(), "room 3");
    wrapper->RemoveProperty("Place");
    EXPECT_TRUE(event->GetProperty("Place")->IsEmpty());
    Args args{IntValue(1), IntValue(2)};
    // The lower-case name still reaches ViewItem, so method names are matched without regard to
    // case. A name that nobody answers gives an empty value, not a null pointer.
    EXPECT_EQ(wrapper->Call("view", args)->GetInt(), static_cast<int32_t>(event->GetID()) + 2000);
    EXPECT_TRUE(wrapper->Call("Unknown", args)->IsEmpty());
}

TEST_F(HCalendarCollectionTest, WalkingAnIndexHandsOutTheWrapper)
{
    const uint32_t first = AddEvent(RegularArgs(MakeDate(2024, 3, 1), MakeDate(2024, 3, 9), 9, 10, "day", 0));
    const uint32_t second = AddEvent(RegularArgs(MakeDate(2024, 3, 1), HDate::None(), 9, 10, "day", 0));
    ReloadMap();
    HMap* regular = InterfaceOf<HMap>(map->GetObject("Regular"));
    ASSERT_NE(regular, nullptr);
    // An index lets itself be walked only after this switch is set, so it must come before
    // Iterate.
    map->GetObject("Regular")->SetProperty("CanIterate", IntValue(1));
    std::vector<uint32_t> ids;
    for (HIterator* walk = regular->Iterate(); walk->HasNext();) {
        HObject* shown = walk->GetNext();
        // Every step hands out the same object, turned to the next entry. The id has to be read
        // before the walk moves on, as a kept pointer would show the later entry.
        EXPECT_EQ(shown, &map->GetWrapper());
        ids.push_back(shown->GetID());
    }
    EXPECT_EQ(ids, (std::vector<uint32_t>{first, second}));
}
