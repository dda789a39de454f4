// Benchmarks of the schedule's date listing over 100,000 one-off events
// (the first listing of a week and of a month also over 300,000) and 2,000 weekly series
// of 200 members in an SQLite store file: a week view of 50 members (each
// day listed for each member, every listed title read) and a month of one
// member. The baseline is the same answer from plain SQLite:
// one row per event and member (series expanded into their occurrences) in a
// table indexed by member and day, read with one range query per member
// through a statement prepared once, as a process that lists again keeps it.
// The map keeps the day lists of a request; the first-listing variants
// drop them before each run, as a request that lists the dates anew.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "BenchFolder.h"
#include "BenchSize.h"
#include "CalendarBenchDates.h"
#include "CalendarBenchSystem.h"
#include "PairedTiming.h"
#include "QVObject/schedule/HSharedCalendarMap.h"
#include "QVObject/schedule/ScheduleClasses.h"
#include "objects/calendar/CalendarClasses.h"
#include "objects/model/HArgs.h"
#include "objects/model/HCollection.h"
#include "objects/model/HIterator.h"
#include "objects/store/HSQLiteDatabase.h"
#include "objects/shell/HSystemServices.h"
#include "objects/model/HVector.h"

namespace {

namespace ch = std::chrono;

constexpr int kMembers = 200;
// The one-off event counts of the stores: the first is every benchmark's,
// the month's first listing runs at each.
const int kEventCounts[] = {BenchSize(100000, 2000), BenchSize(300000, 4000)};
const int kSeries = BenchSize(2000, 50);
constexpr int kDays = 730;
constexpr int kWeekMembers = 50;
const ch::sys_days kFirstDay = ch::sys_days{ch::year{2024} / 1 / 1};

struct Event {
    int member;
    int day;
    int hour;
    bool weekly;
};

std::vector<Event> Events(int oneOffs)
{
    std::mt19937 random(42);
    std::vector<Event> events;
    for (int i = 0; i < oneOffs + kSeries; ++i)
        events.push_back(Event{int(random() % kMembers) + 100, int(random() % kDays), int(8 + random() % 10),
                               i >= oneOffs});
    return events;
}

void AddEvent(HSQLiteDatabase& store, HSharedCalendarMap* map, const Event& e)
{
    HPersist* event = store.CreateObject("CalendarEvent");
    HPersist* users = store.CreateObject("Items");
    InterfaceOf<HVector>(users)->Add(HValue().SetInt(e.member));
    static_cast<HTarget*>(event)->SetObject("Users", users);
    event->SetProperty("Detail", "定例会議");
    HArgs args;
    const HDate date = DateOf(kFirstDay + ch::days{e.day});
    if (e.weekly) {
        args.Add(HValue().SetDate(date));
        args.Add(HValue());
        args.Add(HValue().SetTime(Clock(e.hour)));
        args.Add(HValue().SetTime(Clock(e.hour + 1)));
        args.Add(HValue().SetString("week"));
        args.Add(HValue().SetInt(date.GetDayOfWeek()));
    } else {
        args.Add(HValue().SetDateTime(HDateTime{date, Clock(e.hour)}));
        args.Add(HValue().SetDateTime(HDateTime{date, Clock(e.hour + 1)}));
    }
    map->AddNewEvent(args, event);
}

HSharedCalendarMap* CalendarOf(HSQLiteDatabase& store)
{
    return static_cast<HSharedCalendarMap*>(static_cast<HTarget*>(store.GetRoot())->GetObject("SharedCalendar"));
}

void Run(sqlite3* db, const char* sql)
{
    sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
}

struct Stores {
    HSQLiteDatabase store;
    sqlite3* plain = nullptr;
    sqlite3_stmt* query = nullptr;
    HSharedCalendarMap* map = nullptr;
    CalendarBenchSystem* system = nullptr;

    explicit Stores(int oneOffs)
    {
        RegisterCalendarClasses();
        RegisterScheduleClasses();
        const std::string path = Folder().File(StoreName(oneOffs));
        store.Create(path.c_str(), 3, nullptr);
        system = new CalendarBenchSystem(store, 1);
        map = static_cast<HSharedCalendarMap*>(store.CreateObject(HSharedCalendarMap::kClassName));
        static_cast<HTarget*>(store.GetRoot())->SetObject("SharedCalendar", map);
        sqlite3_open(Folder().File("plain-" + std::to_string(oneOffs) + ".db").c_str(), &plain);
        Run(plain, "CREATE TABLE busy(member INTEGER, day INTEGER, hour INTEGER, event INTEGER, title TEXT)");
        Run(plain, "BEGIN");
        sqlite3_stmt* insert = nullptr;
        sqlite3_prepare_v2(plain, "INSERT INTO busy VALUES(?,?,?,?,?)", -1, &insert, nullptr);
        int eventId = 0;
        for (const Event& e : Events(oneOffs)) {
            AddEvent(store, map, e);
            ++eventId;
            for (int day = e.day; day < (e.weekly ? kDays : e.day + 1); day += 7) {
                sqlite3_bind_int(insert, 1, e.member);
                sqlite3_bind_int(insert, 2, day);
                sqlite3_bind_int(insert, 3, e.hour);
                sqlite3_bind_int(insert, 4, eventId);
                sqlite3_bind_text(insert, 5, "定例会議", -1, SQLITE_STATIC);
                sqlite3_step(insert);
                sqlite3_reset(insert);
            }
        }
        sqlite3_finalize(insert);
        Run(plain, "CREATE INDEX busy_member_day ON busy(member, day, hour)");
        Run(plain, "COMMIT");
        sqlite3_prepare_v2(plain,
                           "SELECT event, title FROM busy WHERE member=? AND day BETWEEN ? AND ? ORDER BY day, hour",
                           -1, &query, nullptr);
        store.Commit(0);
        store.Close(nullptr);
        store.Open(path.c_str(), 1, nullptr, 0, nullptr);
        map = CalendarOf(store);
    }

