// The facility conflict check of the shared event map: boundaries of one-off
// spans, rule pairs compared with a brute-force day-by-day model built on
// std::chrono's calendar (not on our date code), the cost of an open-ended
// rule against many stored events, and the add hooks that refuse a double
// booking without changing the map.
#include <gtest/gtest.h>

#include <chrono>
#include <algorithm>
#include <random>
#include <vector>
#include <string>
#include <utility>

#include "QVObject/common/RequestNotes.h"
#include "ScheduleTestSupport.h"
#include "ThrownCode.h"
#include "objects/calendar/RegularKinds.h"

namespace {

namespace ch = std::chrono;

constexpr uint32_t kMember = 7;
constexpr uint32_t kRoom = 501;
constexpr uint32_t kOtherRoom = 502;

class FacilityConflicts : public ScheduleTest {
protected:
    void SetUp() override
    {
        ScheduleTest::SetUp();
        filter = Ids({kRoom});
        map->SetObject("Facilities", filter);
    }

    // Indexes the event as the schedule's callers do: with the event's own
    // facilities as the filter; the room filter is set again afterwards.
    uint32_t Add(HCalendarEvent* event, HArgs&& args)
    {
        map->SetObject("Facilities", event->GetObject("Facilities"));
        const uint32_t id = ScheduleTest::Add(event, std::move(args));
        map->SetObject("Facilities", filter);
        return id;
    }

