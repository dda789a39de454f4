// A week page of 50 members through the "Calendar" command object against
// the same logic called directly: for each member and day the page takes
// the day's event table and lists the day, and for each listed event it
// asks for the event (read rule included) and whether it may be marked.
// The command side goes through Call by name over the 85 rows of the method
// table and the argument and result values; the logic side calls the same
// operations itself. 10 events a member and week (3,500 events for 50), in
// an SQLite store file.
#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "BenchFolder.h"
#include "BenchSize.h"
#include "../../QVObject/schedule/CalendarBenchSystem.h"
#include "PairedTiming.h"
#include "QV/command/HCalendarCommand.h"
#include "QVObject/schedule/CalendarEventCreate.h"
#include "QVObject/schedule/CalendarLogic.h"
#include "QVObject/schedule/CalendarReadRule.h"
#include "QVObject/schedule/HCalendarEventTable.h"
#include "QVObject/schedule/HSharedCalendarMap.h"
#include "QVObject/schedule/ScheduleClasses.h"
#include "objects/calendar/CalendarClasses.h"
#include "objects/model/HArgs.h"
#include "objects/model/HCollection.h"
#include "objects/model/HIterator.h"
#include "objects/model/HTarget.h"
#include "objects/model/HVector.h"
#include "objects/store/HSQLiteDatabase.h"

namespace {

const int kMembers = BenchSize(50, 5);
constexpr int kEventsPerWeek = 10;
constexpr int kFirstMember = 100;

HDate WeekDay(int day)
{
    HDate date = HDate::None();
    date.Set(2024, 5, 12 + day);
    return date;
}

HTime At(int hour)
{
    HTime time = HTime::None();
    time.Set(hour, 0, 0, 0);
    return time;
}

struct WeekStore {
    HSQLiteDatabase store;
    std::unique_ptr<CalendarBenchSystem> system;
    HSharedCalendarMap* map = nullptr;

    WeekStore()
    {
        RegisterCalendarClasses();
        RegisterScheduleClasses();
        const std::string path = Folder().File("calendar-command.odbx");
        store.Create(path.c_str(), 3, nullptr);
        system = std::make_unique<CalendarBenchSystem>(store, kFirstMember);
        map = static_cast<HSharedCalendarMap*>(store.CreateObject(HSharedCalendarMap::kClassName));
        static_cast<HTarget*>(store.GetRoot())->SetObject("SharedCalendar", map);
        for (int member = kFirstMember; member < kFirstMember + kMembers; ++member) {
            for (int i = 0; i < kEventsPerWeek; ++i) {
                HPersist* event = store.CreateObject("CalendarEvent");
                HPersist* users = store.CreateObject("Items");
                InterfaceOf<HVector>(users)->Add(HValue().SetInt(member));
                static_cast<HTarget*>(event)->SetObject("Users", users);
                event->SetProperty("Event", "定例会議");
                HArgs dates;
                const HDate date = WeekDay(i % 7);
                const int hour = 9 + i / 7 * 3;
                dates.Add(HValue().SetDateTime(HDateTime{date, At(hour)}));
                dates.Add(HValue().SetDateTime(HDateTime{date, At(hour + 1)}));
                map->AddNewEvent(dates, event);
            }
        }
        store.Commit(0);
        store.Close(nullptr);
        store.Open(path.c_str(), 1, nullptr, 0, nullptr);
        map = static_cast<HSharedCalendarMap*>(static_cast<HTarget*>(store.GetRoot())->GetObject("SharedCalendar"));
    }
};

WeekStore& Shared()
{
    Folder();
    static WeekStore stores;
    SetSystem(stores.system.get());
    return stores;
}

// The ids of the day's events for the selected member. They are read out
// first: a lookup of one event refills the map's view and ends the walk.
std::vector<uint32_t> DayIds(HSharedCalendarMap* map, const HValue& date)
{
    std::vector<uint32_t> ids;
    HCollection* list = InterfaceOf<HCollection>(map->Lookup(date));
    for (HIterator* walk = list->GetIterator(); walk->HasNext();)
        ids.push_back(walk->GetNext()->GetID());
    return ids;
}

// The page through the command object; the number of events read.
int64_t ThroughCommand(HCalendarCommand& command, HSharedCalendarMap* map)
{
    int64_t read = 0;
    for (int member = kFirstMember; member < kFirstMember + kMembers; ++member) {
        map->SetProperty("SID", HValue().SetInt(member));
        for (int day = 0; day < 7; ++day) {
            const HValue date = HValue().SetDate(WeekDay(day));
            HArgs dayArgs;
            dayArgs.Add(date);
            benchmark::DoNotOptimize(command.Call("GetEventTable", dayArgs)->GetObject());
            for (uint32_t id : DayIds(map, date)) {
                HArgs eventArgs;
                eventArgs.Add(date);
                eventArgs.Add(HValue().SetInt(static_cast<int32_t>(id)));
                HObject* event = command.Call("GetEvent", eventArgs)->GetObject();
                HArgs markArgs;
                markArgs.Add(date);
                markArgs.Add(HValue().SetObject(event));
                read += event && command.Call("IsEnableEventMark", markArgs)->GetInt() == 1;
            }
        }
    }
    return read;
}

// The same page from the logic: the table cache, the listing, the event
// with its read rule and the date rule of marks.
int64_t ThroughLogic(std::map<std::string, std::unique_ptr<HCalendarEventTable>>& tables, HSharedCalendarMap* map)
{
    const HDate today = GetRequestDate();
    HDate back = HDate::None();
    back.Set(today.year - 1, today.month, today.day);
    int64_t read = 0;
    for (int member = kFirstMember; member < kFirstMember + kMembers; ++member) {
        map->SetProperty("SID", HValue().SetInt(member));
        for (int day = 0; day < 7; ++day) {
            const HDate dayDate = WeekDay(day);
            const HValue date = HValue().SetDate(dayDate);
            const std::string key = "da.2024.5." + std::to_string(12 + day);
            std::unique_ptr<HCalendarEventTable>& table = tables[key];
            if (!table)
                table = std::make_unique<HCalendarEventTable>();
            benchmark::DoNotOptimize(table.get());
            for (uint32_t id : DayIds(map, date)) {
                HObject* item = FindCalendarItem(map, date, id);
                HObject* stored = item ? item->GetObject("Inner") : nullptr;
                read += stored && MayReadCalendarObject(stored, 0) && dayDate.Compare(back) > 0;
            }
        }
    }
    return read;
}

void BM_CalendarCommandWeekOf50Members(benchmark::State& state)
{
    WeekStore& stores = Shared();
    HCalendarCommand command;
    std::map<std::string, std::unique_ptr<HCalendarEventTable>> tables;
    int64_t ours = 0;
    int64_t plain = 0;
    ComparePaired(
        state, int64_t{kMembers} * 7, [&] { ours = ThroughCommand(command, stores.map); },
        [&] { plain = ThroughLogic(tables, stores.map); });
    if (ours != plain || ours != int64_t{kMembers} * kEventsPerWeek)
        state.SkipWithError("the pages differ");
    state.counters["events"] = double(ours);
}

} // namespace

BENCHMARK(BM_CalendarCommandWeekOf50Members)->UseManualTime()->Unit(benchmark::kMillisecond);
