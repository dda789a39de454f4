// The open to-do list beside SQLite: 1,000 and 5,000 open to-dos of one user
// (five categories, one in four without limit date, priorities 0 to 4), made
// once per size, and the same rows in a table. A page as a template asks for it,
// "GetCount" then the walk, sorted by limit date and by priority, and the
// priority sort filtered to one category, against ORDER BY queries that
// give the same order.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "BenchSize.h"
#include "FixtureStores.h"
#include "PairedTiming.h"
#include "todo/ToDoTestSupport.h"

namespace {

const char* const kCategories[] = {"", "会議", "Sales", "経理", "Home"};

// An argument of 5000 hands BenchSize 5000 and 250, one of 1000 hands it 1000 and 50.
int ToDoCount(benchmark::State& state)
{
    const int full = static_cast<int>(state.range(0));
    return BenchSize(full, full / 20);
}

// Borrows the test fixture for its store and helpers without running a test. The constructor fills
// the store and the table, then keeps in ready whether the fixture recorded a failure.
class ToDoListData : public ToDoTest {
public:
    explicit ToDoListData(int count) : count(count)
    {
        Build();
        ready = !HasFailure();
    }
    // The test base class leaves this pure virtual, so an empty body is needed to create the
    // object.
    void TestBody() override {}
    // Data keeps one object per size, each with a system of its own, so the one about to be
    // measured has to be made current first.
    bool Install()
    {
        SetSystem(&system);
        return ready;
    }

