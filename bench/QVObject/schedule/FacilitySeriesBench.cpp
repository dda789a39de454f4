// Benchmark of adding a weekly facility series without an end (and taking
// it away again) beside 10,000 one-off bookings of ten rooms over eight
// years, in an SQLite store file. The series never meets a booking, so the
// conflict check must look at every later booking, event by event rather
// than day by day up to the last one. The baseline is the same check in
// plain SQLite: the room's later bookings on the rule's weekday that
// overlap its hours, read through an index on room and start, then the
// series row written and deleted. The first-in-request variant opens both
// stores afresh before each run, as a request finds them.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <string>

#include "BenchFolder.h"
#include "CalendarBenchDates.h"
#include "CalendarBenchSystem.h"
#include "PairedTiming.h"
#include "QVObject/schedule/HSharedCalendarMap.h"
#include "QVObject/schedule/ScheduleClasses.h"
#include "objects/calendar/CalendarClasses.h"
#include "objects/model/HArgs.h"
#include "objects/store/HSQLiteDatabase.h"
#include "objects/model/HTarget.h"
#include "objects/model/HVector.h"

namespace {

namespace ch = std::chrono;

constexpr int kBookings = 10000;
constexpr int kRooms = 10;
constexpr int kDays = 3000;
constexpr uint32_t kFirstRoom = 1000;
constexpr uint32_t kSeriesRoom = kFirstRoom + 3;
constexpr uint32_t kMember = 100;
const ch::sys_days kFirstDay = ch::sys_days{ch::year{2024} / 1 / 1};

struct Rooms {
    HSQLiteDatabase store;
    HSharedCalendarMap* map = nullptr;
    CalendarBenchSystem* system = nullptr;
    sqlite3* plain = nullptr;
    const std::string path = Folder().File("rooms.odbx");
    const std::string plainPath = Folder().File("rooms.db");

    Rooms()
    {
        RegisterCalendarClasses();
        RegisterScheduleClasses();
        store.Create(path.c_str(), 3, nullptr);
        system = new CalendarBenchSystem(store, kMember);
        map = static_cast<HSharedCalendarMap*>(store.CreateObject(HSharedCalendarMap::kClassName));
        static_cast<HTarget*>(store.GetRoot())->SetObject("SharedCalendar", map);
        sqlite3_open(plainPath.c_str(), &plain);
        sqlite3_exec(plain,
                     "CREATE TABLE booking(id INTEGER PRIMARY KEY, room INTEGER, start INTEGER, finish INTEGER);"
                     "CREATE TABLE series(id INTEGER PRIMARY KEY, room INTEGER, first INTEGER, weekday INTEGER,"
                     " start_hour INTEGER, end_hour INTEGER);"
                     "BEGIN",
                     nullptr, nullptr, nullptr);
        sqlite3_stmt* insert = nullptr;
        sqlite3_prepare_v2(plain, "INSERT INTO booking(room, start, finish) VALUES(?,?,?)", -1, &insert, nullptr);
        for (int i = 0; i < kBookings; ++i) {
            const uint32_t room = kFirstRoom + i % kRooms;
            const ch::sys_days day = kFirstDay + ch::days{(i * 7 + i / kDays) % kDays};
            const int hour = 9 + i % 8;
            HArgs args;
            args.Add(HValue().SetDateTime(HDateTime{DateOf(day), Clock(hour)}));
            args.Add(HValue().SetDateTime(HDateTime{DateOf(day), Clock(hour + 1)}));
            map->AddNewEvent(args, NewEvent(room));
            const int64_t start = ch::sys_seconds{day}.time_since_epoch().count() + hour * 3600;
            sqlite3_bind_int(insert, 1, int(room));
            sqlite3_bind_int64(insert, 2, start);
            sqlite3_bind_int64(insert, 3, start + 3600);
            sqlite3_step(insert);
            sqlite3_reset(insert);
        }
        sqlite3_finalize(insert);
        sqlite3_exec(plain, "CREATE INDEX booking_room_start ON booking(room, start); COMMIT", nullptr, nullptr, nullptr);
        store.Commit(0);
        Reopen();
        ReopenPlain();
    }