    static std::string StoreName(int oneOffs) { return "schedule-" + std::to_string(oneOffs) + ".odbx"; }
};

// The stores of the one-off event count, made at the first call, their
// system the current one.
Stores& Shared(int oneOffs = kEventCounts[0])
{
    // The folder outlives the stores in it.
    Folder();
    static std::map<int, std::unique_ptr<Stores>> stores;
    std::unique_ptr<Stores>& made = stores[oneOffs];
    if (!made)
        made = std::make_unique<Stores>(oneOffs);
    SetSystem(made->system);
    return *made;
}

// The events of each member for each day of the range, every title read.
int64_t ListDays(Stores& stores, int firstMember, int members, int firstDay, int days)
{
    HSharedCalendarMap* map = stores.map;
    int64_t titles = 0;
    for (int member = firstMember; member < firstMember + members; ++member) {
        map->SetProperty("SID", HValue().SetInt(member));
        for (int day = firstDay; day < firstDay + days; ++day) {
            HCollection* list =
                InterfaceOf<HCollection>(map->Lookup(HValue().SetDate(DateOf(kFirstDay + ch::days{day}))));
            for (HIterator* walk = list->GetIterator(); walk->HasNext();)
                titles += walk->GetNext()->GetProperty("Title")->GetString()[0] != 0;
        }
    }
    return titles;
}

int64_t QueryDays(Stores& stores, int firstMember, int members, int firstDay, int days)
{
    sqlite3_stmt* query = stores.query;
    int64_t titles = 0;
    for (int member = firstMember; member < firstMember + members; ++member) {
        sqlite3_bind_int(query, 1, member);
        sqlite3_bind_int(query, 2, firstDay);
        sqlite3_bind_int(query, 3, firstDay + days - 1);
        while (sqlite3_step(query) == SQLITE_ROW)
            titles += sqlite3_column_text(query, 1)[0] != 0;
        sqlite3_reset(query);
    }
    return titles;
}

// With firstListing every run starts as a request that has not listed
// these dates yet: the map's kept day lists are dropped before it.
void Compare(benchmark::State& state, int members, int days, bool firstListing, int oneOffs = kEventCounts[0])
{
    Stores& stores = Shared(oneOffs);
    int64_t ours = 0;
    int64_t plain = 0;
    ComparePaired(
        state, members * days,
        [&] {
            if (firstListing)
                stores.store.NoteChange();
            ours = ListDays(stores, 100, members, 300, days);
        },
        [&] { plain = QueryDays(stores, 100, members, 300, days); });
    if (ours != plain)
        state.SkipWithError("the listings differ");
    state.counters["events"] = double(ours);
}

void EachEventCount(benchmark::internal::Benchmark* benchmark)
{
    for (int oneOffs : kEventCounts)
        benchmark->Arg(oneOffs);
}

void BM_ScheduleWeekOf50Members(benchmark::State& state)
{
    Compare(state, kWeekMembers, 7, false);
}

void BM_ScheduleMonthOfOneMember(benchmark::State& state)
{
    Compare(state, 1, 30, false);
}

// The argument is the one-off event count: how the week grows with the data.
void BM_ScheduleWeekOf50MembersFirstListing(benchmark::State& state)
{
    Compare(state, kWeekMembers, 7, true, static_cast<int>(state.range(0)));
}

// The argument is the one-off event count.
void BM_ScheduleMonthOfOneMemberFirstListing(benchmark::State& state)
{
    Compare(state, 1, 30, true, static_cast<int>(state.range(0)));
}


// The median of values, which it reorders.
double MedianOf(std::vector<double> values)
{
    std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2), values.end());
    return values[values.size() / 2];
}

