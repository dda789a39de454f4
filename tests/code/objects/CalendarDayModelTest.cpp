// The calendar map against brute-force models written here from the rules
// of the day view and of ending a repetition, not from the code: the order
// of a day's entries (same start times, events carried over from earlier
// days, all-day entries, repeating beside one-off events), the overlap
// levels (an event ending as another starts does not overlap it), and
// whether ending a series keeps it (it occurs by its new end) or removes it.
// Times lie on a coarse grid so that equal starts and touching ends are
// common.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <random>
#include <set>
#include <tuple>
#include <vector>

#include "CalendarFixture.h"
#include "RegularModel.h"
#include "objects/calendar/HCalendarCollection.h"
#include "objects/calendar/RegularKinds.h"

namespace {

constexpr int kNoTime = -1;
constexpr int kMinutesPerDay = 24 * 60;

int DayNumber(const HDate& date)
{
    return std::chrono::sys_days{ChronoDate(date)}.time_since_epoch().count();
}

HTime GridTime(int minutes)
{
    return minutes == kNoTime ? HTime::None() : TimeOfDay(minutes / 60, minutes % 60);
}

// One entry as the model sees it: a one-off event with its dates, or a
// repeating one with its times of day.
struct DayEntry {
    bool regular = false;
    int startDay = 0;  // day numbers; a repeating entry's are the day shown
    int endDay = 0;
    int start = kNoTime;  // minutes of the day
    int end = kNoTime;
};

using OrderKey = std::tuple<int, int, int, int, int, int>;

// Where the entry stands in the day's list: one-off events that began on an
// earlier day first, by start and end; then by start time (none first), by
// end time with events ending on a later day after those ending today, a
// repeating entry before a one-off one that matches it.
OrderKey KeyOf(const DayEntry& e, int day)
{
    if (!e.regular && e.startDay != day)
        return {0, e.startDay, e.start, e.endDay, e.end, 0};
    const bool endsLater = !e.regular && e.endDay != day;
    return {1, e.start, endsLater ? 1 : 0, endsLater ? e.endDay : 0, e.end, e.regular ? 0 : 1};
}

// The overlap levels of a day's list in that order: each entry with a start
// time against every earlier one, overlapping when they start together or
// it starts before the earlier one ends.
std::vector<int> ModelLevels(const std::vector<DayEntry>& list)
{
    std::vector<int> levels(list.size(), 0);
    const auto at = [](int day, int minutes) { return int64_t{day} * kMinutesPerDay + minutes; };
    for (size_t r = 1; r < list.size(); ++r) {
        if (list[r].start == kNoTime)
            continue;
        const int64_t rStart = at(list[r].startDay, list[r].start);
        for (size_t p = 0; p < r; ++p) {
            if (list[p].start == kNoTime)
                continue;
            const bool sameStart = at(list[p].startDay, list[p].start) == rStart;
            const bool startsInside = list[p].end != kNoTime && rStart < at(list[p].endDay, list[p].end);
            if (!sameStart && !startsInside)
                continue;
            levels[p] = std::max(levels[p], 1);
            if (levels[p] >= levels[r])
                levels[r] = levels[p] + 1;
        }
    }
    return levels;
}

class CalendarDayModelTest : public CalendarTest {
protected:
    int Pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); }
    HDate Shifted(HDate date, int days)
    {
        for (; days > 0; --days)
            date.NextDay();
        for (; days < 0; ++days)
            date.PrevDay();
        return date;
    }
    // 08:00 to 11:00 in half hours, or none.
    int GridMinutes(int from = 8 * 60) { return Pick(0, 4) == 0 ? kNoTime : Pick(from / 30, 22) * 30; }

    void AddOneOff(const HDate& day)
    {
        const int startShift = Pick(-2, 1);
        const int endShift = startShift + Pick(0, 2);
        int start = GridMinutes();
        int end = start == kNoTime ? kNoTime : GridMinutes(endShift == startShift ? start : 8 * 60);
        HDateTime from{Shifted(day, startShift), GridTime(start)};
        HDateTime to{Shifted(day, endShift), GridTime(end)};
        const uint32_t id = AddEvent(SpanArgs(from, to));
        entries[id] = {false, DayNumber(from.date), DayNumber(to.date), start, end};
    }

    void AddRepeating(const HDate& day)
    {
        const int start = GridMinutes();
        const int end = start == kNoTime ? kNoTime : (Pick(0, 3) == 0 ? kNoTime : GridMinutes(start));
        Args args{DateValue(Shifted(day, -Pick(0, 20))), HValue(), HValue().SetTime(GridTime(start)),
                  HValue().SetTime(GridTime(end)), TextValue("day"), IntValue(0)};
        entries[AddEvent(args)] = {true, 0, 0, start, end};
    }

    struct Listed {
        std::vector<OrderKey> keys;
        std::vector<int> levels;
        std::set<uint32_t> ids;
    };

    Listed ListDay(const HDate& date)
    {
        Listed listed;
        const int day = DayNumber(date);
        HCollection* collection = InterfaceOf<HCollection>(map->Lookup(DateValue(date)));
        for (HIterator* walk = collection->GetIterator(); walk->HasNext();) {
            HObject* row = walk->GetNext();
            listed.ids.insert(row->GetID());
            listed.keys.push_back(KeyOf(entries.at(row->GetID()), day));
            const int32_t level = row->GetProperty("ConflictPos")->GetInt() + 1;
            listed.levels.push_back(row->GetProperty("Conflict")->GetInt() ? level : 0);
        }
        return listed;
    }

    Listed ModelDay(const HDate& date)
    {
        const int day = DayNumber(date);
        std::vector<DayEntry> list;
        Listed model;
        for (const auto& [id, entry] : entries) {
            if (entry.regular || (entry.startDay <= day && entry.endDay >= day)) {
                model.ids.insert(id);
                DayEntry shown = entry;
                if (shown.regular)
                    shown.startDay = shown.endDay = day;
                list.push_back(shown);
            }
        }
        std::stable_sort(list.begin(), list.end(),
                         [day](const DayEntry& a, const DayEntry& b) { return KeyOf(a, day) < KeyOf(b, day); });
        for (const DayEntry& entry : list)
            model.keys.push_back(KeyOf(entry, day));
        model.levels = ModelLevels(list);
        return model;
    }

    std::mt19937 random{20240229};
    std::map<uint32_t, DayEntry> entries;
};

} // namespace

