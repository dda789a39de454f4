// A notification list of 10,000 entries beside SQLite: 1,000 bulletin
// threads and 1,000 reports with four mentioned follow-ups or comments
// each, and 2,000 workflow requests, taken from queued events by the list's
// own handler in one request of the user's personal store, and the same
// entries in a table with the indexes a list needs. The first page of the
// newest 25 entries against ORDER BY ... LIMIT; the count's passes (each
// item once) against COUNT over DISTINCT; and marking one bulletin thread
// read (its four entries recycled, found by walking the forum's time index
// as the lookup does) against a DELETE on an index, each run on another
// thread, its entries put back afterwards outside the timing.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "BenchSize.h"
#include "FixtureStores.h"
#include "PairedTiming.h"
#include "QVObject/notify/AlertKinds.h"
#include "QVObject/notify/AlertQueueFiles.h"
#include "QVObject/notify/MentionCount.h"
#include "QVObject/notify/MentionEvents.h"
#include "QVObject/notify/MentionList.h"
#include "notify/MentionTestSupport.h"
#include "objects/model/HIterator.h"

namespace {

constexpr int32_t kRows = 25;
constexpr int kFollowsPerItem = 4;

int ThreadCount()
{
    return BenchSize(1000, 20);
}

struct Item {
    char letter;
    int number;
    int follow;
};

// The event as the recipient's request loads it from its queue file.
HInternalAlertData LoadedEvent(const Item& item, int32_t time)
{
    HInternalAlertData written;
    std::string itemId = std::string(1, item.letter) + "-" + std::to_string(item.number);
    if (item.letter != 'w')
        itemId += "-" + std::to_string(item.follow);
    else
        itemId += "-0";
    HAlertLogic::StampMentionData(written, itemId, static_cast<uint32_t>(item.number * 10 + item.follow));
    written.MTime = time;
    written.Subject = "件名 " + std::to_string(item.number);
    written.Data = "本文";
    written.Lines = {"ts." + std::to_string(time), "10"};
    HInternalAlertData loaded;
    std::istringstream record(MakeAlertRecord(GetAlertEventWord(HAlertLogic::kMentionAddKind, 0), written));
    for (std::string line; std::getline(record, line);)
        loaded.Lines.push_back(line);
    loaded.Parse();
    return loaded;
}

class MentionListData : public MentionTest {
public:
    void TestBody() override {}

    MentionListData()
    {
        sqlite3_open(":memory:", &table);
        sqlite3_exec(table,
                     "CREATE TABLE entries (id INTEGER PRIMARY KEY, pos INTEGER, app TEXT, item INTEGER, "
                     "mtime INTEGER, subject TEXT, modifier TEXT); BEGIN",
                     nullptr, nullptr, nullptr);
        sqlite3_prepare_v2(table, "INSERT OR REPLACE INTO entries VALUES (?, ?, ?, ?, ?, ?, ?)", -1, &m_insert,
                           nullptr);
        // Oldest first: a thread's follow-ups, a report's comments and the
        // requests interleave in time.
        int32_t time = 1600000000;
        for (int n = 1; n <= ThreadCount(); ++n) {
            for (int follow = 1; follow <= kFollowsPerItem; ++follow) {
                Take({'b', n, follow}, ++time);
                Take({'r', n, follow}, ++time);
            }
            Take({'w', n, 0}, ++time);
            Take({'w', n + ThreadCount(), 0}, ++time);
        }
        m_time = time;
        sqlite3_exec(table, "COMMIT; CREATE INDEX entries_pos ON entries (pos); CREATE INDEX entries_item ON entries (app, item)",
                     nullptr, nullptr, nullptr);
        Commit();
        ready = !HasFailure() && HAlertLogic::GetNotifications()->GetCount() == 10 * ThreadCount();
    }
    ~MentionListData() override
    {
        sqlite3_finalize(m_insert);
        sqlite3_close(table);
    }

