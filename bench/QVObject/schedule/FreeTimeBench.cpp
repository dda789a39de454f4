// Benchmark of the free-time search: 30 members over 33 days (a window of
// 9 to 18 in 30-minute slots, a term of an hour, lunch hours and a margin),
// each member with a meeting on one day in four and a weekly series, in an SQLite
// store file opened afresh as a request would find it.
#include <benchmark/benchmark.h>

#include <random>
#include <string>

#include "BenchFolder.h"
#include "CalendarBenchSystem.h"
#include "QVObject/schedule/FreeTimeSearch.h"
#include "QVObject/schedule/HSharedCalendarMap.h"
#include "QVObject/schedule/ScheduleClasses.h"
#include "objects/calendar/CalendarClasses.h"
#include "objects/model/HArgs.h"
#include "objects/store/HSQLiteDatabase.h"
#include "objects/model/HVector.h"

namespace {

constexpr int kMembers = 30;
constexpr int kDays = 33;
constexpr uint32_t kFirstMember = 100;

// Steps a copy of the date, so the caller's date stays as it was; zero or a negative count gives
// the same date back, and the function can't go backwards.
HDate DayAfter(HDate date, int days)
{
    while (days-- > 0)
        date.NextDay();
    return date;
}

// Splits minutes since midnight into a clock time: 585 becomes 9:45. The largest value passed in
// this benchmark is 1110, or 18:30.
HDateTime At(const HDate& date, int minutes)
{
    HDateTime at = HDateTime::None();
    at.date = date;
    at.time.Set(minutes / 60, minutes % 60, 0, 0);
    return at;
}

struct FreeTimeStore {
    HSQLiteDatabase store;
    // Built from a reference to the store, so it must stay declared after it.
    CalendarBenchSystem system{store, kFirstMember};
    HSharedCalendarMap* map = nullptr;
    HDate first = HDate::None();

    FreeTimeStore()
    {
        RegisterCalendarClasses();
        RegisterScheduleClasses();
        first.Set(2024, 6, 3);
        const std::string path = Folder().File("freetime.odbx");
        store.Create(path.c_str(), 3, nullptr);
        map = static_cast<HSharedCalendarMap*>(store.CreateObject(HSharedCalendarMap::kClassName));
        // Hangs the map on the root under the name by which it is fetched again after the
        // reopening.
        static_cast<HTarget*>(store.GetRoot())->SetObject("SharedCalendar", map);
        std::mt19937 random(7);
        for (uint32_t member = kFirstMember; member < kFirstMember + kMembers; ++member) {
            // The day + 1 below turns this range into offsets 0 to 34 from the first day, two days
            // past the last one searched (offset 32).
            for (int day = -1; day <= kDays; ++day) {
                if (random() % 4 == 0) {
                    // Starts fall on quarter hours from 8:00 to 17:45, so some meetings begin
                    // before the 9 to 18 window or end after it, at 18:30 at the latest.
                    const int start = 8 * 60 + int(random() % 40) * 15;
                    AddMeeting(member, At(DayAfter(first, day + 1), start), At(DayAfter(first, day + 1), start + 45));
                }
            }
            AddSeries(member, int(random() % 5) + 1, 9 + int(random() % 8));
        }
        store.Commit(0);
        store.Close(nullptr);
        // The map pointer came from the store before it was closed, so it is fetched anew below.
        store.Open(path.c_str(), 1, nullptr, 0, nullptr);
        map = static_cast<HSharedCalendarMap*>(static_cast<HTarget*>(store.GetRoot())->GetObject("SharedCalendar"));
    }
    HPersist* NewEvent(uint32_t member)
    {
        HPersist* event = store.CreateObject("CalendarEvent");
        HPersist* users = store.CreateObject("Items");
        InterfaceOf<HVector>(users)->Add(HValue().SetInt(int32_t(member)));
        static_cast<HTarget*>(event)->SetObject("Users", users);
        return event;
    }
    void AddMeeting(uint32_t member, const HDateTime& start, const HDateTime& end)
    {
        HArgs args;
        args.Add(HValue().SetDateTime(start));
        args.Add(HValue().SetDateTime(end));
        map->AddNewEvent(args, NewEvent(member));
    }
    // The arguments go by position: the empty second value keeps the times third and fourth. The
    // last two set the weekly repeat and its weekday.
    void AddSeries(uint32_t member, int weekday, int hour)
    {
        HArgs args;
        args.Add(HValue().SetDate(first));
        args.Add(HValue());
        args.Add(HValue().SetTime(At(first, hour * 60).time));
        args.Add(HValue().SetTime(At(first, hour * 60 + 60).time));
        args.Add(HValue().SetString("week"));
        args.Add(HValue().SetInt(weekday));
        map->AddNewEvent(args, NewEvent(member));
    }
};

void BM_FreeTimeSearch30MembersOver33Days(benchmark::State& state)
{
    // Static, so the store is built once and outside the timed loop, even when the library calls
    // this function again to settle the iteration count.
    static FreeTimeStore stores;
    // The schedule benchmarks of the same process install systems of their own.
    SetSystem(&stores.system);
    FreeTimeSearchParams params;
    params.startDate = stores.first;
    // Counting both ends, 33 days run from 3 June to 5 July 2024, hence the minus one.
    params.endDate = DayAfter(stores.first, kDays - 1);
    params.setHour = 9;
    params.endHour = 18;
    params.unit = 30;
    params.term = 60;
    params.maxCount = 1000;
    params.margin = 15;
    params.lunch = true;
    for (uint32_t member = kFirstMember; member < kFirstMember + kMembers; ++member)
        params.members.push_back(member);
    size_t rows = 0;
    for (auto _ : state)
        rows = FindFreeTimes(*stores.map, params).size();
    // Reports the size of the last answer, so that a change in the result shows beside a change in
    // speed.
    state.counters["rows"] = double(rows);
}

} // namespace

BENCHMARK(BM_FreeTimeSearch30MembersOver33Days)->Unit(benchmark::kMillisecond);
