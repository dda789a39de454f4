// The order of one date's events as the shared map lists them, against a
// model written from the rule alone: one-off events that began on an
// earlier day first (by start, then end), then every other event by start
// time (no time first), an end on a later day after every end of the day,
// then end time; a repeating event goes before a one-off event of the same
// times. Random days of one-off, all-day, banner-like and repeating events.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <tuple>
#include <vector>

#include "ScheduleTestSupport.h"
#include "objects/model/HCollection.h"
#include "objects/model/HIterator.h"

namespace {

constexpr int kNone = -1;

struct Planned {
    uint32_t id = 0;
    bool repeating = false;
    int startDaysBefore = 0;  // one-off events: how many days before the listed date
    int startHour = kNone;
    int endDaysAfter = 0;
    int endHour = kNone;
};

// The model's order: a tuple compared lexicographically.
auto ModelKey(const Planned& e)
{
    const bool earlier = !e.repeating && e.startDaysBefore > 0;
    if (earlier)
        return std::make_tuple(0, -e.startDaysBefore, e.startHour, e.endDaysAfter, e.endHour, 0);
    const bool endsLater = !e.repeating && e.endDaysAfter > 0;
    return std::make_tuple(1, e.startHour, endsLater ? 1 : 0, endsLater ? 0 : e.endHour, 0, e.repeating ? 0 : 1);
}

class DayOrder : public ScheduleTest {};

TEST_F(DayOrder, ListedOrderFollowsTheModel)
{
    const HDate day = Day(2024, 6, 12);  // a Wednesday
    std::mt19937 random(612);
    for (int round = 0; round < 40; ++round) {
        map->RemoveAll();
        std::vector<Planned> planned;
        std::set<std::tuple<int, int, int, int, int, int>> seen;
        for (int i = 0; i < 12; ++i) {
            Planned e;
            e.repeating = random() % 3 == 0;
            e.startHour = random() % 4 == 0 ? kNone : int(8 + random() % 4);
            if (e.repeating) {
                e.endHour = e.startHour == kNone ? kNone : e.startHour + int(1 + random() % 2);
            } else {
                e.startDaysBefore = random() % 4 == 0 ? int(1 + random() % 2) : 0;
                e.endDaysAfter = random() % 3 == 0 ? int(1 + random() % 2) : 0;
                if (e.startHour == kNone)
                    e.endHour = kNone;
                else if (e.startDaysBefore > 0 || e.endDaysAfter > 0)
                    e.endHour = int(8 + random() % 6);
                else
                    e.endHour = e.startHour + int(1 + random() % 2);
            }
            // Events of one kind never share every time: their order among
            // themselves is the index's, which the model does not describe.
            auto key = ModelKey(e);
            std::get<5>(key) += e.repeating ? 10 : 0;
            if (!seen.insert(key).second)
                continue;
            HCalendarEvent* event = NewEvent({7}, {});
            if (e.repeating) {
                e.id = Add(event, RuleArgs(Day(2024, 5, 1), HDate::None(),
                                           e.startHour == kNone ? HTime::None() : Clock(e.startHour),
                                           e.endHour == kNone ? HTime::None() : Clock(e.endHour), "week", 3));
            } else {
                HDate first = day;
                for (int d = 0; d < e.startDaysBefore; ++d)
                    first.PrevDay();
                HDate last = day;
                for (int d = 0; d < e.endDaysAfter; ++d)
                    last.NextDay();
                const HTime from = e.startHour == kNone ? HTime::None() : Clock(e.startHour);
                const HTime to = e.endHour == kNone ? HTime::None() : Clock(e.endHour);
                e.id = Add(event, SpanArgs(HDateTime{first, from}, HDateTime{last, to}));
            }
            planned.push_back(e);
        }
        std::stable_sort(planned.begin(), planned.end(),
                         [](const Planned& a, const Planned& b) { return ModelKey(a) < ModelKey(b); });
        std::vector<uint32_t> expected;
        for (const Planned& e : planned)
            expected.push_back(e.id);
        std::vector<uint32_t> listed;
        HCollection* list = InterfaceOf<HCollection>(map->Lookup(DateArg(day)));
        ASSERT_NE(list, nullptr);
        for (HIterator* walk = list->GetIterator(); walk->HasNext();)
            listed.push_back(walk->GetNext()->GetID());
        ASSERT_EQ(listed, expected) << "round " << round;
    }
}

} // namespace