    // The item's entry, taken by the handler, and its row.
    void Take(const Item& item, int32_t time)
    {
        HAlertLogic::OnMentionAdded(LoadedEvent(item, time));
        const std::string key = std::string(1, item.letter) + "-" + std::to_string(item.number) + "-" +
                                std::to_string(item.letter == 'w' ? 0 : item.follow) + "-" +
                                std::to_string(item.number * 10 + item.follow);
        sqlite3_bind_int64(m_insert, 1, ByKey(key.c_str())->GetID());
        sqlite3_bind_int(m_insert, 2, ++m_position);
        sqlite3_bind_text(m_insert, 3, std::string(1, item.letter).c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int(m_insert, 4, item.number);
        sqlite3_bind_int(m_insert, 5, time);
        sqlite3_bind_text(m_insert, 6, ("件名 " + std::to_string(item.number)).c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(m_insert, 7, "owner", -1, SQLITE_TRANSIENT);
        sqlite3_step(m_insert);
        sqlite3_reset(m_insert);
    }
    // The thread's entries again, newest.
    void PutBack(int thread)
    {
        for (int follow = 1; follow <= kFollowsPerItem; ++follow)
            Take({'b', thread, follow}, ++m_time);
    }

    void Install() { SetSystem(&system); }

    sqlite3* table = nullptr;
    bool ready = false;

private:
    sqlite3_stmt* m_insert = nullptr;
    int m_position = 0;
    int32_t m_time = 0;
};

MentionListData& Data()
{
    static MentionListData data;
    data.Install();
    return data;
}

bool Ready(benchmark::State& state)
{
    if (Data().ready)
        return true;
    state.SkipWithError("the notification list could not be made");
    return false;
}

int64_t FirstPage()
{
    HContainerList* notifications = HAlertLogic::GetNotifications();
    notifications->SetProperty("Reverse", HValue().SetInt(1));
    std::vector<int64_t> ids;
    for (HIterator* it = notifications->GetIterator(); it->HasNext() && ids.size() < kRows;) {
        HObject* entry = it->GetNext();
        benchmark::DoNotOptimize(entry->GetProperty("Subject"));
        benchmark::DoNotOptimize(entry->GetProperty("Modifier"));
        benchmark::DoNotOptimize(entry->GetProperty("MTime"));
        ids.push_back(InterfaceOf<HPersist>(entry)->GetID());
    }
    notifications->SetProperty("Reverse", HValue().SetInt(0));
    return FoldIds(ids);
}

void BM_MentionListFirstPage(benchmark::State& state)
{
    if (!Ready(state))
        return;
    sqlite3_stmt* page = nullptr;
    sqlite3_prepare_v2(Data().table, "SELECT id, subject, modifier, mtime FROM entries ORDER BY pos DESC LIMIT 25", -1,
                       &page, nullptr);
    CompareChecked(state, kRows, "the page and the query differ", FirstPage, [&] { return QueryIds(page, false); });
    sqlite3_finalize(page);
}

void BM_MentionListCount(benchmark::State& state)
{
    if (!Ready(state))
        return;
    sqlite3_stmt* count = nullptr;
    sqlite3_prepare_v2(Data().table, "SELECT COUNT(*) FROM (SELECT DISTINCT app, item FROM entries)", -1, &count,
                       nullptr);
    auto plain = [&] {
        sqlite3_step(count);
        const int64_t items = sqlite3_column_int64(count, 0);
        sqlite3_reset(count);
        return items;
    };
    // The count's passes without its trim, which would cut the list to 1000
    // entries at the first run.
    auto ours = [] {
        HContainerList* notifications = HAlertLogic::GetNotifications();
        return static_cast<int64_t>(HAlertLogic::CountBulletinMentions(notifications, false, false, 0) +
                                    HAlertLogic::CountReportMentions(notifications, false, false, 0) +
                                    HAlertLogic::CountWorkflowMentions(notifications, false, false, 0));
    };
    CompareChecked(state, 10 * ThreadCount(), "the count and the query differ", ours, plain);
    sqlite3_finalize(count);
}

void BM_MentionListMarkRead(benchmark::State& state)
{
    if (!Ready(state))
        return;
    using Clock = std::chrono::steady_clock;
    sqlite3_stmt* remove = nullptr;
    sqlite3_prepare_v2(Data().table, "DELETE FROM entries WHERE app = 'b' AND item = ?", -1, &remove, nullptr);
    double plainSeconds = 0;
    int thread = 0;
    for (auto _ : state) {
        thread = thread % ThreadCount() + 1;
        Clock::time_point start = Clock::now();
        HAlertLogic::RemoveItemNotifications("Forum", static_cast<uint32_t>(thread), 0);
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        start = Clock::now();
        sqlite3_bind_int(remove, 1, thread);
        sqlite3_step(remove);
        sqlite3_reset(remove);
        plainSeconds += std::chrono::duration<double>(Clock::now() - start).count();
        if (HAlertLogic::IsMention("Forum", static_cast<uint32_t>(thread), 0)) {
            state.SkipWithError("the thread's entries stayed");
            break;
        }
        Data().PutBack(thread);
    }
    sqlite3_finalize(remove);
    state.SetItemsProcessed(state.iterations() * kFollowsPerItem);
    state.counters["plain_ms"] = plainSeconds * 1000 / static_cast<double>(state.iterations());
}

BENCHMARK(BM_MentionListFirstPage)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MentionListCount)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MentionListMarkRead)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
