// The calendar map against a brute-force model of the same events: every
// repetition kind and one-off events, spread over a year end and a leap day,
// added, moved, ended, given exception dates and removed at random, with
// commits and reloads through an SQLite store file in between. After each
// round every day of the range must list exactly the events the model says
// occur on it.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>
#include <vector>

#include "CalendarFixture.h"
#include "RegularModel.h"
#include "objects/calendar/RegularKinds.h"

namespace {

// Mirrors each change to the calendar map in a plain table of events, keyed by the ids the map
// hands out, and compares the two. A changing step picks an event from the table, lets the model
// find a day on which it occurs, calls the map with that day and updates the table only after the
// call. The model therefore predicts both the answer of a call and the later day lists. Its rules
// are evaluated date by date with no index, which keeps them independent of the tree being tested.
struct ModelEvent {
    bool regular = false;
    HDateTime start;  // one-off events
    HDateTime end;
    HDate periodStart = HDate::None();  // repeating events
    HDate periodEnd = HDate::None();
    int32_t kind = 0;
    int32_t day = 0;
    std::set<int32_t> exceptions;  // as YYYYMMDD

    bool OccursOn(const HDate& date) const
    {
        // Both end days count and times are ignored: an event from 1 March 23:00 to 5 March 1:00
        // occurs on five days.
        if (!regular)
            return start.date.Compare(date) <= 0 && end.date.Compare(date) >= 0;
        if (periodStart.IsValid() && periodStart.Compare(date) > 0)
            return false;
        // The validity test is needed because the none date sorts below every date; without it an
        // open series would seem to have ended before any day.
        if (periodEnd.IsValid() && periodEnd.Compare(date) < 0)
            return false;
        return ModelKindGives(kind, day, date, periodStart) && !exceptions.count(Key(date));
    }
    // Whether the event occurs on a day from the date through its period end.
    bool OccursFrom(HDate date) const
    {
        // Needs a valid period end: with the none date the loop would stop at once and answer
        // false. EndOne sets the end before it asks.
        for (; date.Compare(periodEnd) <= 0; date.NextDay()) {
            if (OccursOn(date))
                return true;
        }
        return false;
    }
    static int32_t Key(const HDate& date) { return date.year * 10000 + date.month * 100 + date.day; }
};

class CalendarModelTest : public CalendarTestOn<SQLiteFileStore> {
protected:
    // The fixed seed lets a failing run be repeated. The engine's numbers are the same everywhere,
    // but the distribution in Pick may turn them into other values under another standard library.
    CalendarModelTest() : random(20240229) {}