TEST_F(CalendarDayModelTest, DayOrderAndOverlapLevelsMatchTheModel)
{
    const HDate day = MakeDate(2024, 2, 29);
    map->GetCollection().SetConflictState(HCalendarCollection::kConflictsPending);
    for (int round = 0; round < 150; ++round) {
        map->RemoveAll();
        entries.clear();
        for (int i = Pick(2, 14); i > 0; --i) {
            if (Pick(0, 2) == 0)
                AddRepeating(day);
            else
                AddOneOff(day);
        }
        const Listed listed = ListDay(day);
        const Listed model = ModelDay(day);
        ASSERT_EQ(listed.ids, model.ids) << "round " << round;
        ASSERT_EQ(listed.keys, model.keys) << "round " << round;
        ASSERT_EQ(listed.levels, model.levels) << "round " << round;
    }
}

namespace {

std::vector<void*> Pointers(const HPtrList& list)
{
    std::vector<void*> pointers;
    for (HPtrList::Node* node = list.GetHeadPosition(); node; node = node->pNext)
        pointers.push_back(node->item);
    return pointers;
}

// The placing rule one entry at a time: a repeating entry goes before the
// first listed entry that did not begin on an earlier day and starts later,
// or starts with it and ends on a later day or not before it.
void PlaceOneByOne(HPtrList& list, HCalendarItem* entry, const HDate& day)
{
    for (HPtrList::Node* node = list.GetHeadPosition(); node; node = node->pNext) {
        const auto& listed = *static_cast<HCalendarItem*>(node->item);
        const bool spot = !listed.IsRegular();
        if (spot && !(listed.GetStart().date == day))
            continue;
        const int byStart = listed.GetStart().time.Compare(entry->GetStart().time);
        if (byStart > 0 || (byStart == 0 && ((spot && !(listed.GetEnd().date == day)) ||
                                             listed.GetEnd().time.Compare(entry->GetEnd().time) >= 0))) {
            list.InsertBefore(node, entry);
            return;
        }
    }
    list.AddTail(entry);
}

} // namespace