    const int count;
    sqlite3* table = nullptr;
    bool ready = false;

private:
    void Build()
    {
        HToDoLogic::SetCategories("Sales\n会議\n経理");
        sqlite3_open(":memory:", &table);
        sqlite3_exec(table,
                     "CREATE TABLE todos (id INTEGER PRIMARY KEY, name TEXT, category TEXT, limit_day INTEGER, "
                     "priority INTEGER, finished INTEGER); BEGIN",
                     nullptr, nullptr, nullptr);
        sqlite3_stmt* insert = nullptr;
        sqlite3_prepare_v2(table, "INSERT INTO todos VALUES (?, ?, ?, ?, ?, 0)", -1, &insert, nullptr);
        for (int i = 0; i < count; ++i) {
            // 7919 and 400 share no factor, so 400 successive to-dos get 400 different days in
            // scattered order: 238 for i = 2, 157 for i = 3. To-dos 400 apart share a day.
            const int day = static_cast<int>((static_cast<int64_t>(i) * 7919) % 400);
            const bool limited = i % 4 != 1;
            const std::string name = "to-do " + std::to_string(i);
            HDate limit = HDate::None();
            if (limited) {
                limit = Day(2024, 1, 1);
                // Day 0 is 1 January 2024 and day 399 is 3 February 2025, so the table's day
                // number sorts as the date does.
                for (int d = 0; d < day; ++d)
                    limit.NextDay();
            }
            // 31 leaves 1 when divided by 5, so the priority equals i % 5, the category's index.
            // The "Sales" rows thus all have priority 2, and limit and id settle their order.
            const int32_t priority = (i * 31) % 5;
            const uint32_t id =
                HToDoLogic::AddToDo(Values(name.c_str(), kCategories[i % 5], limit, priority), false);
            // The table takes the id the to-do list gave, so both sides can be compared by id.
            sqlite3_bind_int64(insert, 1, id);
            // SQLite copies the name, as the string ends with this pass of the loop; the category
            // literals last, so they are bound without a copy.
            sqlite3_bind_text(insert, 2, name.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(insert, 3, kCategories[i % 5], -1, SQLITE_STATIC);
            // sqlite3_reset keeps the bindings, so without the explicit null a to-do with no limit
            // would take the day of the row before.
            if (limited)
                sqlite3_bind_int(insert, 4, day);
            else
                sqlite3_bind_null(insert, 4);
            sqlite3_bind_int(insert, 5, priority);
            sqlite3_step(insert);
            sqlite3_reset(insert);
        }
        sqlite3_finalize(insert);
        sqlite3_exec(table, "COMMIT", nullptr, nullptr, nullptr);
        Commit();
    }
};

ToDoListData& Data(int count)
{
    static std::map<int, std::unique_ptr<ToDoListData>> made;
    auto& data = made[count];
    if (!data)
        data = std::make_unique<ToDoListData>(count);
    return *data;
}

// A page's work: the count, then every to-do of the walk with its name.
int64_t ListPage(const char* sort, const char* category)
{
    // This is the current system's list, so Install must have run. Sort and category are set
    // before the count and the walk, which both depend on them.
    HToDoRelation* list = HToDoLogic::GetCurrent();
    list->SetProperty("Sort", HValue().SetString(sort));
    list->SetProperty("Category", HValue().SetString(category));
    benchmark::DoNotOptimize(list->GetProperty("GetCount")->GetInt());
    std::vector<int64_t> ids;
    for (HIterator* walk = list->GetIterator(); walk->HasNext();) {
        HObject* todo = walk->GetNext();
        benchmark::DoNotOptimize(todo->GetProperty("Name")->GetText());
        ids.push_back(todo->GetID());
    }
    // Reduces the ids, gathered in walk order, to one number to check against the query's.
    return FoldIds(ids);
}

// The query's ids, with its row count asked first as the page does.
int64_t Query(sqlite3* table, const std::string& where, const std::string& order)
{
    // Both statements are prepared at each call, so SQLite's time includes parsing and planning.
    sqlite3_stmt* count = nullptr;
    sqlite3_prepare_v2(table, ("SELECT count(*) FROM todos WHERE " + where).c_str(), -1, &count, nullptr);
    sqlite3_step(count);
    benchmark::DoNotOptimize(sqlite3_column_int(count, 0));
    sqlite3_finalize(count);
    sqlite3_stmt* select = nullptr;
    sqlite3_prepare_v2(table, ("SELECT id, name FROM todos WHERE " + where + " ORDER BY " + order).c_str(),
                       -1, &select, nullptr);
    const int64_t folded = QueryIds(select, false);
    sqlite3_finalize(select);
    return folded;
}

// Holds for all rows made here, so the two unfiltered lists return the full count.
const std::string kOpen = "name <> '' AND finished = 0";

void Compare(benchmark::State& state, const char* sort, const char* category, const std::string& where,
             const std::string& order)
{
    ToDoListData& data = Data(ToDoCount(state));
    if (!data.Install()) {
        state.SkipWithError("the to-do store could not be made");
        return;
    }
    // The full count is passed for the one-category list too, although that lists a fifth of it:
    // 200 of 1,000.
    CompareChecked(
        state, data.count, "the list and the query differ", [=] { return ListPage(sort, category); },
        [&] { return Query(data.table, where, order); });
}

void BM_ToDoListByLimit(benchmark::State& state)
{
    // "limit_day IS NULL" is 0 or 1 and puts undated rows last, where SQLite would sort nulls
    // first. The unique id ends the order, so rows with equal limit and priority still have one
    // fixed place.
    Compare(state, "limit", "", kOpen, "limit_day IS NULL, limit_day, priority DESC, id DESC");
}

void BM_ToDoListByPriority(benchmark::State& state)
{
    Compare(state, "priority", "", kOpen, "priority DESC, limit_day IS NULL, limit_day, id DESC");
}

void BM_ToDoListOneCategory(benchmark::State& state)
{
    Compare(state, "priority", "Sales", kOpen + " AND category = 'Sales'",
            "priority DESC, limit_day IS NULL, limit_day, id DESC");
}

BENCHMARK(BM_ToDoListByLimit)->Arg(1000)->Arg(5000)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ToDoListByPriority)->Arg(1000)->Arg(5000)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ToDoListOneCategory)->Arg(1000)->Arg(5000)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
