// The calendar B-tree under the spot and regular indexes: finding by the
// days an entry spans (also deep in a split tree), the none date as a
// wildcard, separators that must widen to cover what is inserted below
// them, removal that drops emptied nodes, the occurrence test of repeating
// entries, direct removal, and the stored node records.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <tuple>
#include <vector>

#include "CalendarFixture.h"
#include "objects/calendar/HCalendarDays.h"
#include "objects/calendar/HCalendarNode.h"
#include "objects/model/HIdSet.h"
#include "objects/calendar/HRegularNode.h"
#include "objects/calendar/HSpotNode.h"
#include "objects/model/HVector.h"
#include "objects/calendar/RegularKinds.h"

namespace {

class CalendarTreeTest : public CalendarTest {
protected:
    HSpotMap& Spot() { return map->GetSpotMap(); }
    HRegularMap& Regular() { return map->GetRegularMap(); }
    HSpotItem* FindSpot(const HDate& date, uint32_t id) { return Spot().FindByDate(date, id, nullptr); }
    HRegularItem* FindRegular(const HDate& date, uint32_t id) { return Regular().FindByDate(date, id, nullptr); }
    // Closed daily series, each one day longer than the one before.
    std::vector<uint32_t> AddClosedSeries(int count)
    {
        std::vector<uint32_t> ids;
        HDate end = MakeDate(2024, 1, 1);
        for (int i = 0; i < count; ++i, end.NextDay())
            ids.push_back(AddEvent(RegularArgs(MakeDate(2024, 1, 1), end, 9, 10, "day", 0)));
        return ids;
    }
    std::string NodeBytes(HPersist* node)
    {
        HDatabaseBuffer stream;
        node->Write(stream);
        return std::string(stream.GetBuffer(), static_cast<size_t>(stream.GetPosition()));
    }
};

} // namespace

TEST_F(CalendarTreeTest, SpotEntryIsFoundOnEveryDayOfItsSpanOnly)
{
    const uint32_t id = AddEvent(SpanArgs(At(2024, 3, 1, 22), At(2024, 3, 5, 1)));
    const struct {
        HDate date;
        bool found;
    } cases[] = {{MakeDate(2024, 2, 28), false}, {MakeDate(2024, 3, 1), true}, {MakeDate(2024, 3, 3), true},
                 {MakeDate(2024, 3, 5), true},   {MakeDate(2024, 3, 6), false}};
    for (const auto& c : cases)
        EXPECT_EQ(FindSpot(c.date, id) != nullptr, c.found) << DateText(c.date);
    EXPECT_EQ(FindSpot(HDate::None(), id), FindSpot(MakeDate(2024, 3, 3), id));
    EXPECT_EQ(FindSpot(HDate{HDate::kNoYear, 1, 1}, id), nullptr);  // not the none date
    EXPECT_EQ(FindSpot(HDate{2024, 2, 30}, id), nullptr);
    EXPECT_EQ(Spot().Contains(DateValue(2024, 3, 3)), 0);
    EXPECT_EQ(Spot().Exists(DateValue(2024, 3, 3), id), 1);
}