// Repeating entries with equal times stand in the order that placing them
// one by one in the index's visiting order gives (the later one first),
// also among one-off events with the same times, and also when the list
// they join is not in day order.
TEST_F(CalendarDayModelTest, RepeatingEntriesArePlacedAsOneByOne)
{
    const HDate day = MakeDate(2024, 2, 29);
    for (int round = 0; round < 150; ++round) {
        map->RemoveAll();
        entries.clear();
        for (int i = Pick(2, 30); i > 0; --i) {
            if (Pick(0, 1) == 0)
                AddRepeating(day);
            else
                AddOneOff(day);
        }
        for (const bool shuffled : {false, true}) {
            HPtrList spots;
            map->GetSpotMap().CollectDay(spots, day);
            std::vector<void*> order = Pointers(spots);
            if (shuffled)
                std::shuffle(order.begin(), order.end(), random);
            HPtrList placed;
            HPtrList expected;
            for (void* entry : order) {
                placed.AddTail(entry);
                expected.AddTail(entry);
            }
            map->GetRegularMap().CollectDay(placed, day, true);
            HPtrList visited;
            map->GetRegularMap().CollectDay(visited, day, false);
            for (void* entry : Pointers(visited))
                PlaceOneByOne(expected, static_cast<HCalendarItem*>(entry), day);
            ASSERT_EQ(Pointers(placed), Pointers(expected)) << "round " << round << (shuffled ? ", shuffled" : "");
        }
    }
}

TEST_F(CalendarDayModelTest, TouchingEventsDoNotOverlap)
{
    const HDate day = MakeDate(2024, 3, 1);
    map->GetCollection().SetConflictState(HCalendarCollection::kConflictsPending);
    // 09:00-10:00 and 10:00-11:00 touch; the repeating 10:00-10:30 starts
    // with the second and so overlaps it alone.
    const uint32_t first = AddEvent(DayArgs(day, 9, 10));
    const uint32_t second = AddEvent(DayArgs(day, 10, 11));
    const uint32_t regular = AddEvent(Args{DateValue(day), HValue(), TimeValue(10), TimeValue(10, 30), TextValue("day"),
                                           IntValue(0)});
    map->Lookup(DateValue(day));
    const std::map<uint32_t, std::pair<int32_t, int32_t>> expected = {
        {first, {0, 0}}, {regular, {1, 0}}, {second, {1, 1}}};
    std::vector<uint32_t> order;
    for (HIterator* walk = map->GetCollection().GetIterator(); walk->HasNext();) {
        HObject* row = walk->GetNext();
        order.push_back(row->GetID());
        EXPECT_EQ(std::make_pair(row->GetProperty("Conflict")->GetInt(), row->GetProperty("ConflictPos")->GetInt()),
                  expected.at(row->GetID()))
            << row->GetID();
    }
    // Same start: the repeating entry, which ends first, comes first.
    EXPECT_EQ(order, (std::vector<uint32_t>{first, regular, second}));
}

namespace {

struct EndCase {
    const char* what;
    int32_t kind;
    int32_t day;
    HDate first;
    int exceptedOccurrences;  // the series' first occurrences taken out
    HDate newEnd;
    bool kept;
};

} // namespace

class CalendarEndRepeatModelTest : public CalendarDayModelTest {
protected:
    // The first dates from the start that the series gives, as the model
    // says (none when it gives none within two years).
    std::vector<HDate> Occurrences(int32_t kind, int32_t day, const HDate& first, size_t count)
    {
        std::vector<HDate> found;
        HDate date = first;
        for (int i = 0; i < 2 * 366 && found.size() < count; ++i, date.NextDay()) {
            if (ModelKindGives(kind, day, date, first))
                found.push_back(date);
        }
        return found;
    }