// The week listing repeated as a long-running process repeats it, each run
// timed alone in the thread's CPU time (a busy machine's preemptions are
// not ours): a pause of the allocator shows as a tail far above the median
// ("p99_vs_median", "p999_vs_median", "max_vs_median"). One untimed listing first loads
// what every listing reads. At full size a pause is an error: a listing of
// more than five times the median that also took five times as long as the
// listings just before and after it (a spell of load from other processes
// of a shared machine, which slows CPU time too, slows those alike). The
// smoke run's listings are too short to judge.
void BM_ScheduleWeekOf50MembersRepeatedTail(benchmark::State& state)
{
    Stores& stores = Shared();
    stores.store.NoteChange();
    ListDays(stores, 100, kWeekMembers, 300, 7);
    std::vector<double> calls;
    for (auto _ : state) {
        const double start = ThreadCPUSeconds();
        stores.store.NoteChange();
        benchmark::DoNotOptimize(ListDays(stores, 100, kWeekMembers, 300, 7));
        const double elapsed = ThreadCPUSeconds() - start;
        calls.push_back(elapsed);
        state.SetIterationTime(elapsed);
    }
    std::vector<double> seconds = calls;
    std::sort(seconds.begin(), seconds.end());
    const double median = seconds[seconds.size() / 2];
    state.counters["median_ms"] = median * 1000;
    state.counters["p99_ms"] = seconds[seconds.size() * 99 / 100] * 1000;
    state.counters["p99_vs_median"] = seconds[seconds.size() * 99 / 100] / median;
    state.counters["p999_vs_median"] = seconds[seconds.size() * 999 / 1000] / median;
    state.counters["max_vs_median"] = seconds.back() / median;
    constexpr double kMostVsMedian = 5;
    constexpr size_t kNearby = 16;
    double worstVsNearby = 0;
    for (size_t call = 0; call < calls.size(); ++call) {
        std::vector<double> nearby;
        for (size_t other = call > kNearby ? call - kNearby : 0; other < std::min(calls.size(), call + kNearby + 1); ++other)
            if (other != call)
                nearby.push_back(calls[other]);
        if (nearby.empty())
            continue;
        const double vsNearby = calls[call] / MedianOf(nearby);
        worstVsNearby = std::max(worstVsNearby, vsNearby);
        if (!IsSmokeRun() && calls[call] > kMostVsMedian * median && vsNearby > kMostVsMedian) {
            const std::string message = "listing " + std::to_string(call) + " took " +
                                        std::to_string(calls[call] / median) + " times the median of " +
                                        std::to_string(median * 1000) + " ms";
            state.SkipWithError(message.c_str());
            return;
        }
    }
    state.counters["max_vs_nearby"] = worstVsNearby;
}

// A request that adds one event for a member to a copy of the store and
// commits, against one row inserted and committed in the plain table: what
// the commit of a calendar change costs with its member index kept (compare
// the CPU times; both wait for the same fsync).
void BM_ScheduleCommitOfOneNewEvent(benchmark::State& state)
{
    Stores& shared = Shared();
    const std::string path = Folder().File("schedule-changed.odbx");
    std::filesystem::copy_file(Folder().File(Stores::StoreName(kEventCounts[0])), path, std::filesystem::copy_options::overwrite_existing);
    HSQLiteDatabase store;
    store.Open(path.c_str(), 3, nullptr, 0, nullptr);
    CalendarBenchSystem system(store, 1);
    HSharedCalendarMap* map = CalendarOf(store);
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(shared.plain, "INSERT INTO busy VALUES(?,?,?,?,?)", -1, &insert, nullptr);
    std::mt19937 random(7);
    Event e{};
    ComparePaired(
        state, 1,
        [&] {
            e = Event{int(random() % kMembers) + 100, int(random() % kDays), int(8 + random() % 10), false};
            AddEvent(store, map, e);
            if (!store.Commit(0))
                state.SkipWithError("the commit failed");
        },
        [&] {
            Run(shared.plain, "BEGIN");
            sqlite3_bind_int(insert, 1, e.member);
            sqlite3_bind_int(insert, 2, e.day);
            sqlite3_bind_int(insert, 3, e.hour);
            sqlite3_bind_int(insert, 4, 0);
            sqlite3_bind_text(insert, 5, "定例会議", -1, SQLITE_STATIC);
            sqlite3_step(insert);
            sqlite3_reset(insert);
            Run(shared.plain, "COMMIT");
        });
    sqlite3_finalize(insert);
    store.Close(nullptr);
    SetSystem(shared.system);
}

} // namespace

BENCHMARK(BM_ScheduleWeekOf50Members)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScheduleMonthOfOneMember)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScheduleWeekOf50MembersFirstListing)
    ->Apply(EachEventCount)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScheduleMonthOfOneMemberFirstListing)
    ->Apply(EachEventCount)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScheduleWeekOf50MembersRepeatedTail)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(BenchSize(2000, 20));
// Last: it adds rows to the plain table that the listings compare with.
BENCHMARK(BM_ScheduleCommitOfOneNewEvent)->UseManualTime()->Unit(benchmark::kMillisecond);