// A day walk over a tree of several levels skips separators by start and by
// the latest end before them; it must list exactly the entries whose span
// holds the day, in index order, also after inserts that widen separators
// in place, removals and a reload. The model: every entry's dates, sorted.
TEST_F(CalendarTreeTest, DayWalksOfALargeTreeListWhatTheModelSpans)
{
    struct Span {
        HDateTime start;
        HDateTime end;
    };
    std::mt19937 random(20241219);
    std::map<uint32_t, Span> spans;
    const HDate first = MakeDate(2024, 1, 1);
    auto shifted = [&](int days) { return DaysLater(first, days); };
    int minute = 0;
    auto add = [&](int count) {
        for (int i = 0; i < count; ++i) {
            // Mostly short events, some lasting weeks or months. Starts
            // seldom meet; where they do, the index orders by end, then by
            // the order of adding, as the model does.
            const int day = static_cast<int>(random() % 400);
            const int length = random() % 20 == 0 ? static_cast<int>(random() % 120) : static_cast<int>(random() % 2);
            ++minute;
            const HDateTime start{shifted(day), TimeOfDay(minute / 60 % 24, minute % 60)};
            const HDateTime end{shifted(day + length), TimeOfDay(23, 59)};
            spans[AddEvent(SpanArgs(start, end))] = Span{start, end};
        }
    };
    using Keyed = std::tuple<int64_t, int64_t, uint32_t>;
    auto keyOf = [&](uint32_t id) {
        const Span& span = spans.at(id);
        return Keyed{span.start.date.OrderKey() * 2000 + span.start.time.hour * 60 + span.start.time.minute,
                     span.end.date.OrderKey(), id};
    };
    // The entries spanning the date, sorted.
    auto modelOf = [&](const HDate& date) {
        std::vector<Keyed> model;
        for (const auto& [id, span] : spans) {
            if (span.start.date.OrderKey() <= date.OrderKey() && span.end.date.OrderKey() >= date.OrderKey())
                model.push_back(keyOf(id));
        }
        std::sort(model.begin(), model.end());
        return model;
    };
    // The walk's entries must be in start order. Of equal starts the index
    // may list a later end first (a separator compares with the latest end
    // below it), so their order is the index's, which the model does not know.
    auto walkOf = [&](const HDate& date) {
        std::vector<HCalendarItem*> entries;
        Spot().CollectDay(entries, date);
        std::vector<uint32_t> listed;
        for (HCalendarItem* entry : entries)
            listed.push_back(entry->GetID());
        return listed;
    };
    auto inModelOrder = [&](const std::vector<uint32_t>& listed) {
        std::vector<Keyed> keyed;
        for (uint32_t id : listed)
            keyed.push_back(keyOf(id));
        const bool ordered = std::is_sorted(keyed.begin(), keyed.end(),
                                            [](const Keyed& a, const Keyed& b) { return std::get<0>(a) < std::get<0>(b); });
        std::sort(keyed.begin(), keyed.end());
        return ordered ? keyed : std::vector<Keyed>{};
    };
    // Each date's walk against the model; a range of dates in one walk
    // against each date's walk, entry for entry.
    auto check = [&](const char* stage) {
        for (int day = 0; day < 530; day += 3) {
            const HDate date = shifted(day);
            ASSERT_EQ(inModelOrder(walkOf(date)), modelOf(date)) << stage << " " << DateText(date);
            std::vector<HDate> range(1 + random() % 40, date);
            for (size_t i = 1; i < range.size(); ++i)
                (range[i] = range[i - 1]).NextDay();
            std::vector<std::vector<uint32_t>> ranged(range.size());
            std::vector<HSpotItem*> visited;
            using Visit = std::tuple<HSpotItem*, int64_t, int64_t>;
            std::vector<Visit> visits;
            const bool inOrder = Spot().VisitDays(
                range.front(), range.back(), [&](HSpotItem* entry, uint32_t id, int64_t from, int64_t to) {
                    ASSERT_EQ(id, entry->GetID());
                    visited.push_back(entry);
                    visits.emplace_back(entry, from, to);
                    for (size_t i = 0; i < range.size(); ++i) {
                        if (range[i].OrderKey() >= from && range[i].OrderKey() <= to)
                            ranged[i].push_back(entry->GetID());
                    }
                });
            // What the walk says of its order is that of the entries it visited.
            EXPECT_EQ(inOrder, std::is_sorted(visited.begin(), visited.end(), [](HSpotItem* a, HSpotItem* b) {
                          return a->CompareKeys(*b) < 0;
                      })) << stage << " " << DateText(date);
            for (size_t i = 0; i < range.size(); ++i)
                ASSERT_EQ(ranged[i], walkOf(range[i])) << stage << " " << DateText(range[i]);
            // Limited to some entries by start date and object (and to some
            // the range does not hold, or that start on another day), the
            // walk visits those of the full walk in its order and gives its
            // answer on the order.
            std::vector<HEntryStart> starts;
            std::vector<Visit> wanted;
            for (const Visit& visit : visits) {
                HSpotItem* entry = std::get<0>(visit);
                const unsigned roll = random() % 8;
                if (roll < 2) {
                    starts.push_back(HEntryStart{entry->GetStart().date.OrderKey(), entry->GetID()});
                    wanted.push_back(visit);
                } else if (roll == 2) {
                    starts.push_back(HEntryStart{entry->GetStart().date.OrderKey() + 1, entry->GetID()});
                }
            }
            starts.push_back(HEntryStart{range.front().OrderKey() - 400, spans.begin()->first});
            starts.push_back(HEntryStart{range.back().OrderKey(), 0});
            std::sort(starts.begin(), starts.end());
            starts.erase(std::unique(starts.begin(), starts.end()), starts.end());
            std::erase_if(wanted, [&](const Visit& visit) {
                HSpotItem* entry = std::get<0>(visit);
                return !std::binary_search(starts.begin(), starts.end(),
                                           HEntryStart{entry->GetStart().date.OrderKey(), entry->GetID()});
            });
            std::vector<Visit> limited;
            const bool limitedInOrder = Spot().VisitDays(
                range.front(), range.back(), starts, [&](HSpotItem* entry, uint32_t, int64_t from, int64_t to) {
                    limited.emplace_back(entry, from, to);
                });
            ASSERT_EQ(limited, wanted) << stage << " " << DateText(date);
            ASSERT_EQ(limitedInOrder, inOrder) << stage << " " << DateText(date);
        }
    };
    add(12000);
    ASSERT_GE(Spot().GetCalendarRoot()->GetLevel(), 2);
    check("built");
    // One long event joins a leaf without a split: only its separators
    // widen, in place.
    const HDateTime longStart{shifted(50), TimeOfDay(12, 30)};
    const HDateTime longEnd{shifted(450), TimeOfDay(13)};
    spans[AddEvent(SpanArgs(longStart, longEnd))] = Span{longStart, longEnd};
    check("widened");
    add(400);
    check("grown");
    for (int i = 0; i < 600; ++i) {
        auto it = std::next(spans.begin(), static_cast<long>(random() % spans.size()));
        ASSERT_EQ(map->Remove(DateValue(it->second.start.date), it->first), 1);
        spans.erase(it);
    }
    check("after removals");
    ReloadMap();
    check("reloaded");
}