    void Reopen()
    {
        store.Close(nullptr);
        store.Open(path.c_str(), 3, nullptr, 0, nullptr);
        map = static_cast<HSharedCalendarMap*>(static_cast<HTarget*>(store.GetRoot())->GetObject("SharedCalendar"));
    }

    // The series rows are written and deleted inside one open transaction,
    // as our side changes its store without committing.
    void ReopenPlain()
    {
        sqlite3_close(plain);
        sqlite3_open(plainPath.c_str(), &plain);
        sqlite3_exec(plain, "BEGIN", nullptr, nullptr, nullptr);
    }

    HObject* NewEvent(uint32_t room)
    {
        HPersist* event = store.CreateObject("CalendarEvent");
        HPersist* users = store.CreateObject("Items");
        InterfaceOf<HVector>(users)->Add(HValue().SetInt(int32_t(kMember)));
        static_cast<HTarget*>(event)->SetObject("Users", users);
        HPersist* facilities = store.CreateObject("Items");
        InterfaceOf<HVector>(facilities)->Add(HValue().SetInt(int32_t(room)));
        static_cast<HTarget*>(event)->SetObject("Facilities", facilities);
        event->SetProperty("Detail", "定例会議");
        return event;
    }
};

Rooms& Shared()
{
    static Rooms rooms;
    return rooms;
}

// Mondays from 7 to 8, before every booking's hours: no conflict.
bool AddAndRemoveSeries()
{
    Rooms& rooms = Shared();
    HObject* event = rooms.NewEvent(kSeriesRoom);
    const HDate first = DateOf(kFirstDay);
    HArgs args;
    args.Add(HValue().SetDate(first));
    args.Add(HValue());
    args.Add(HValue().SetTime(Clock(7)));
    args.Add(HValue().SetTime(Clock(8)));
    args.Add(HValue().SetString("week"));
    args.Add(HValue().SetInt(1));
    if (rooms.map->AddNewEvent(args, event) != 1)
        return false;
    return rooms.map->Remove(HValue().SetDate(first), event->GetID()) == 1;
}

bool PlainAddAndRemoveSeries()
{
    sqlite3* db = Shared().plain;
    sqlite3_stmt* check = nullptr;
    sqlite3_prepare_v2(db,
                       "SELECT 1 FROM booking WHERE room=? AND start>=? "
                       "AND strftime('%w', start, 'unixepoch')='1' "
                       "AND CAST(strftime('%H', start, 'unixepoch') AS INTEGER) < ? "
                       "AND (finish - start) / 3600 + CAST(strftime('%H', start, 'unixepoch') AS INTEGER) > ? LIMIT 1",
                       -1, &check, nullptr);
    sqlite3_bind_int(check, 1, int(kSeriesRoom));
    sqlite3_bind_int64(check, 2, ch::sys_seconds{kFirstDay}.time_since_epoch().count());
    sqlite3_bind_int(check, 3, 8);
    sqlite3_bind_int(check, 4, 7);
    const bool conflict = sqlite3_step(check) == SQLITE_ROW;
    sqlite3_finalize(check);
    if (conflict)
        return false;
    sqlite3_exec(db, "INSERT INTO series VALUES(1, 1003, 19723, 1, 7, 8); DELETE FROM series WHERE id=1", nullptr,
                 nullptr, nullptr);
    return true;
}

void Compare(benchmark::State& state, bool firstInRequest)
{
    Rooms& rooms = Shared();
    bool added = true;
    ComparePaired(
        state, 1,
        [&] {
            if (firstInRequest)
                rooms.Reopen();
            added = AddAndRemoveSeries() && added;
        },
        [&] {
            if (firstInRequest)
                rooms.ReopenPlain();
            added = PlainAddAndRemoveSeries() && added;
        });
    if (!added)
        state.SkipWithError("the series was refused");
}

void BM_AddOpenWeeklyFacilitySeriesBeside10000Bookings(benchmark::State& state)
{
    Compare(state, false);
}

void BM_AddOpenWeeklyFacilitySeriesBeside10000BookingsFirstInRequest(benchmark::State& state)
{
    Compare(state, true);
}

} // namespace

BENCHMARK(BM_AddOpenWeeklyFacilitySeriesBeside10000Bookings)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AddOpenWeeklyFacilitySeriesBeside10000BookingsFirstInRequest)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
