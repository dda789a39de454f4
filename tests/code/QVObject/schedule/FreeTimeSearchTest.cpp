// The free-time search against the shared event map: the cases the pages
// rely on (window, margin, events from the evening before, day types,
// facilities one by one and together, lunch hours), the errors, the rows
// written to the user's draft list, and random days (overlapping, all-day,
// repeating, cross-midnight, zero-length and private events) against a
// model that tests every slot against every event.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "QVObject/schedule/CalendarLogic.h"
#include "QVObject/schedule/FreeTimeSearch.h"
#include "ScheduleTestSupport.h"
#include "ThrownCode.h"
#include "objects/model/ObjectLookup.h"

namespace {

// The model keeps people and rooms in one id list per event, so the two ranges must not overlap.
constexpr uint32_t kAlice = 1;
constexpr uint32_t kBob = 2;
constexpr uint32_t kCarol = 3;
constexpr uint32_t kRoomA = 501;
constexpr uint32_t kRoomB = 502;

// Turns clock times into the minutes since midnight that a row stores: 9:00 to 10:30 becomes 540
// to 630.
FreeTimeRow Row(uint32_t facility, const HDate& date, int startHour, int startMinute, int endHour, int endMinute)
{
    return FreeTimeRow{facility, date, startHour * 60 + startMinute, endHour * 60 + endMinute};
}

// One line per row, such as "501@5/13 600-660", so that a failed comparison of long lists can be
// read. The year is left out, which is enough for searches within a few days.
std::string Describe(const std::vector<FreeTimeRow>& rows)
{
    std::string text;
    for (const FreeTimeRow& row : rows)
        text += std::to_string(row.facility) + "@" + std::to_string(row.date.month) + "/" +
                std::to_string(row.date.day) + " " + std::to_string(row.startMinute) + "-" +
                std::to_string(row.endMinute) + "\n";
    return text;
}

// Fixture for searches on one Monday. Each test fills in only the parameters it is about; the
// others keep the defaults of FreeTimeSearchParams.
class FreeTimes : public ScheduleTest {
protected:
    void SetUp() override
    {
        ScheduleTest::SetUp();
        auto* personal = dynamic_cast<HTarget*>(store.CreateObject("Object"));
        ASSERT_EQ(static_cast<HTarget*>(store.GetRoot())->SetObject("Personal", personal), 1);
        LogIn(kAlice);
        params.startDate = monday;
        params.endDate = monday;
        params.maxCount = 1000;
    }
    uint32_t AddSpan(std::initializer_list<uint32_t> users, std::initializer_list<uint32_t> facilities,
                     const HDateTime& start, const HDateTime& end)
    {
        return Add(NewEvent(users, facilities), SpanArgs(start, end));
    }
    // Searches the map directly, without the draft list that SearchFreeTimes writes.
    std::vector<FreeTimeRow> Find() { return FindFreeTimes(*map, params); }