// The entries of a set of events over a range of dates, gathered in one
// walk, must be each date's whole list with the other events left out:
// one-off and repeating entries on a coarse grid of times, so that equal
// starts meet often (the index may then list a later end first, and the
// repeating entries' places must still be those of the whole list).
TEST_F(CalendarTreeTest, EntriesOfASetOverManyDatesAreEachWholeDateFiltered)
{
    std::mt19937 random(1219);
    const HDate first = MakeDate(2024, 2, 20);
    auto later = [&](int days) { return DaysLater(first, days); };
    std::vector<uint32_t> events;
    // The one-off events' first and last days.
    std::map<uint32_t, std::pair<int64_t, int64_t>> days;
    for (int i = 0; i < 2500; ++i) {
        const int day = static_cast<int>(random() % 40);
        const int hour = 8 + static_cast<int>(random() % 4);
        const int length = random() % 10 == 0 ? 1 + static_cast<int>(random() % 5) : 0;
        events.push_back(AddEvent(SpanArgs(HDateTime{later(day), TimeOfDay(hour)},
                                           HDateTime{later(day + length), TimeOfDay(hour + 1 + random() % 2)})));
        days[events.back()] = {later(day).OrderKey(), later(day + length).OrderKey()};
    }
    for (int i = 0; i < 60; ++i) {
        const int hour = 8 + static_cast<int>(random() % 4);
        events.push_back(AddEvent(RegularArgs(later(static_cast<int>(random() % 30)), HDate::None(), hour,
                                              hour + 1 + static_cast<int>(random() % 2), "day", 0)));
    }
    ASSERT_GE(Spot().GetCalendarRoot()->GetLevel(), 1);
    HCalendarDays& lists = map->GetDayLists();
    for (int round = 0; round < 40; ++round) {
        std::vector<uint32_t> chosen;
        for (uint32_t id : events) {
            if (random() % 4 == 0)
                chosen.push_back(id);
        }
        const HIdSet ids(chosen);
        std::vector<HDate> dates(1 + random() % 32, later(static_cast<int>(random() % 45)));
        for (size_t i = 1; i < dates.size(); ++i)
            (dates[i] = dates[i - 1]).NextDay();
        // The dates that one of the chosen one-off events spans, which alone
        // need a walk.
        std::vector<bool> withOneOffs(dates.size());
        for (size_t i = 0; i < dates.size(); ++i) {
            for (uint32_t id : chosen) {
                const auto found = days.find(id);
                if (found != days.end() && found->second.first <= dates[i].OrderKey() &&
                    dates[i].OrderKey() <= found->second.second)
                    withOneOffs[i] = true;
            }
        }
        // The chosen one-off events by their first days, for a walk that
        // visits only them.
        std::vector<HEntryStart> starts;
        for (uint32_t id : chosen) {
            const auto found = days.find(id);
            if (found != days.end() && found->second.first <= dates.back().OrderKey() &&
                dates.front().OrderKey() <= found->second.second)
                starts.push_back(HEntryStart{found->second.first, id});
        }
        std::sort(starts.begin(), starts.end());
        const HRegularMap::Selection series = lists.SelectSeries(ids);
        using Given = std::tuple<const HRegularMap::Selection*, const std::vector<bool>*, const std::vector<HEntryStart>*>;
        for (const auto& [given, mask, limit] :
             {Given{&series, &withOneOffs, &starts}, Given{&series, nullptr, &starts}, Given{&series, &withOneOffs, nullptr},
              Given{&series, nullptr, nullptr}, Given{nullptr, nullptr, nullptr}}) {
            const std::vector<std::vector<HCalendarItem*>> gathered =
                lists.EntriesAmong(dates, ids, given, mask, limit);
            ASSERT_EQ(gathered.size(), dates.size());
            for (size_t i = 0; i < dates.size(); ++i) {
                std::vector<HCalendarItem*> expected;
                for (HCalendarItem* entry : lists.Entries(dates[i])) {
                    if (ids.Contains(entry->GetID()))
                        expected.push_back(entry);
                }
                ASSERT_EQ(gathered[i], expected) << "round " << round << " " << DateText(dates[i]);
            }
        }
    }
}