    // Adds the series with its first occurrences excepted, ends it at the
    // new end through one of its remaining dates, and answers whether the
    // entry is still indexed (with the new end) or went with its event.
    bool EndSeries(int32_t kind, int32_t day, const HDate& first, int excepted, const HDate& newEnd)
    {
        const std::vector<HDate> dates = Occurrences(kind, day, first, excepted + 1);
        EXPECT_EQ(dates.size(), static_cast<size_t>(excepted + 1));
        if (dates.size() != static_cast<size_t>(excepted + 1))
            return false;
        const uint32_t id = AddEvent(Args{DateValue(first), HValue(), TimeValue(9), TimeValue(10),
                                          TextValue(RegularTypeName(kind)), IntValue(day)});
        for (int i = 0; i < excepted; ++i)
            EXPECT_EQ(map->AddException(DateValue(dates[i]), id, DateValue(dates[i])), 1);
        const int32_t before = Count();
        EXPECT_EQ(map->EndRepeat(DateValue(dates.back()), id, DateValue(newEnd)), 1);
        HRegularItem* item = map->GetRegularMap().FindByDate(HDate::None(), id, nullptr);
        EXPECT_EQ(Count(), item ? before : before - 1);
        EXPECT_EQ(store.Contains(id), item != nullptr);
        if (item) {
            EXPECT_EQ(DateText(item->GetPeriodEnd()), DateText(newEnd));
        }
        return item != nullptr;
    }
};

TEST_F(CalendarEndRepeatModelTest, ASeriesIsKeptExactlyWhenItOccursByItsNewEnd)
{
    const EndCase cases[] = {
        {"31st from 1 February, ended before 31 March", REGULAR_MONTH, 31, MakeDate(2023, 2, 1), 0,
         MakeDate(2023, 3, 15), false},
        {"31st from 1 February, ended on 31 March", REGULAR_MONTH, 31, MakeDate(2023, 2, 1), 0, MakeDate(2023, 3, 31),
         true},
        {"29th from 30 January of a common year", REGULAR_MONTH, 29, MakeDate(2023, 1, 30), 0, MakeDate(2023, 3, 28),
         false},
        {"29th from 30 January of a leap year", REGULAR_MONTH, 29, MakeDate(2024, 1, 30), 0, MakeDate(2024, 2, 29),
         true},
        {"Mondays, the first five taken out", REGULAR_WEEK, 1, MakeDate(2024, 1, 1), 5, MakeDate(2024, 2, 4), false},
        {"Mondays, ended on the first one left", REGULAR_WEEK, 1, MakeDate(2024, 1, 1), 5, MakeDate(2024, 2, 5), true},
        {"last Friday from the day after one", REGULAR_LASTWEEK, 5, MakeDate(2024, 1, 27), 0, MakeDate(2024, 2, 22),
         false},
        {"every other week, ended on its first day", REGULAR_TWOWEEK, 0, MakeDate(2024, 2, 29), 0,
         MakeDate(2024, 2, 29), true},
        {"every other week, first day taken out", REGULAR_TWOWEEK, 0, MakeDate(2024, 2, 29), 1, MakeDate(2024, 3, 13),
         false},
        {"ended before its first day", REGULAR_DAY, 0, MakeDate(2024, 3, 10), 0, MakeDate(2024, 3, 9), false},
    };
    for (const EndCase& c : cases)
        EXPECT_EQ(EndSeries(c.kind, c.day, c.first, c.exceptedOccurrences, c.newEnd), c.kept) << c.what;
}

TEST_F(CalendarEndRepeatModelTest, RandomSeriesAgreeWithTheModel)
{
    for (int i = 0; i < 400; ++i) {
        const int32_t kind = Pick(0, 3) == 0 ? REGULAR_MONTH : Pick(REGULAR_DAY, REGULAR_WEEKDAY);
        const int32_t day = kind == REGULAR_MONTH ? (Pick(0, 1) ? Pick(29, 31) : Pick(0, 31)) : Pick(0, 6);
        const HDate first = Shifted(MakeDate(2023, 1, 1), Pick(0, 3 * 365));
        const int excepted = Pick(0, 2) == 0 ? Pick(1, 6) : 0;
        const HDate newEnd = Shifted(first, Pick(-3, 120));
        // The model: an occurrence left from the first date through the new end.
        const std::vector<HDate> dates = Occurrences(kind, day, first, excepted + 1);
        const bool kept = dates.size() == static_cast<size_t>(excepted + 1) && dates.back().Compare(newEnd) <= 0;
        ASSERT_EQ(EndSeries(kind, day, first, excepted, newEnd), kept)
            << "kind " << kind << " day " << day << " from " << DateText(first) << " less " << excepted << " to "
            << DateText(newEnd);
    }
}
