// The detailed search (conditions of a search form) beside SQLite: over
// 50,000 stored mails, walked in order, each loaded, judged by "Subject
// contains 会議 and From contains 佐藤" and let go again, against a WHERE
// with LIKE over a table of the same rows; and over 10,000 project tasks,
// the project list search with "Name contains レビュー or EndDate on or
// before 2024/2/1" over the theme's task list, against the same WHERE over
// a task table. Both walks examine every object: the conditions can only
// be judged on a loaded object, while SQLite scans its rows. Both sides
// must find the same objects.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <string>
#include <utility>

#include "BenchSize.h"
#include "FixtureStores.h"
#include "PairedTiming.h"
#include "QVObject/common/HDetailedSearch.h"
#include "QVObject/mail/MailElements.h"
#include "QVObject/mail/MailSizes.h"
#include "QVObject/project/HProjectSearch.h"
#include "../mail/MailBenchSystem.h"
#include "objects/model/HIterator.h"
#include "objects/model/HPersist.h"
#include "objects/model/HTarget.h"
#include "objects/model/ObjectLookup.h"
#include "project/ProjectTestSupport.h"

namespace {

using Hits = std::pair<int64_t, int64_t>;  // how many, their ids summed

// The mail made at place i carries the stamp kFirstStamp + i, so no two mails share one and a walk
// in ascending order meets them as they were made.
constexpr int32_t kFirstStamp = 1600000000;
constexpr int kPortion = 10000;

// An aggregate without GROUP BY gives one row even when nothing matches; SUM is then NULL, which
// reads as 0, so the result equals the empty Hits of the other side. The reset lets the same
// prepared statement run again on the next call.
Hits Query(sqlite3_stmt* query)
{
    Hits hits{};
    if (sqlite3_step(query) == SQLITE_ROW)
        hits = {sqlite3_column_int64(query, 0), sqlite3_column_int64(query, 1)};
    sqlite3_reset(query);
    return hits;
}

class MailConditions : public HDetailedSearch {};

// Fills the store and the table in one loop from the same strings. Each row takes its mail's own
// id as key, which is what makes the summed ids of both sides comparable.
class MailData : public MailBenchStore {
public:
    MailData() : MailBenchStore("detailed.odbx", kFirstStamp)
    {
        if (!ready)
            return;
        sqlite3_open(":memory:", &table);
        // The BEGIN at the end holds all inserts in one transaction until the COMMIT after the
        // loop; otherwise each insert would be a transaction of its own.
        sqlite3_exec(table, "CREATE TABLE mails (id INTEGER PRIMARY KEY, subject TEXT, sender TEXT); BEGIN", nullptr,
                     nullptr, nullptr);
        sqlite3_stmt* insert = nullptr;
        sqlite3_prepare_v2(table, "INSERT INTO mails VALUES (?, ?, ?)", -1, &insert, nullptr);
        static const char* const kTopics[] = {"定例会議のお知らせ", "Weekly report", "請求書の送付", "Re: 会議室の予約"};
        for (int i = 0; i < BenchSize(50000, 500) && ready; ++i) {
            // Topics 0 and 3 contain 会議, and every eleventh sender contains 佐藤, so both hold where
            // i % 44 is 0 or 11: "Re: 会議室の予約 11" from "user11 佐藤" is a hit. That makes 2274 hits
            // in 50,000 mails and 24 in 500.
            const std::string subject = std::string(kTopics[i % 4]) + " " + std::to_string(i);
            const std::string from = "user" + std::to_string(i % 97) + (i % 11 == 0 ? " 佐藤" : "") + " <u@example.jp>";
            HTarget* mail = CreateMailElement(GetMailElementMap(), "Mail", kFirstStamp + i, kFirstStamp + i, nullptr, false);
            mail->SetProperty("Subject", subject.c_str());
            mail->SetProperty("From", from.c_str());
            sqlite3_bind_int64(insert, 1, mail->GetID());
            // Bindings outlast sqlite3_reset while these strings end with the pass, so SQLite is
            // told to keep its own copy.
            sqlite3_bind_text(insert, 2, subject.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(insert, 3, from.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_step(insert);
            sqlite3_reset(insert);
            // True after mails 9999, 19999 and so on; with 500 mails it never is, and the call
            // after the loop is the only one.
            if (i % kPortion == kPortion - 1)
                Reopen(true);
        }
        sqlite3_finalize(insert);
        sqlite3_exec(table, "COMMIT", nullptr, nullptr, nullptr);
        Reopen(false);
    }

    sqlite3* table = nullptr;
};

void BM_DetailedSearchOverMails(benchmark::State& state)
{
    // Static, since the library may call this function several times: the mails are made once,
    // outside the timed part.
    static MailData data;
    if (!data.Install()) {
        state.SkipWithError("the mail store could not be made");
        return;
    }
    MailConditions conditions;
    conditions.AddCondition(HValue().SetString("Subject"), HValue().SetString("会議"), 1);
    conditions.AddCondition(HValue().SetString("From"), HValue().SetString("佐藤"), 1);
    // The ids are summed beside the count so that two sides finding equally many but different
    // mails do not pass as equal.
    auto search = [&] {
        Hits hits{};
        WalkMailsAscending(GetMailElementMap(), true, [&](HPersist* mail) {
            if (mail && conditions.HitTest(mail)) {
                ++hits.first;
                hits.second += mail->GetID();
            }
        });
        return hits;
    };
    sqlite3_stmt* query = nullptr;
    // A pattern that opens with % cannot be looked up in an index, so each row is tested.
    sqlite3_prepare_v2(data.table,
                       "SELECT COUNT(*), SUM(id) FROM mails WHERE subject LIKE '%会議%' AND sender LIKE '%佐藤%'", -1,
                       &query, nullptr);
    CompareChecked(state, BenchSize(50000, 500), "the store and the table found different mails", search,
                   [&] { return Query(query); });
    sqlite3_finalize(query);
}

BENCHMARK(BM_DetailedSearchOverMails)->UseManualTime()->Unit(benchmark::kMillisecond);

class TaskData : public FixtureStores<ProjectTest> {
public:
    TaskData()
    {
        Prepare([this] { Build(); });
    }

    HContainerList* tasks = nullptr;
    sqlite3* table = nullptr;

private:
    void Build()
    {
        HProjectTheme* theme = NewTheme(plan, plan, "Release");
        sqlite3_open(":memory:", &table);
        sqlite3_exec(table, "CREATE TABLE tasks (id INTEGER PRIMARY KEY, name TEXT, enddate INTEGER); BEGIN", nullptr,
                     nullptr, nullptr);
        sqlite3_stmt* insert = nullptr;
        sqlite3_prepare_v2(table, "INSERT INTO tasks VALUES (?, ?, ?)", -1, &insert, nullptr);
        static const char* const kKinds[] = {"設計", "実装", "レビュー", "試験", "資料"};
        for (int i = 0; i < BenchSize(10000, 300); ++i) {
            const std::string name = std::string(kKinds[i % 5]) + " " + std::to_string(i);
            // Days stop at 28, so every month has them. The dates repeat after 336 tasks: i = 28
            // gives 2024/2/1, i = 336 gives 2024/1/1 again.
            const int day = 1 + i % 28;
            const int month = 1 + (i / 28) % 12;
            HProjectTask* task = NewTask(plan, theme, name.c_str(), DateValue(2024, 1, 1), DateValue(2024, month, day));
            sqlite3_bind_int64(insert, 1, task->GetID());
            sqlite3_bind_text(insert, 2, name.c_str(), -1, SQLITE_TRANSIENT);
            // The year is left out because all tasks end in 2024; month * 100 + day keeps the
            // order of the dates, 2024/2/1 becoming 201.
            sqlite3_bind_int(insert, 3, month * 100 + day);
            sqlite3_step(insert);
            sqlite3_reset(insert);
        }
        sqlite3_finalize(insert);
        sqlite3_exec(table, "COMMIT", nullptr, nullptr, nullptr);
        // The cast leaves null if the relation gives no container list. EXPECT_NE records that but
        // does not stop, so the benchmark tests tasks again before it searches.
        tasks = dynamic_cast<HContainerList*>(GetRelationObject(theme, "Tasks", 2, "Parent", "Relation"));
        EXPECT_NE(tasks, nullptr);
        EXPECT_TRUE(store.Commit(0));
        EXPECT_TRUE(main.Commit(0));
    }
};

void BM_DetailedSearchOverTasks(benchmark::State& state)
{
    static TaskData data;
    if (!data.Install() || !data.tasks) {
        state.SkipWithError("the project store could not be made");
        return;
    }
    HProjectListSearch search;
    auto run = [&] {
        // The one search object serves every run and the conditions are added anew each time, so
        // the former ones have to go first.
        search.Reset();
        search.SetObject("Content", data.tasks);
        // 0 joins the conditions with OR, as the query does; a task meeting both counts once. Of
        // 300 tasks, 60 match by name and 29 by date, 6 of them by both, which leaves 83.
        search.SetAndFlag(0);
        search.AddCondition(HValue().SetString("Name"), HValue().SetString("レビュー"), 1);
        search.AddCondition(HValue().SetString("EndDate"), HValue().SetString("2024/2/1"), 6);
        Hits hits{};
        // GetNext moves the iterator on, so it is called just once a pass; the count goes up after
        // the id is added.
        for (HIterator* it = search.GetIterator(); it->HasNext(); ++hits.first)
            hits.second += it->GetNext()->GetID();
        return hits;
    };
    sqlite3_stmt* query = nullptr;
    sqlite3_prepare_v2(data.table, "SELECT COUNT(*), SUM(id) FROM tasks WHERE name LIKE '%レビュー%' OR enddate <= 201",
                       -1, &query, nullptr);
    CompareChecked(state, BenchSize(10000, 300), "the store and the list search found different tasks", run,
                   [&] { return Query(query); });
    sqlite3_finalize(query);
}

BENCHMARK(BM_DetailedSearchOverTasks)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