TEST_F(CalendarTreeTest, MapsWithoutRootAnswerNothing)
{
    EXPECT_EQ(FindSpot(MakeDate(2024, 3, 1), 1), nullptr);
    EXPECT_EQ(FindRegular(HDate::None(), 1), nullptr);
    HPtrList list;
    Spot().CollectDay(list, MakeDate(2024, 3, 1));
    Regular().CollectDay(list, MakeDate(2024, 3, 1), true);
    EXPECT_EQ(list.GetCount(), 0);
    EXPECT_EQ(map->Remove(DateValue(2024, 3, 1), 1), 0);
    EXPECT_EQ(Spot().GetRootID(), 0u);
}

TEST_F(CalendarTreeTest, WildcardFindsAnyEntryOfTheEventDeepInTheTree)
{
    std::vector<uint32_t> ids;
    HDate day = MakeDate(2023, 12, 1);
    for (int i = 0; i < 350; ++i, day.NextDay())
        ids.push_back(AddEvent(DayArgs(day, 9, 10)));
    ReloadMap();
    auto* root = dynamic_cast<HSpotNode*>(Spot().GetCalendarRoot());
    ASSERT_NE(root, nullptr);
    EXPECT_GT(root->GetLevel(), 0);
    day = MakeDate(2023, 12, 1);
    for (size_t i = 0; i < ids.size(); ++i, day.NextDay()) {
        HSpotItem* item = FindSpot(HDate::None(), ids[i]);
        ASSERT_NE(item, nullptr) << i;
        EXPECT_EQ(item->GetStart().date, day);
        EXPECT_EQ(FindSpot(day, ids[i]), item);
    }
    // The none date is no wildcard for removing a spot entry.
    EXPECT_EQ(map->Remove(HValue(), ids[7]), 0);
    EXPECT_EQ(Count(), 350);
}