    HObject* filter = nullptr;
};

TEST_F(FacilityConflicts, OneOffSpansOverlapOnlyWhenTheyShareTime)
{
    const HDate day = Day(2024, 5, 13);
    Add(NewEvent({kMember}, {kRoom}), SpanArgs(At(day, 10), At(day, 11)));
    Add(NewEvent({kMember}, {kOtherRoom}), SpanArgs(At(day, 13), At(day, 15)));
    const struct {
        HDateTime start, end;
        int expected;
    } cases[] = {
        {At(day, 11), At(day, 12), 0},                  // starts when the other ends
        {At(day, 9), At(day, 10), 0},                   // ends when the other starts
        {At(day, 10, 30), At(day, 11, 30), 1},          // overlaps the end
        {At(day, 9), At(day, 12), 1},                   // covers it
        {At(day, 10, 15), At(day, 10, 45), 1},          // inside it
        {At(day, 13), At(day, 15), 0},                  // the other room only
        {At(Day(2024, 5, 12), 9), At(day, 10, 1), 1},   // from the day before
        {At(Day(2024, 5, 14), 10), At(Day(2024, 5, 14), 11), 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Conflict(SpanArgs(c.start, c.end)), c.expected)
            << c.start.time.hour << ":" << int(c.start.time.minute) << " day " << int(c.start.date.day);
}

// A reservation from 18:00 to 09:00 (or 18:00) the next day ends at an
// earlier or equal clock time than it began; it holds the room through the
// night for the query, the add and change hooks, and series of both kinds.
TEST_F(FacilityConflicts, AReservationOverNightHoldsTheRoomUntilItsEnd)
{
    const HDate monday = Day(2024, 5, 13);
    const HDate tuesday = Day(2024, 5, 14);
    for (const int endHour : {9, 18}) {
        const struct {
            const char* what;
            Values args;
            int expected;
        } cases[] = {
            {"the evening", SpanValues(At(monday, 20), At(monday, 21)), 1},
            {"the next morning", SpanValues(At(tuesday, 8), At(tuesday, 8, 30)), 1},
            {"up to its start", SpanValues(At(monday, 17), At(monday, 18)), 0},
            {"from its end", SpanValues(At(tuesday, endHour), At(tuesday, endHour + 1)), 0},
            {"one day's times", Values{DateArg(tuesday), TimeArg(Clock(8)), TimeArg(Clock(8, 30))}, 1},
            {"limited series", RuleValues(Day(2024, 5, 1), Day(2024, 5, 31), Clock(8), Clock(8, 30), "week", 2), 1},
            {"open series", RuleValues(Day(2024, 5, 1), HDate::None(), Clock(20), Clock(21), "week", 1), 1},
            {"open series from its end",
             RuleValues(Day(2024, 5, 1), HDate::None(), Clock(endHour), Clock(endHour + 1), "week", 2), 0},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << c.what << ", ending " << endHour << ":00");
            const bool series = c.args.size() >= 6;
            const auto reset = [&] {
                map->RemoveAll();
                Add(NewEvent({kMember}, {kRoom}), SpanArgs(At(monday, 18), At(tuesday, endHour)));
            };
            const int refused = c.expected ? 14312 : -1;
            reset();
            EXPECT_EQ(Conflict(ScheduleArgs(c.args)), c.expected);

            ScheduleArgs added(c.args);
            HCalendarEvent* event = NewEvent({kMember}, {kRoom});
            EXPECT_EQ(ThrownCode<HServerException>([&] { map->AddNewEvent(added, event); }), refused);

            // The event moved is the room's in June, of the case's kind.
            reset();
            const HDate june = Day(2024, 6, 3);
            const uint32_t moved =
                Add(NewEvent({kMember}, {kRoom}),
                    series ? RuleArgs(june, Day(2024, 6, 7), Clock(10), Clock(11), "day", 0)
                           : SpanArgs(At(june, 10), At(june, 11)));
            ScheduleArgs changed(c.args);
            EXPECT_EQ(ThrownCode<HServerException>([&] { map->ChangeEvent(DateArg(june), moved, changed); }),
                      refused);
        }
    }
}

TEST_F(FacilityConflicts, WithoutAFilterAnyEventOnADayInsideTheSpanCounts)
{
    // An all-day event of another room, which no timed comparison would see.
    const HDate middle = Day(2024, 5, 14);
    Add(NewEvent({kMember}, {}), ScheduleArgs{DateArg(middle), TimeArg(HTime::None()), TimeArg(HTime::None())});
    const HDateTime start = At(Day(2024, 5, 13), 9);
    const HDateTime end = At(Day(2024, 5, 15), 9);
    EXPECT_EQ(Conflict(SpanArgs(start, end)), 0);
    map->SetObject("Facilities", TextArg("not a vector").GetObject());
    EXPECT_EQ(Conflict(SpanArgs(start, end)), 1);
}

TEST_F(FacilityConflicts, AnEmptyFilterFindsNothing)
{
    const HDate day = Day(2024, 5, 13);
    Add(NewEvent({kMember}, {kRoom}), SpanArgs(At(day, 10), At(day, 11)));
    map->SetObject("Facilities", Ids({}));
    EXPECT_EQ(Conflict(SpanArgs(At(day, 10), At(day, 11))), 0);
}

TEST_F(FacilityConflicts, TheQueryRefusesArgumentsOfTheWrongKind)
{
    const HDate day = Day(2024, 5, 13);
    const struct {
        Values args;
        int code;
    } cases[] = {
        {Values{TextArg("x"), HValue().SetDateTime(At(day, 1))}, 10407},
        {Values{HValue().SetDateTime(At(day, 1)), DateArg(day)}, 10408},
        {Values{TextArg("x"), TimeArg(Clock(1)), TimeArg(Clock(2))}, 10401},
        {Values{DateArg(day), IntArg(1), TimeArg(Clock(2))}, 10405},
        {Values{DateArg(day), TimeArg(Clock(1)), IntArg(2)}, 10406},
        {Values{TextArg("x"), HValue(), TimeArg(Clock(1)), TimeArg(Clock(2)), TextArg("day"), IntArg(0)}, 10402},
        {Values{DateArg(day), HValue(), TimeArg(Clock(1)), TimeArg(Clock(2)), IntArg(3), IntArg(0)}, 10409},
        {Values{DateArg(day), HValue(), TimeArg(Clock(1)), TimeArg(Clock(2)), TextArg("day"), TextArg("0")}, 10410},
        {Values{DateArg(day), HValue(), TimeArg(Clock(2)), TimeArg(Clock(2)), TextArg("day"), IntArg(0)}, 10411},
    };
    for (const auto& c : cases) {
        ScheduleArgs args(c.args);
        EXPECT_EQ(ThrownCode<HServerException>([&] { map->CheckConflict(args); }), c.code);
    }
    EXPECT_EQ(Conflict(ScheduleArgs{DateArg(day)}), 0);
}

// --- The reference: which dates a rule gives, from std::chrono's calendar.

struct Rule {
    ch::sys_days first;
    bool limited;
    ch::sys_days last;
    int type;
    int day;
    int startHour, endHour;
};

HDate FromDays(ch::sys_days days)
{
    const ch::year_month_day ymd{days};
    return Day(int(ymd.year()), unsigned(ymd.month()), unsigned(ymd.day()));
}

// Weekday rules give dates only up to 2037 (the window of the system's
// weekday computation).
bool ReferenceOccurs(const Rule& rule, ch::sys_days date)
{
    const ch::year_month_day ymd{date};
    const int weekday = int(ch::weekday{date}.c_encoding());
    const int dom = int(unsigned(ymd.day()));
    const int monthLength = int(unsigned((ymd.year() / ymd.month() / ch::last).day()));
    const bool known = int(ymd.year()) <= 2037;
    const bool onWeekday = known && weekday == rule.day;
    switch (rule.type) {
    case 0:
        return true;
    case 1:
        return onWeekday;
    case 2:
        return known && (date - rule.first).count() % 14 == 0;
    case 3:
    case 4:
    case 5:
    case 6:
        return onWeekday && dom > (rule.type - 3) * 7 && dom <= (rule.type - 2) * 7;
    case 7:
        return onWeekday && dom > monthLength - 7;
    case 8:
        return rule.day == 0 ? dom == monthLength : dom == rule.day;
    case 9:
        return known && weekday >= 1 && weekday <= 5;
    }
    return false;
}

// Day by day over the dates both periods share, up to the end of 2037.
bool ReferenceConflict(const Rule& stored, const std::vector<ch::sys_days>& exceptions, const Rule& added)
{
    if (!(added.endHour > stored.startHour && added.startHour < stored.endHour))
        return false;
    ch::sys_days to = ch::sys_days{ch::year{2037} / 12 / 31};
    if (stored.limited)
        to = std::min(to, stored.last);
    if (added.limited)
        to = std::min(to, added.last);
    for (ch::sys_days d = std::max(stored.first, added.first); d <= to; d += ch::days{1}) {
        if (std::find(exceptions.begin(), exceptions.end(), d) != exceptions.end())
            continue;
        if (ReferenceOccurs(stored, d) && ReferenceOccurs(added, d))
            return true;
    }
    return false;
}

Rule RandomRule(std::mt19937& random)
{
    static const int kWeekDays[] = {0, 1, 2, 3, 4, 5, 6};
    std::uniform_int_distribution<int> offset(0, 365 * 12);
    std::uniform_int_distribution<int> type(0, 9);
    std::uniform_int_distribution<int> length(0, 500);
    std::uniform_int_distribution<int> coin(0, 1);
    std::uniform_int_distribution<int> hour(8, 11);
    Rule rule{};
    // Around 29 February and the turn of years as often as anywhere.
    rule.first = ch::sys_days{ch::year{2020} / 1 / 1} + ch::days{offset(random)};
    if (coin(random) == 0)
        rule.first = ch::sys_days{ch::year{2024} / 2 / 29} - ch::days{std::uniform_int_distribution<int>(0, 60)(random)};
    rule.limited = coin(random) == 0;
    rule.last = rule.first + ch::days{length(random)};
    rule.type = type(random);
    if (rule.type == 8) {
        static const int kMonthDays[] = {0, 1, 7, 8, 15, 22, 28, 29, 30, 31};
        rule.day = kMonthDays[std::uniform_int_distribution<int>(0, 9)(random)];
    } else {
        rule.day = kWeekDays[std::uniform_int_distribution<int>(0, 6)(random)];
    }
    rule.startHour = hour(random);
    rule.endHour = rule.startHour + std::uniform_int_distribution<int>(1, 3)(random);
    return rule;
}

ScheduleArgs ArgsOf(const Rule& rule)
{
    return RuleArgs(FromDays(rule.first), rule.limited ? FromDays(rule.last) : HDate::None(), Clock(rule.startHour),
                    Clock(rule.endHour), RegularTypeName(rule.type), rule.day);
}

TEST_F(FacilityConflicts, RulePairsAgreeWithADayByDayReference)
{
    std::mt19937 random(20240229);
    int conflicts = 0;
    constexpr int kPairs = 3000;
    for (int pair = 0; pair < kPairs; ++pair) {
        map->RemoveAll();
        const Rule stored = RandomRule(random);
        HCalendarEvent* event = NewEvent({kMember}, {kRoom});
        // Exception dates on the stored rule's first dates, where they can
        // take out the only shared date.
        std::vector<ch::sys_days> exceptions;
        if (random() % 3 == 0) {
            HObject* list = Ids({});
            for (int i = 0; i < 3; ++i) {
                exceptions.push_back(stored.first + ch::days{int(random() % 40)});
                InterfaceOf<HVector>(list)->Add(HValue().SetDate(FromDays(exceptions.back())));
            }
            event->SetObject("Exception", list);
        }
        Add(event, ArgsOf(stored));
        const Rule added = RandomRule(random);
        const bool expected = ReferenceConflict(stored, exceptions, added);
        conflicts += expected;
        ASSERT_EQ(Conflict(ArgsOf(added)), expected ? 1 : 0)
            << "pair " << pair << ": stored " << RegularTypeName(stored.type) << " " << stored.day
            << (stored.limited ? " limited" : " open") << ", added " << RegularTypeName(added.type) << " "
            << added.day << (added.limited ? " limited" : " open");
    }
    // Both answers must be well represented for the comparison to mean much.
    EXPECT_GT(conflicts, kPairs / 10);
    EXPECT_LT(conflicts, kPairs * 9 / 10);
}

// Every kind with every day parameter against every other, both open-ended:
// the rare meetings that the kind table decides (the 29th and the last day
// on a 29 February years ahead; the fourth and the last week of one
// weekday) must be found, and the pairs that never meet must not be.
TEST_F(FacilityConflicts, OpenRulesOfEveryKindPairAgreeWithTheReference)
{
    std::vector<std::pair<int, int>> kinds;
    for (int type = 0; type <= 9; ++type) {
        if (type == 8) {
            for (int day : {0, 1, 7, 8, 15, 22, 28, 29, 30, 31})
                kinds.emplace_back(type, day);
        } else {
            for (int day = 0; day < (type == 0 || type == 9 ? 1 : 7); ++day)
                kinds.emplace_back(type, day);
        }
    }
    // First dates after a 29 February, so that the next one is years away.
    const ch::sys_days leapDay{ch::year{2024} / 2 / 29};
    int pair = 0;
    int conflicts = 0;
    for (const auto& [storedType, storedDay] : kinds) {
        for (const auto& [addedType, addedDay] : kinds) {
            ++pair;
            map->RemoveAll();
            const Rule stored{leapDay + ch::days{1 + pair % 97}, false, {}, storedType, storedDay, 9, 10};
            const Rule added{leapDay + ch::days{1 + pair % 89}, false, {}, addedType, addedDay, 9, 11};
            Add(NewEvent({kMember}, {kRoom}), ArgsOf(stored));
            const bool expected = ReferenceConflict(stored, {}, added);
            conflicts += expected;
            ASSERT_EQ(Conflict(ArgsOf(added)), expected ? 1 : 0)
                << "stored " << RegularTypeName(storedType) << " " << storedDay << ", added "
                << RegularTypeName(addedType) << " " << addedDay;
        }
    }
    EXPECT_GT(conflicts, pair / 10);
    EXPECT_LT(conflicts, pair * 9 / 10);
}

TEST_F(FacilityConflicts, OneOffEventsAgainstRulesAgreeWithTheReference)
{
    std::mt19937 random(7);
    for (int pair = 0; pair < 1500; ++pair) {
        map->RemoveAll();
        const ch::sys_days day = ch::sys_days{ch::year{2023} / 12 / 1} + ch::days{int(random() % 1200)};
        const int hour = int(random() % 20);
        const int days = int(random() % 3);
        Add(NewEvent({kMember}, {kRoom}),
            SpanArgs(At(FromDays(day), hour), At(FromDays(day + ch::days{days}), hour + 1)));
        const Rule added = RandomRule(random);
        bool expected = false;
        for (int i = 0; i <= days && !expected; ++i) {
            const ch::sys_days d = day + ch::days{i};
            if (d < added.first || (added.limited && d > added.last) || !ReferenceOccurs(added, d))
                continue;
            // The span's hours on that date: from its start (first day) or
            // midnight, to its end (last day) or the day's end.
            const int from = i == 0 ? hour : 0;
            const int to = i == days ? hour + 1 : 24;
            expected = added.endHour > from && added.startHour < to;
        }
        ASSERT_EQ(Conflict(ArgsOf(added)), expected ? 1 : 0) << "pair " << pair;
    }
}

TEST_F(FacilityConflicts, AnOpenWeeklyRuleIsNotWalkedToTheLatestEvent)
{
    // Ten thousand events, the latest of them thousands of years ahead: a
    // day-by-day walk to it would take minutes.
    for (int i = 0; i < 10000; ++i) {
        const HDate day = FromDays(ch::sys_days{ch::year{2024} / 1 / 1} + ch::days{i % 3000});
        Add(NewEvent({kMember}, {uint32_t(1000 + i)}), SpanArgs(At(day, 9 + i % 8), At(day, 10 + i % 8)));
    }
    Add(NewEvent({kMember}, {kRoom}), SpanArgs(At(Day(9000, 1, 1), 9), At(Day(9000, 1, 1), 10)));
    const auto begin = ch::steady_clock::now();
    EXPECT_EQ(Conflict(RuleArgs(Day(2024, 1, 1), HDate::None(), Clock(9), Clock(10), "week", 1)), 0);
    EXPECT_LT(ch::steady_clock::now() - begin, ch::seconds{10});
    // The same rule does meet a Monday booking of the room.
    Add(NewEvent({kMember}, {kRoom}), SpanArgs(At(Day(2031, 3, 3), 9), At(Day(2031, 3, 3), 11)));
    EXPECT_EQ(Conflict(RuleArgs(Day(2024, 1, 1), HDate::None(), Clock(9), Clock(10), "week", 1)), 1);
}

TEST_F(FacilityConflicts, ALongEventThatStartedEarlierStillCounts)
{
    // The latest-starting event ends early; the one that holds the room on
    // the rule's dates started before it and ends later.
    Add(NewEvent({kMember}, {kRoom}), SpanArgs(At(Day(2024, 6, 3), 9), At(Day(2024, 6, 30), 18)));
    Add(NewEvent({kMember}, {kOtherRoom}), SpanArgs(At(Day(2024, 6, 5), 9), At(Day(2024, 6, 5), 10)));
    EXPECT_EQ(Conflict(RuleArgs(Day(2024, 6, 20), HDate::None(), Clock(12), Clock(13), "week", 1)), 1);
}

uint32_t g_errorFacility = 0;

void RecordFacility(const char* name, uint32_t id, bool append)
{
    if (std::string(name) == "ErrorFID" && !append)
        g_errorFacility = id;
}

TEST_F(FacilityConflicts, AddingADoubleBookingIsRefusedAndChangesNothing)
{
    g_errorFacility = 0;
    SetRequestNoteWriter(&RecordFacility);
    const HDate day = Day(2024, 5, 13);
    Add(NewEvent({kMember}, {kRoom}), SpanArgs(At(day, 10), At(day, 11)));
    Add(NewEvent({kMember}, {kRoom}), RuleArgs(Day(2024, 6, 1), HDate::None(), Clock(8), Clock(9), "weekday", 0));
    ASSERT_EQ(Count(), 2);
    const struct {
        Values args;
        int code;
    } cases[] = {
        {SpanValues(At(day, 10, 30), At(day, 12)), 14312},
        {Values{DateArg(day), TimeArg(HTime::None()), TimeArg(HTime::None())}, 10404},
        {RuleValues(Day(2024, 5, 1), Day(2024, 5, 31), Clock(10), Clock(12), "week", 1), 14312},
        {RuleValues(Day(2024, 7, 1), HDate::None(), Clock(8, 30), Clock(9, 30), "week", 3), 14312},
    };
    for (const auto& c : cases) {
        ScheduleArgs args(c.args);
        HCalendarEvent* event = NewEvent({kMember}, {kRoom});
        EXPECT_EQ(ThrownCode<HServerException>([&] { map->AddNewEvent(args, event); }), c.code);
        EXPECT_EQ(event->GetID(), 0u);
        EXPECT_EQ(Count(), 2);
    }
    EXPECT_EQ(map->GetConflictFacility(), kRoom);
    EXPECT_EQ(g_errorFacility, kRoom);
    SetRequestNoteWriter(nullptr);
    // A Sunday series, and the room free on Monday at noon, are accepted;
    // an event without facilities is never checked.
    Add(NewEvent({kMember}, {kRoom}), RuleArgs(Day(2024, 7, 1), HDate::None(), Clock(8), Clock(9), "week", 0));
    Add(NewEvent({kMember}, {kRoom}), SpanArgs(At(day, 11), At(day, 12)));
    Add(NewEvent({kMember}, {}), SpanArgs(At(day, 10), At(day, 11)));
    EXPECT_EQ(Count(), 5);
}

TEST_F(FacilityConflicts, MovingAnEventDoesNotMeetItself)
{
    const HDate day = Day(2024, 5, 13);
    const uint32_t id = Add(NewEvent({kMember}, {kRoom}), SpanArgs(At(day, 10), At(day, 11)));
    ScheduleArgs later = SpanArgs(At(day, 10, 30), At(day, 11, 30));
    EXPECT_EQ(map->ChangeEvent(DateArg(day), id, later), 1);
    Add(NewEvent({kMember}, {kRoom}), SpanArgs(At(day, 12), At(day, 13)));
    ScheduleArgs clash = SpanArgs(At(day, 11), At(day, 12, 30));
    EXPECT_EQ(ThrownCode<HServerException>([&] { map->ChangeEvent(DateArg(day), id, clash); }), 14312);
    // Refused before the entry moved: it is still where it was.
    EXPECT_NE(map->GetEntryObject(DateArg(day), id), nullptr);
    EXPECT_EQ(Count(), 2);
}

} // namespace