    HDate monday = Day(2024, 5, 13);
    FreeTimeSearchParams params;
};

// Rows follow each other without overlap: after 9:00-10:00 the next begins at 10:00, not one slot
// after 9:00. The window of nine hours gives nine rows.
TEST_F(FreeTimes, AllFreeGivesTheWindowInTermsEndToEnd)
{
    params.members = {kAlice};
    params.setHour = 9;
    params.endHour = 18;
    params.term = 60;
    std::vector<FreeTimeRow> expected;
    for (int hour = 9; hour < 18; ++hour)
        expected.push_back(Row(0, monday, hour, 0, hour + 1, 0));
    EXPECT_EQ(Find(), expected);
}

// The margin widens 10:15-10:45 to 10:00-11:00. Of the twelve quarter-hour slots between 9 and 12
// that takes four and leaves eight.
TEST_F(FreeTimes, MarginKeepsSlotsFreeAroundAMemberEvent)
{
    AddSpan({kAlice}, {}, At(monday, 10, 15), At(monday, 10, 45));
    params.members = {kAlice};
    params.setHour = 9;
    params.endHour = 12;
    params.unit = 15;
    params.term = 15;
    params.margin = 15;
    for (const FreeTimeRow& row : Find())
        EXPECT_TRUE(row.endMinute <= 10 * 60 || row.startMinute >= 11 * 60) << row.startMinute;
    // The loop above would also pass with no rows at all, so the count is needed.
    EXPECT_EQ(Find().size(), 8u);
}

// The day view rounds an event's end down to the grid; the member is busy
// until the end all the same.
TEST_F(FreeTimes, AnEventKeepsItsWholeLastSlot)
{
    AddSpan({kAlice}, {}, At(monday, 10, 15), At(monday, 10, 45));
    params.members = {kAlice};
    params.setHour = 10;
    params.endHour = 12;
    params.term = 30;
    // With slots of 30 minutes the event touches both 10:00 and 10:30; ending at 10:45 still costs
    // the whole second slot, so the first free one starts at 11:00.
    EXPECT_EQ(Find(), (std::vector<FreeTimeRow>{Row(0, monday, 11, 0, 11, 30), Row(0, monday, 11, 30, 12, 0)}));
}

// The event is stored under Sunday but lasts until 2:00 on Monday, so a search that looked only at
// Monday's own events would offer 0:00 and 1:00.
TEST_F(FreeTimes, AnEventFromTheEveningBeforeOccupiesTheMorning)
{
    HDate sunday = monday;
    sunday.PrevDay();
    AddSpan({kAlice}, {}, At(sunday, 22), At(monday, 2));
    params.members = {kAlice};
    params.setHour = 0;
    params.endHour = 4;
    params.unit = 60;
    params.term = 60;
    EXPECT_EQ(Find(), (std::vector<FreeTimeRow>{Row(0, monday, 2, 0, 3, 0), Row(0, monday, 3, 0, 4, 0)}));
}

// The week runs from Monday 13 to Sunday 19 May, with the Wednesday declared a day off. Holidays
// are thus whatever isWorkday rejects, weekend or not.
TEST_F(FreeTimes, DayTypesFollowTheWorkdays)
{
    const HDate wednesday = Day(2024, 5, 15);
    params.members = {kAlice};
    params.endDate = Day(2024, 5, 19);
    // A window of one slot gives at most one row a day, so the rows can be compared as a list of
    // days.
    params.setHour = 9;
    params.endHour = 10;
    params.unit = 60;
    params.isWorkday = [&](const HDate& date) {
        return date != wednesday && date.GetDayOfWeek() != 0 && date.GetDayOfWeek() != 6;
    };
    const struct {
        int32_t type;
        std::vector<int> days;
    } cases[] = {{FreeTimeSearchParams::kWeekdays, {13, 14, 16, 17}},
                 {FreeTimeSearchParams::kHolidays, {15, 18, 19}},
                 {FreeTimeSearchParams::kAnyDay, {13, 14, 15, 16, 17, 18, 19}}};
    for (const auto& c : cases) {
        params.dayType = c.type;
        std::vector<int> days;
        for (const FreeTimeRow& row : Find())
            days.push_back(row.date.day);
        EXPECT_EQ(days, c.days) << c.type;
    }
}

TEST_F(FreeTimes, EachFacilityOnItsOwnStopsAtTheMaximum)
{
    AddSpan({}, {kRoomA}, At(monday, 9), At(monday, 10));
    params.facilities = {kRoomA, kRoomB};
    params.eachFacility = true;
    params.setHour = 9;
    params.endHour = 12;
    params.unit = 60;
    params.maxCount = 3;
    // Facilities are searched one after the other and share one maximum: room A gives two rows and
    // room B only its first before the limit of 3 is reached.
    EXPECT_EQ(Find(), (std::vector<FreeTimeRow>{Row(kRoomA, monday, 10, 0, 11, 0), Row(kRoomA, monday, 11, 0, 12, 0),
                                               Row(kRoomB, monday, 9, 0, 10, 0)}));
    params.maxCount = 2;
    EXPECT_EQ(Find().size(), 2u);
    params.eachFacility = false;
    params.maxCount = 10;
    // Together, a slot counts only if every room is free, so room A's booking at 9 rules that hour
    // out for both. Such rows carry facility 0.
    EXPECT_EQ(Find(), (std::vector<FreeTimeRow>{Row(0, monday, 10, 0, 11, 0), Row(0, monday, 11, 0, 12, 0)}));
}

// A room alone can be booked over lunch, so all three hours are free. Adding a member takes out
// 12-13, though the room is still part of the search.
TEST_F(FreeTimes, LunchHoursHoldForMembersOnly)
{
    params.setHour = 11;
    params.endHour = 14;
    params.unit = 60;
    params.lunch = true;
    params.lunchSetHour = 12;
    params.lunchEndHour = 13;
    params.facilities = {kRoomA};
    EXPECT_EQ(Find().size(), 3u);
    params.members = {kBob};
    EXPECT_EQ(Find(), (std::vector<FreeTimeRow>{Row(0, monday, 11, 0, 12, 0), Row(0, monday, 13, 0, 14, 0)}));
}

// Ten minutes do not fill one slot of 30, so the term is raised to a single slot and the rows are
// 30 minutes long.
TEST_F(FreeTimes, ATermUnderOneSlotLooksForSingleSlots)
{
    params.members = {kAlice};
    params.setHour = 9;
    params.endHour = 10;
    params.term = 10;
    EXPECT_EQ(Find(), (std::vector<FreeTimeRow>{Row(0, monday, 9, 0, 9, 30), Row(0, monday, 9, 30, 10, 0)}));
}

TEST_F(FreeTimes, BadSearchesAreRefused)
{
    // Neither members nor facilities are set yet, which is an error of its own and comes as
    // another exception type than the bad hours.
    EXPECT_EQ(ThrownCode<HQVException>([&] { Find(); }), 14309);
    params.members = {kAlice};
    // Equal hours, reversed hours, a start below 0 and an end above 24. An end of exactly 24 is
    // valid, as the draft list test shows.
    for (auto [set, end] : {std::pair{10, 10}, std::pair{12, 9}, std::pair{-1, 9}, std::pair{0, 25}}) {
        params.setHour = set;
        params.endHour = end;
        EXPECT_EQ(ThrownCode<HServerException>([&] { Find(); }), 10406) << set << "-" << end;
    }
}

TEST_F(FreeTimes, RowsGoToTheUsersDraftList)
{
    params.members = {kAlice};
    params.setHour = 22;
    params.endHour = 24;
    params.unit = 60;
    HVector* list = InterfaceOf<HVector>(GetChildObject(GetDraftCalendarObject(), "FreeTimes", IFACE_VECTOR, "Items"));
    // A leftover value from an earlier search. It has to vanish: two rows of four values make 8,
    // and 9 would mean the list was only appended to.
    list->Add(HValue().SetString("stale"));
    SearchFreeTimes(params);
    ASSERT_EQ(list->GetCount(), 8);
    EXPECT_EQ(list->GetAt(0)->GetInt(), 0);
    EXPECT_EQ(*list->GetAt(1)->GetDate(), monday);
    EXPECT_EQ(*list->GetAt(6)->GetTime(), Clock(23));
    // The end of the day is stored as 24:00, not as 0:00, so the end stays later than the start.
    EXPECT_EQ(*list->GetAt(7)->GetTime(), Clock(24));
    // Without a user there is no draft to write to, and the search is refused as for any guest.
    LogIn(0);
    EXPECT_EQ(ThrownCode<HServerException>([&] { SearchFreeTimes(params); }), 10102);
}

// The model: minutes counted from the first map day; every event an
// interval (a zero-length one lasting one minute), a repeating one
// expanded onto its dates.
struct ModelEvent {
    // Users and rooms together; ModelBusy does not tell them apart.
    std::vector<uint32_t> ids;
    int64_t start;
    int64_t end;
};

// Intervals are half-open, so an event ending at 600 leaves a slot starting at 600 free. An event
// from 600 to 600 is treated as 600 to 601: it blocks the slot 600-630 but not 570-600.
bool ModelBusy(const std::vector<ModelEvent>& events, uint32_t id, int64_t from, int64_t to)
{
    for (const ModelEvent& event : events) {
        const int64_t end = std::max(event.end, event.start + 1);
        if (std::count(event.ids.begin(), event.ids.end(), id) && event.start < to && from < end)
            return true;
    }
    return false;
}

// Builds the expected rows by brute force. Facility 0 asks for all facilities to be free at once,
// any other id for that one alone; already is the number of rows found for earlier facilities,
// which count against the maximum.
std::vector<FreeTimeRow> ModelRows(const std::vector<ModelEvent>& events, const FreeTimeSearchParams& p, int64_t day0,
                                   int32_t dates, uint32_t facility, size_t already)
{
    std::vector<FreeTimeRow> rows;
    const int32_t unit = p.unit;
    // Rounds the margin up to whole slots: a margin of 20 with a unit of 15 gives 34 / 15 = 2
    // slots, so 30 minutes. A margin of 0 stays 0.
    const int32_t keep = (p.margin + unit - 1) / unit * unit;
    auto slotFree = [&](int64_t day, int32_t minute) {
        if (minute < p.setHour * 60 || minute >= p.endHour * 60)
            return false;
        if (!p.members.empty() && p.lunch && minute >= p.lunchSetHour * 60 && minute < p.lunchEndHour * 60)
            return false;
        // Counting minutes across days lets the margin of a slot just after midnight reach back
        // into the day before.
        const int64_t at = day * 1440 + minute;
        for (uint32_t id : p.members) {
            if (ModelBusy(events, id, at - keep, at + unit + keep))
                return false;
        }
        // Facilities are tested without the margin, which applies to members only.
        for (uint32_t id : p.facilities) {
            if ((facility == 0 || facility == id) && ModelBusy(events, id, at, at + unit))
                return false;
        }
        return true;
    };
    // The term is rounded down to whole slots, with at least one: 75 minutes in slots of 30 become
    // two slots, 10 minutes become one.
    const int32_t needed = std::max(p.term / unit, 1);
    HDate date = p.startDate;
    for (int64_t day = day0; day < day0 + dates; ++day, date.NextDay()) {
        for (int32_t minute = p.setHour * 60; minute < p.endHour * 60 && rows.size() + already < size_t(p.maxCount);) {
            // A row may not run past midnight; the end of the search window is checked slot by
            // slot in slotFree.
            bool free = minute + needed * unit <= 1440;
            for (int32_t k = 0; free && k < needed; ++k)
                free = slotFree(day, minute + k * unit);
            if (!free) {
                // After a busy slot the search moves on by one unit, after a hit by the whole row.
                // That is what makes rows follow each other without overlap.
                minute += unit;
                continue;
            }
            rows.push_back(FreeTimeRow{facility, date, minute, minute + needed * unit});
            minute += needed * unit;
        }
    }
    return rows;
}

// Puts up to 120 random events into both the map and the model, then compares 60 random searches
// over the same schedule.
TEST_F(FreeTimes, RandomDaysAgreeWithTheModel)
{
    // The fixed seed lets a failing round be repeated with the same build.
    std::mt19937 random(20240513);
    auto pick = [&](int from, int to) { return std::uniform_int_distribution<int>(from, to)(random); };
    // Events start on one of the nine days from 11 to 19 May while the search covers 13 to 17, so
    // some reach into it from before and others lie outside.
    const HDate first = Day(2024, 5, 11);  // two days before the search
    const int64_t firstDay = first.GetDayNumber();
    std::vector<ModelEvent> model;
    const uint32_t people[] = {kAlice, kBob, kCarol};
    LogIn(kCarol);  // private events of Alice and Bob stay busy for Carol
    for (int n = 0; n < 120; ++n) {
        const int dayOffset = pick(0, 8);
        HDate date = first;
        for (int d = 0; d < dayOffset; ++d)
            date.NextDay();
        // Mostly on a five-minute grid, with about one start in five shifted off it by 1 to 4
        // minutes. The largest value is 287 * 5 + 4 = 1439, still within the day.
        const int startMinute = pick(0, 287) * 5 + (pick(0, 4) == 0 ? pick(1, 4) : 0);
        const int shape = pick(0, 9);
        int length = pick(1, 180);
        if (shape == 0)
            length = 0;
        else if (shape == 1)
            length = pick(600, 3000);  // over midnight, perhaps two
        std::vector<uint32_t> ids{people[pick(0, 2)]};
        if (pick(0, 2) == 0)
            ids.push_back(people[pick(0, 2)]);
        const bool room = pick(0, 4) == 0;
        HCalendarEvent* event = room ? NewEvent({}, {kRoomA}) : NewEvent({}, {});
        for (uint32_t id : ids)
            InterfaceOf<HVector>(event->GetObject("Users"))->Add(HValue().SetInt(int32_t(id)));
        // Added only after the loop has filled the event's users; earlier, the room would have
        // been entered as a person.
        if (room)
            ids.push_back(kRoomA);
        if (pick(0, 3) == 0)
            event->SetProperty("Private", 1);
        // A room takes no all-day, zero-length or double-booked event.
        auto stored = [&](HArgs&& args) {
            try {
                Add(event, std::move(args));
                return true;
            } catch (const HServerException&) {
                // Only an event with a room may be refused. The false result keeps it out of the
                // model, which would otherwise hold an event the map lacks.
                EXPECT_TRUE(room);
                return false;
            }
        };
        const int64_t start = (date.GetDayNumber() - firstDay) * 1440 + startMinute;
        if (shape == 2) {  // all day: no time, so never busy
            stored(SpanArgs(HDateTime{date, HTime::None()}, HDateTime{date, HTime::None()}));
            continue;
        }
        // The rule has a start and an end time on one day, so an event that would reach midnight
        // is stored as an ordinary span further down.
        if (shape == 3 && startMinute + length < 1440) {  // every week on this weekday
            if (stored(RuleArgs(date, HDate::None(), Clock(startMinute / 60, startMinute % 60),
                                Clock((startMinute + length) / 60, (startMinute + length) % 60), "week",
                                date.GetDayOfWeek()))) {
                // Weekly copies up to the end of 19 May: a start on day 0 also gives day 7, one on
                // day 3 gives no second copy because day 10 is past the limit.
                for (int64_t at = start; at < 9 * 1440; at += 7 * 1440)
                    model.push_back(ModelEvent{ids, at, at + length});
            }
            continue;
        }
        const HDateTime startAt = At(date, startMinute / 60, startMinute % 60);
        const int64_t end = start + length;
        // Finds the end date by walking whole days from the first. A start on day 2 at 23:00 with
        // 180 minutes ends at minute 4440, which is day 3 with 120 minutes left, so 2:00.
        HDate endDate = first;
        for (int64_t d = 0; d < end / 1440; ++d)
            endDate.NextDay();
        if (stored(SpanArgs(startAt, At(endDate, int(end % 1440) / 60, int(end % 1440) % 60))))
            model.push_back(ModelEvent{ids, start, end});
    }
    params.startDate = Day(2024, 5, 13);
    params.endDate = Day(2024, 5, 17);
    for (int round = 0; round < 60; ++round) {
        const int units[] = {5, 10, 15, 30, 60};
        params.unit = units[pick(0, 4)];
        // Half of the terms get a remainder smaller than a slot, which exercises the rounding
        // down.
        params.term = params.unit * pick(1, 4) + (pick(0, 1) ? pick(0, params.unit - 1) : 0);
        params.setHour = pick(0, 12);
        // Strictly later than the start, since equal hours would be refused.
        params.endHour = pick(params.setHour + 1, 24);
        params.margin = pick(0, 2) == 0 ? pick(1, 60) : 0;
        params.lunch = pick(0, 1) == 1;
        params.members.clear();
        for (uint32_t id : people) {
            if (pick(0, 1))
                params.members.push_back(id);
        }
        params.facilities.clear();
        // With no member drawn the rooms are required, as a search for nobody and nothing is an
        // error.
        if (pick(0, 1) || params.members.empty())
            params.facilities = {kRoomA, kRoomB};
        params.eachFacility = pick(0, 1) == 1;
        // Small limits test where the list is cut off, the large one that nothing is lost.
        params.maxCount = pick(0, 1) ? 1000 : pick(1, 20);
        std::vector<FreeTimeRow> expected;
        const int64_t day0 = params.startDate.GetDayNumber() - firstDay;
        if (params.facilities.empty() || !params.eachFacility) {
            expected = ModelRows(model, params, day0, 5, 0, 0);
        } else {
            // Repeats the facility-by-facility order of the search, handing on the number of rows
            // so far so that the limit holds across rooms.
            for (uint32_t id : params.facilities) {
                if (expected.size() >= size_t(params.maxCount))
                    break;
                const auto more = ModelRows(model, params, day0, 5, id, expected.size());
                expected.insert(expected.end(), more.begin(), more.end());
            }
        }
        const std::vector<FreeTimeRow> found = Find();
        // Stops at the first round that differs and prints its parameters, which are needed to
        // narrow a mismatch down to one search.
        ASSERT_EQ(Describe(found), Describe(expected))
            << "round " << round << " unit " << params.unit << " term " << params.term << " hours "
            << params.setHour << "-" << params.endHour << " margin " << params.margin;
    }
}

} // namespace