    int Pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); }
    HDate DayAt(int offset)
    {
        HDate date = first;
        for (int i = 0; i < offset; ++i)
            date.NextDay();
        return date;
    }
    HDate RandomDay() { return DayAt(Pick(0, kDays - 1)); }
    // Whether the event is listed on some day of the range; that day.
    bool SomeDay(const ModelEvent& event, HDate& found)
    {
        // Starts at a random offset and wraps round, so that calls use first, middle and last days
        // alike: offset 428 tries 428, 429, 0, 1 and so on. False means no occurrence within the
        // range; the series may still have some outside it.
        const int offset = Pick(0, kDays - 1);
        for (int i = 0; i < kDays; ++i) {
            found = DayAt((offset + i) % kDays);
            if (event.OccursOn(found))
                return true;
        }
        return false;
    }

    void AddSpot()
    {
        ModelEvent event;
        const HDate date = RandomDay();
        HDate last = date;
        for (int span = Pick(0, 4); span > 0; --span)
            last.NextDay();
        event.start = HDateTime{date, HTime::None()};
        event.end = HDateTime{last, HTime::None()};
        if (Pick(0, 2) > 0) {
            event.start.time = TimeOfDay(Pick(0, 22), Pick(0, 3) * 15);
            // The end hour lies after the start hour, so a one-day event cannot end before it
            // starts. Start hours stop at 22 to leave Pick a valid range, here 23 to 23.
            event.end.time = TimeOfDay(Pick(event.start.time.hour + 1, 23), Pick(0, 59));
        }
        events[AddEvent(SpanArgs(event.start, event.end))] = event;
    }

    void AddRegular()
    {
        // The position is the kind number: the map is given the name and the model the number, so
        // reordering the names would make them describe different series.
        static const char* const kNames[] = {"day",     "week",    "twoweek", "1stweek", "2ndweek",
                                             "3rdweek", "4thweek", "lastweek", "month",  "weekday"};
        ModelEvent event;
        event.regular = true;
        event.kind = Pick(0, 9);
        event.day = event.kind == REGULAR_MONTH ? Pick(0, 31) : Pick(0, 6);
        // A two-weekly series needs its first date: its weeks count from it.
        if (Pick(0, 3) > 0 || event.kind == REGULAR_TWOWEEK)
            event.periodStart = RandomDay();
        // About one series in three gets no end and is passed the text "open" in its place. A
        // short span can also leave a series with no occurrence, which still counts as an entry.
        if (Pick(0, 2) > 0) {
            event.periodEnd = event.periodStart.IsValid() ? event.periodStart : first;
            for (int span = Pick(0, 120); span > 0; --span)
                event.periodEnd.NextDay();
        }
        // A none date value at position 0 leaves the period open towards the past.
        Args args{DateValue(event.periodStart), event.periodEnd.IsValid() ? DateValue(event.periodEnd) : TextValue("open"),
                  TimeValue(Pick(0, 11)), TimeValue(Pick(12, 23)), TextValue(kNames[event.kind]), IntValue(event.day)};
        events[AddEvent(args)] = event;
    }

    std::map<uint32_t, ModelEvent>::iterator RandomEvent()
    {
        auto it = events.begin();
        // Needs at least one event, since an empty table would ask Pick for 0 to -1. The step loop
        // checks this first.
        std::advance(it, Pick(0, static_cast<int>(events.size()) - 1));
        return it;
    }

    void RemoveOne()
    {
        auto it = RandomEvent();
        HDate day;
        // One-off events start inside the range, so this fails only for series, for instance one
        // whose every occurrence has become an exception.
        if (!SomeDay(it->second, day)) {
            // Listed nowhere: a repeating entry goes by its id alone.
            if (it->second.regular) {
                EXPECT_EQ(map->Remove(HValue(), it->first), 1);
                events.erase(it);
            }
            return;
        }
        HDate before = day;
        before.PrevDay();
        // Must come before the real removal: a day without an occurrence has to be refused and
        // leave the entry in place for the next call.
        if (!it->second.OccursOn(before)) {
            EXPECT_EQ(map->Remove(DateValue(before), it->first), 0);
        }
        EXPECT_EQ(map->Remove(DateValue(day), it->first), 1);
        events.erase(it);
    }

    void MoveOne()
    {
        auto it = RandomEvent();
        HDate day;
        if (it->second.regular || !SomeDay(it->second, day))
            return;
        const HDate date = RandomDay();
        ModelEvent moved = it->second;
        moved.start = HDateTime{date, TimeOfDay(Pick(0, 11))};
        moved.end = HDateTime{date, TimeOfDay(Pick(12, 23))};
        // Half of the moves use two date-times and run into the next day; the others use the form
        // with one date and two times.
        if (Pick(0, 1)) {
            moved.end.date.NextDay();
            ASSERT_EQ(Change(DateValue(day), it->first, SpanArgs(moved.start, moved.end)), 1);
        } else {
            ASSERT_EQ(Change(DateValue(day), it->first, Args{DateValue(date), TimeValue(moved.start.time.hour),
                                                             TimeValue(moved.end.time.hour)}),
                      1);
        }
        it->second = moved;
    }

    void EndOne()
    {
        auto it = RandomEvent();
        HDate day;
        if (!it->second.regular || !SomeDay(it->second, day))
            return;
        // New ends from the first date on, so that some series end before
        // their first occurrence and must go.
        ModelEvent ended = it->second;
        // The new end may lie after the old one, so a series can grow as well as shrink.
        ended.periodEnd = ended.periodStart.IsValid() ? ended.periodStart : day;
        for (int span = Pick(0, 70); span > 0; --span)
            ended.periodEnd.NextDay();
        ASSERT_EQ(map->EndRepeat(DateValue(day), it->first, DateValue(ended.periodEnd)), 1);
        // A series for Mondays that starts on Sunday 3 March and is ended that same day has no
        // occurrence left, so its object must be gone from the store. Exception dates count here
        // too. With an open start, the day found above is itself an occurrence within the new
        // period.
        const bool kept = !ended.periodStart.IsValid() || ended.OccursFrom(ended.periodStart);
        ASSERT_EQ(IsStoredNow(it->first), kept) << "series " << it->first << " ended " << DateText(ended.periodEnd);
        if (kept)
            it->second = ended;
        else
            events.erase(it);
    }

    void ExceptOne()
    {
        auto it = RandomEvent();
        HDate day;
        if (!it->second.regular || !SomeDay(it->second, day))
            return;
        ASSERT_EQ(map->AddException(DateValue(day), it->first, DateValue(day)), 1);
        it->second.exceptions.insert(ModelEvent::Key(day));
    }

    bool IsStoredNow(uint32_t id)
    {
        // Commits first so that a series dropped just now is also gone from the store; this writes
        // the pending changes in the middle of a round.
        store.Commit(0);
        return store.Contains(id);
    }

    void CheckEveryDay()
    {
        // Events that no day of the range lists are counted too, so this catches a leftover entry
        // that the day lists below cannot show.
        ASSERT_EQ(Count(), static_cast<int32_t>(events.size()));
        HDate date = first;
        for (int i = 0; i < kDays; ++i, date.NextDay()) {
            std::vector<uint32_t> expected;
            for (const auto& [id, event] : events)
                if (event.OccursOn(date))
                    expected.push_back(id);
            std::vector<uint32_t> listed;
            HCollection* day = InterfaceOf<HCollection>(map->Lookup(DateValue(date)));
            ASSERT_NE(day, nullptr);
            for (HIterator* walk = day->GetIterator(); walk->HasNext();)
                listed.push_back(walk->GetNext()->GetID());
            // The expected ids are ascending because the table is ordered by id, while a day list
            // has its own order. Sorting drops that order but keeps duplicates, so an entry listed
            // twice still fails.
            std::sort(listed.begin(), listed.end());
            ASSERT_EQ(listed, expected) << "on " << DateText(date);
            for (uint32_t id : expected)
                ASSERT_EQ(map->Exists(DateValue(date), id), 1) << id << " on " << DateText(date);
        }
    }

    // Offsets 0 to 429 run from 1 December 2023 to 2 February 2025: 31 + 366 + 31 + 2 days.
    static constexpr int kDays = 430;
    const HDate first = MakeDate(2023, 12, 1);
    std::mt19937 random;
    std::map<uint32_t, ModelEvent> events;
};

} // namespace