TEST_F(CalendarTreeTest, SeparatorsWidenForOpenEndsBelowThem)
{
    AddClosedSeries(150);
    ReloadMap();
    const uint32_t open = AddEvent(RegularArgs(MakeDate(2024, 1, 1), HDate::None(), 9, 10, "day", 0));
    const uint32_t early = AddEvent(RegularArgs(MakeDate(2020, 6, 1), MakeDate(2024, 1, 2), 9, 10, "day", 0));
    ReloadMap();
    EXPECT_NE(FindRegular(MakeDate(2035, 1, 1), open), nullptr);
    EXPECT_NE(FindRegular(MakeDate(2020, 6, 1), early), nullptr);
    HPtrList list;
    Regular().CollectDay(list, MakeDate(2035, 1, 1), true);
    EXPECT_EQ(list.GetCount(), 1);
}

TEST_F(CalendarTreeTest, EmptiedChildNodesGoTheRootStays)
{
    std::vector<uint32_t> ids;
    for (int i = 0; i < 101; ++i)
        ids.push_back(AddEvent(DayArgs(MakeDate(2024, 3, 1 + i % 28), 9, 10)));
    ReloadMap();
    auto* root = dynamic_cast<HSpotNode*>(Spot().GetCalendarRoot());
    ASSERT_EQ(root->GetLevel(), 1);
    ASSERT_EQ(root->GetItems().GetCount(), 2);
    const uint32_t rootID = root->GetID();
    const uint32_t lastLeaf = HSpotNode::Items::ItemAt(root->GetItems().GetTailPosition())->GetID();
    // Remove everything the last leaf holds, then everything else.
    std::vector<std::pair<HDate, uint32_t>> entries;
    Spot().GetCalendarRoot()->VisitEntries([](HSpotItem*) { return true; },
                                          [&](HSpotItem* item) { entries.push_back({item->GetStart().date, item->GetID()}); });
    for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
        ASSERT_EQ(map->Remove(DateValue(it->first), it->second), 1);
        if (it - entries.rbegin() == 50) {
            store.Commit(0);
            EXPECT_FALSE(store.Contains(lastLeaf));
            EXPECT_EQ(root->GetItems().GetCount(), 1);
        }
    }
    ReloadMap();
    EXPECT_EQ(Spot().GetRootID(), rootID);
    EXPECT_EQ(Spot().GetEntryCount(), 0);
    EXPECT_EQ(Spot().GetCalendarRoot()->GetItems().GetCount(), 0);
    const uint32_t again = AddEvent(DayArgs(MakeDate(2024, 3, 1), 9, 10));
    ReloadMap();
    EXPECT_NE(FindSpot(MakeDate(2024, 3, 1), again), nullptr);
}

TEST_F(CalendarTreeTest, RegularOrderPutsOpenEndsLast)
{
    const uint32_t open2 = AddEvent(RegularArgs(MakeDate(2024, 2, 1), HDate::None(), 9, 10, "day", 0));
    const uint32_t open1 = AddEvent(RegularArgs(MakeDate(2024, 1, 1), HDate::None(), 9, 10, "day", 0));
    const uint32_t late = AddEvent(RegularArgs(MakeDate(2024, 1, 1), MakeDate(2024, 12, 1), 9, 10, "day", 0));
    const uint32_t early = AddEvent(RegularArgs(MakeDate(2024, 3, 1), MakeDate(2024, 6, 1), 9, 10, "day", 0));
    std::vector<uint32_t> order;
    Regular().GetCalendarRoot()->VisitEntries([](HRegularItem*) { return true; },
                                             [&](HRegularItem* item) { order.push_back(item->GetID()); });
    EXPECT_EQ(order, (std::vector<uint32_t>{early, late, open1, open2}));
}

