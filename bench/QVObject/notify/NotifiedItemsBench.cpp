// The start page's notified reports beside SQLite: a user with 1,000
// comment notices over 250 reports (one in ten private to others, so left
// out) and 100 reports of his own pending notifications (half read since),
// made once per run in the report and main stores, and the same rows in
// tables with the indexes the query needs. The whole list, newest first,
// against one query that joins, filters and groups the same rows.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdint>
#include <string>
#include <vector>

#include "BenchSize.h"
#include "FixtureStores.h"
#include "PairedTiming.h"
#include "QVObject/notify/MentionStore.h"
#include "QVObject/notify/NotifiedItems.h"
#include "QVObject/report/ReportNotify.h"
#include "objects/HUniqueDWordMap.h"
#include "report/ReportTestSupport.h"

namespace {

constexpr int kCommentsPerReport = 4;

int NoticeCount()
{
    return BenchSize(1000, 40);
}

int PendingCount()
{
    return BenchSize(100, 10);
}

class NotifiedItemsData : public FixtureStores<ReportTest> {
public:
    NotifiedItemsData()
    {
        Prepare([this] { Build(); });
    }
    ~NotifiedItemsData() override { sqlite3_close(table); }

    bool Install()
    {
        As(second);
        return FixtureStores::Install();
    }

    void Build()
    {
        sqlite3_open(":memory:", &table);
        sqlite3_exec(table,
                     "CREATE TABLE reports (rid INTEGER PRIMARY KEY, private INTEGER); "
                     "CREATE TABLE comments (fid INTEGER PRIMARY KEY, rid INTEGER); "
                     "CREATE TABLE notices (id INTEGER PRIMARY KEY, rid INTEGER, fid INTEGER, mtime INTEGER); "
                     "CREATE TABLE pending (rid INTEGER PRIMARY KEY, nts INTEGER); "
                     "CREATE TABLE reads (rid INTEGER PRIMARY KEY, time INTEGER); BEGIN",
                     nullptr, nullptr, nullptr);
        const int reportCount = NoticeCount() / kCommentsPerReport;
        std::vector<std::pair<HReport*, std::vector<uint32_t>>> commented;
        for (int i = 0; i < reportCount; ++i) {
            const bool isPrivate = i % 10 == 7;
            HReport* made = NewReport(writer, isPrivate);
            Exec("INSERT INTO reports VALUES (" + std::to_string(made->GetID()) + ", " + (isPrivate ? "1" : "0") + ")");
            std::vector<uint32_t> comments;
            auto* list = InterfaceOf<HCollection>(GetChildObject(made, "Comments", IFACE_COLLECTION, "List"));
            for (int c = 0; c < kCommentsPerReport; ++c) {
                HPersist* comment = CreateObjectByClassName("Object", made);
                ASSERT_EQ(list->Add(comment), 1);
                comments.push_back(comment->GetID());
                Exec("INSERT INTO comments VALUES (" + std::to_string(comment->GetID()) + ", " +
                     std::to_string(made->GetID()) + ")");
            }
            commented.emplace_back(made, comments);
        }
        // The reports' comments are notified in turns, so the newest notice
        // of each report lies anywhere in the list.
        As(second);
        int32_t time = 1600000000;
        for (int c = 0; c < kCommentsPerReport; ++c) {
            for (auto& [made, comments] : commented) {
                time += 7;
                Notice(made->GetID(), comments[c], time);
            }
        }
        // The pending reports are marked between the notices' times.
        As(writer);
        std::vector<std::pair<uint32_t, int32_t>> pending;
        for (int i = 0; i < PendingCount(); ++i) {
            HReport* made = NewReport(writer);
            Exec("INSERT INTO reports VALUES (" + std::to_string(made->GetID()) + ", 0)");
            system.requestTime = 1600000000 + 3 + i * (time - 1600000000) / PendingCount();
            MarkNotified(second->GetID(), made->GetID());
            Exec("INSERT INTO pending VALUES (" + std::to_string(made->GetID()) + ", " +
                 std::to_string(system.requestTime) + ")");
            pending.emplace_back(made->GetID(), system.requestTime);
        }
        As(second);
        auto* read = InterfaceOf<HRecord>(GetChildObject(GetPersonalReport(), "Read", IFACE_RECORD, "LargeRecord"));
        for (size_t i = 0; i < pending.size(); i += 2) {
            read->SetValue(pending[i].first, HValue().SetTimeStamp(pending[i].second + 1));
            Exec("INSERT INTO reads VALUES (" + std::to_string(pending[i].first) + ", " +
                 std::to_string(pending[i].second + 1) + ")");
        }
        Exec("COMMIT; CREATE INDEX notices_fid ON notices (fid)");
        ASSERT_TRUE(report.Commit(0));
        ASSERT_TRUE(main.Commit(0));
    }

    sqlite3* table = nullptr;

private:
    void Exec(const std::string& sql) { sqlite3_exec(table, sql.c_str(), nullptr, nullptr, nullptr); }
    void Notice(uint32_t reportID, uint32_t commentID, int32_t time)
    {
        HTarget* entry = HAlertLogic::TakeNotificationEntry(HAlertLogic::GetNotifications());
        entry->SetProperty("RID", IdValue(reportID));
        entry->SetProperty("FID", IdValue(commentID));
        entry->SetProperty("MTime", HValue().SetTimeStamp(time));
        ASSERT_EQ(HAlertLogic::LinkToApplication("Report", entry), 1);
        Exec("INSERT INTO notices (rid, fid, mtime) VALUES (" + std::to_string(reportID) + ", " +
             std::to_string(commentID) + ", " + std::to_string(time) + ")");
    }
};

NotifiedItemsData& Data()
{
    static NotifiedItemsData data;
    return data;
}

int64_t NotifiedReports()
{
    HUniqueDWordMap* reports = HPersonalLogic::GetNotifiedReports(false);
    std::vector<int64_t> ids;
    for (HIterator* it = reports->GetIterator(); it->HasNext();) {
        it->GetNext();
        ids.push_back(reports->GetProperty("Key")->GetInt());
        benchmark::DoNotOptimize(reports->GetProperty("Value"));
    }
    return FoldIds(ids);
}

void BM_NotifiedReports(benchmark::State& state)
{
    if (!Data().Install()) {
        state.SkipWithError("the stores could not be made");
        return;
    }
    sqlite3_stmt* query = nullptr;
    sqlite3_prepare_v2(Data().table,
                       "SELECT rid, MAX(t) AS t FROM ("
                       "  SELECT n.rid, n.mtime AS t FROM notices n JOIN comments c ON c.fid = n.fid AND c.rid = n.rid"
                       "  JOIN reports r ON r.rid = n.rid WHERE r.private = 0"
                       "  UNION ALL SELECT p.rid, p.nts FROM pending p LEFT JOIN reads d ON d.rid = p.rid"
                       "  WHERE d.rid IS NULL OR d.time < p.nts) GROUP BY rid ORDER BY t DESC",
                       -1, &query, nullptr);
    CompareChecked(state, NoticeCount() + PendingCount(), "the list and the query differ", NotifiedReports,
                   [&] { return QueryIds(query, false); });
    sqlite3_finalize(query);
}
BENCHMARK(BM_NotifiedReports)->Unit(benchmark::kMillisecond)->UseManualTime();

} // namespace