TEST_F(CalendarModelTest, MatchesTheModelDayByDayThroughReloads)
{
    for (int i = 0; i < 260; ++i)
        AddSpot();
    for (int i = 0; i < 220; ++i)
        AddRegular();
    CheckEveryDay();
    // Checking on both sides of the reload separates a wrong change in memory from an error in
    // writing or reading the records.
    ReloadMap();
    CheckEveryDay();
    for (int round = 0; round < 6; ++round) {
        for (int step = 0; step < 120 && !events.empty(); ++step) {
            // Additions take three of ten draws, removals two, moves two, ends one and exceptions
            // two. A step does nothing when the event it picks is of the wrong sort.
            switch (Pick(0, 9)) {
            case 0:
            case 1:
                AddSpot();
                break;
            case 2:
                AddRegular();
                break;
            case 3:
            case 4:
                RemoveOne();
                break;
            case 5:
            case 6:
                MoveOne();
                break;
            case 7:
                EndOne();
                break;
            default:
                ExceptOne();
                break;
            }
            // A failed ASSERT in a helper returns from that helper alone, so the loop has to ask
            // before it goes on with a table that may no longer match the map.
            if (HasFatalFailure())
                return;
        }
        CheckEveryDay();
        if (HasFatalFailure())
            return;
        ReloadMap();
        CheckEveryDay();
        if (HasFatalFailure())
            return;
    }
}