TEST_F(CalendarTreeTest, OccurrenceTestSkipsExceptionDates)
{
    const uint32_t id = AddEvent(RegularArgs(MakeDate(2024, 3, 1), HDate::None(), 9, 10, "weekday", 0));
    HRegularItem* item = FindRegular(MakeDate(2024, 3, 4), id);
    ASSERT_NE(item, nullptr);
    EXPECT_TRUE(item->OccursOn(&store, MakeDate(2024, 3, 5)));
    EXPECT_FALSE(item->OccursOn(&store, MakeDate(2024, 3, 2)));  // Saturday
    auto* event = dynamic_cast<HTarget*>(item->GetObject(&store));
    HPersist* exceptions = store.CreateObject("Items");
    ASSERT_EQ(event->SetObject("Exception", exceptions), 1);
    InterfaceOf<HVector>(exceptions)->Add(DateValue(2024, 3, 5));
    EXPECT_FALSE(item->OccursOn(&store, MakeDate(2024, 3, 5)));
    EXPECT_TRUE(item->OccursOn(&store, MakeDate(2024, 3, 6)));
    // The first-day mark makes the period start an occurrence of any kind.
    HRegularItem probe;
    probe.SetType(REGULAR_NEVER);
    probe.SetPeriodStart(MakeDate(2024, 3, 2));
    EXPECT_FALSE(probe.OccursOn(&store, MakeDate(2024, 3, 2)));
    probe.MarkFirstDay();
    EXPECT_TRUE(probe.OccursOn(&store, MakeDate(2024, 3, 2)));
    EXPECT_FALSE(probe.OccursOn(&store, MakeDate(2024, 3, 3)));
}

TEST_F(CalendarTreeTest, DirectRemovalTakesASeriesByItsPeriodStart)
{
    AddClosedSeries(120);  // a tree of more than one level
    // Weekly on Mondays from Sunday 3 March: 3 March is no occurrence.
    const uint32_t id = AddEvent(RegularArgs(MakeDate(2024, 3, 3), MakeDate(2024, 12, 31), 9, 10, "week", 1));
    ReloadMap();
    EXPECT_EQ(map->Remove(DateValue(2024, 3, 3), id), 0);
    EXPECT_EQ(Regular().SetProperty("Direct", IntValue(1)), 1);
    EXPECT_EQ(map->Remove(DateValue(2024, 3, 3), id), 1);
    EXPECT_EQ(Regular().GetEntryCount(), 120);
}

TEST_F(CalendarTreeTest, DirectWithoutRootChangesNothing)
{
    EXPECT_EQ(Regular().SetProperty("Direct", IntValue(1)), 1);
    EXPECT_EQ(Regular().SetProperty("Reverse", IntValue(1)), 1);
    EXPECT_EQ(Regular().IsReverse(), 1);
}

TEST_F(CalendarTreeTest, NodeRecordsHoldTheEntriesInTheirStoredForm)
{
    AddEvent(DayArgs(MakeDate(2024, 3, 1), 9, 10));
    AddEvent(DayArgs(MakeDate(2024, 3, 2), 9, 10));
    AddEvent(RegularArgs(MakeDate(2024, 3, 1), MakeDate(2024, 3, 31), 9, 10, "month", 0));
    store.Commit(0);
    auto* spotRoot = Spot().GetCalendarRoot();
    auto* regularRoot = Regular().GetCalendarRoot();
    EXPECT_STREQ(spotRoot->ClassName(), "SpotNode");
    EXPECT_STREQ(regularRoot->ClassName(), "RegularNode");
    const std::string spotBytes = NodeBytes(spotRoot);
    const std::string regularBytes = NodeBytes(regularRoot);
    EXPECT_EQ(spotBytes.size(), 4u + 2 * 20 + 4);
    EXPECT_EQ(regularBytes.size(), 4u + 36 + 4);
    // The regular entry: id, none date and 9:00, none date and 10:00,
    // period, kind 8, day 0.
    HRegularItem* item = HRegularNode::Items::ItemAt(regularRoot->GetItems().GetHeadPosition());
    std::string expected("\x01\x00\x00\x00", 4);
    expected[0] = static_cast<char>(item->GetID());
    expected += std::string("\x00\x80\xFF\xFF\x09\x00\x00\x00\x00\x80\xFF\xFF\x0A\x00\x00\x00", 16);
    expected += std::string("\xE8\x07\x03\x01\xE8\x07\x03\x1F\x08\x00\x00\x00\x00\x00\x00\x00", 16);
    EXPECT_EQ(regularBytes.substr(4, 36), expected);
    const std::string& record = store.GetRecords().at(regularRoot->GetID());
    EXPECT_EQ(record.substr(record.size() - regularBytes.size()), regularBytes);
}
