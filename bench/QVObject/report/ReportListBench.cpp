// The report lists beside SQLite: 50,000 reports of four writers (one in
// seven private) over 1,000 report dates, half of them in the viewer's
// "Received" list and half in another user's, made once per run in one
// transaction of the report store, and the same rows in tables with the
// indexes a list needs. First and last page of the date list and of the
// viewer's received list against ORDER BY ... LIMIT on those indexes, a
// report-date range as search conditions against the date index, and a
// word found in ten subjects, so that the page walks every report, against
// a LIKE scan. Only reports the viewer may read count on both sides.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "BenchSize.h"
#include "FixtureStores.h"
#include "PairedTiming.h"
#include "QVObject/report/HReportDateRelation.h"
#include "QVObject/report/HReportRelationList.h"
#include "QVObject/report/ReportQueries.h"
#include "objects/model/HIterator.h"
#include "objects/model/HPersist.h"
#include "report/ReportTestSupport.h"

namespace {

constexpr int32_t kRows = 25;
constexpr int kDays = 1000;
// The word of ten subjects, and the report dates of the range search.
constexpr const char* kRareWord = "監査";
constexpr int kRangeFrom = 500;
constexpr int kRangeTo = 506;

int ReportCount()
{
    return BenchSize(50000, 700);
}

// The report date of day n from 2022-01-01.
HValue DayValue(int day)
{
    using namespace std::chrono;
    const year_month_day date{sys_days{2022y / January / 1} + days{day}};
    HValue value;
    value.SetDate(HDate{static_cast<int16_t>(static_cast<int>(date.year())),
                        static_cast<uint8_t>(static_cast<unsigned>(date.month())),
                        static_cast<uint8_t>(static_cast<unsigned>(date.day()))});
    return value;
}

std::string DayText(int day)
{
    const HValue value = DayValue(day);
    const HDate& date = *value.GetDate();
    return std::to_string(date.year) + "/" + std::to_string(date.month) + "/" + std::to_string(date.day);
}

std::string Subject(int i)
{
    static const char* const kTopics[] = {"訪問報告", "Weekly visit", "商談メモ", "電話対応", "打ち合わせ", "展示会"};
    const int rareEvery = ReportCount() / 10;
    return std::string(i % rareEvery == 17 ? kRareWord : kTopics[i % 6]) + " " + std::to_string(i);
}

class ReportListData : public FixtureStores<ReportTest> {
public:
    ReportListData()
    {
        Prepare([this] { Build(); });
    }

    bool Install()
    {
        As(writer);
        return FixtureStores::Install();
    }
    HObject* DateView() { return GetReportCalendar()->GetRowSet(); }
    HObject* ReceivedView() { return viewerReceived->GetObject("RowSet"); }
    uint32_t Viewer() const { return writer->GetID(); }

    sqlite3* table = nullptr;

private:
    HReportRelationList* ReceivedOf(HTarget* user)
    {
        return dynamic_cast<HReportRelationList*>(GetRelationObject(GetUserData(user->GetID()), "Received",
                                                                    RELATION_MUTUAL_LIST, "Receivers",
                                                                    HReportRelationList::kClassName));
    }

    void Build()
    {
        HTarget* writers[] = {writer, second, NewUser("Third"), NewUser("Fourth")};
        viewerReceived = ReceivedOf(writer);
        HReportRelationList* otherReceived = ReceivedOf(second);
        sqlite3_open(":memory:", &table);
        sqlite3_exec(table,
                     "CREATE TABLE reports (id INTEGER PRIMARY KEY, date INTEGER, uid INTEGER, private INTEGER, "
                     "subject TEXT); CREATE TABLE received (user INTEGER, pos INTEGER, report INTEGER); BEGIN",
                     nullptr, nullptr, nullptr);
        sqlite3_stmt* insert = nullptr;
        sqlite3_prepare_v2(table, "INSERT INTO reports VALUES (?, ?, ?, ?, ?)", -1, &insert, nullptr);
        HReportDateRelation* calendar = GetReportCalendar();
        std::vector<HReport*> made;
        for (int i = 0; i < ReportCount(); ++i) {
            HTarget* by = writers[i % 4];
            const bool isPrivate = i % 7 == 3;
            const std::string subject = Subject(i);
            HReport* one = NewReport(by, isPrivate, subject.c_str());
            // Dates do not follow ids, so the id order within a date shows.
            const int day = static_cast<int>((static_cast<int64_t>(i) * 7919) % kDays);
            one->SetProperty("SetDate", DayValue(day));
            calendar->Add(DayValue(day), one);
            GetRelationObject(one, "Receivers", RELATION_MUTUAL_LIST, "Received", "Relation");
            sqlite3_bind_int64(insert, 1, one->GetID());
            sqlite3_bind_int(insert, 2, day);
            sqlite3_bind_int64(insert, 3, by->GetID());
            sqlite3_bind_int(insert, 4, isPrivate ? 1 : 0);
            sqlite3_bind_text(insert, 5, subject.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_step(insert);
            sqlite3_reset(insert);
            made.push_back(one);
        }
        sqlite3_finalize(insert);
        // Most recent first, as receiving puts each report at the front.
        sqlite3_prepare_v2(table, "INSERT INTO received VALUES (?, ?, ?)", -1, &insert, nullptr);
        int position = 0;
        for (auto it = made.rbegin(); it != made.rend(); ++it, ++position) {
            HReportRelationList* list = position % 2 == 0 ? viewerReceived : otherReceived;
            list->AddTail(*it);
            sqlite3_bind_int64(insert, 1, (list == viewerReceived ? writer : second)->GetID());
            sqlite3_bind_int(insert, 2, position);
            sqlite3_bind_int64(insert, 3, (*it)->GetID());
            sqlite3_step(insert);
            sqlite3_reset(insert);
        }
        sqlite3_finalize(insert);
        sqlite3_exec(table,
                     "COMMIT; CREATE INDEX reports_date ON reports (date, id); "
                     "CREATE INDEX received_user ON received (user, pos)",
                     nullptr, nullptr, nullptr);
        ASSERT_TRUE(report.Commit(0));
        ASSERT_TRUE(main.Commit(0));
    }

    HReportRelationList* viewerReceived = nullptr;
};

ReportListData& Data()
{
    static ReportListData data;
    return data;
}

int64_t ListPage(HObject* view)
{
    std::vector<int64_t> ids;
    for (HIterator* it = InterfaceOf<HCollection>(view)->GetIterator(); it->HasNext();)
        ids.push_back(InterfaceOf<HPersist>(it->GetNext())->GetID());
    benchmark::DoNotOptimize(view->GetProperty("Next"));
    benchmark::DoNotOptimize(view->GetProperty("Prev"));
    return FoldIds(ids);
}

// The date list's first page; "last" names the last page through "Last"
// and "LID" first, as a script pages there.
int64_t DatePage(HObject* view, bool last)
{
    view->SetProperty("Rows", HValue().SetInt(kRows));
    view->SetProperty("Head", HValue());
    view->SetProperty("HID", HValue());
    if (last) {
        const HValue head = *view->GetProperty("Last");
        const HValue headID = *view->GetProperty("LID");
        view->SetProperty("Head", head);
        view->SetProperty("HID", headID);
    }
    return ListPage(view);
}

int64_t ReceivedPage(HObject* view, bool last)
{
    view->SetProperty("Rows", HValue().SetInt(kRows));
    view->SetProperty("Head", last ? HValue().SetInt(-1) : HValue());
    return ListPage(view);
}

// The statement with the viewer's id bound to every "?".
sqlite3_stmt* Prepare(const std::string& sql)
{
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(Data().table, sql.c_str(), -1, &statement, nullptr);
    for (int i = 1; i <= sqlite3_bind_parameter_count(statement); ++i)
        sqlite3_bind_int64(statement, i, Data().Viewer());
    return statement;
}

const std::string kReadable = "(private = 0 OR uid = ?)";

template <class Ours>
void Compare(benchmark::State& state, int64_t items, const std::string& sql, bool backwards, Ours ours)
{
    sqlite3_stmt* statement = Prepare(sql);
    CompareChecked(
        state, items, "the page and the query differ", ours, [&] { return QueryIds(statement, backwards); });
    sqlite3_finalize(statement);
}

bool Ready(benchmark::State& state)
{
    if (Data().Install())
        return true;
    state.SkipWithError("the report store could not be made");
    return false;
}

void BM_ReportDateListFirstPage(benchmark::State& state)
{
    if (!Ready(state))
        return;
    Compare(state, kRows, "SELECT id FROM reports WHERE " + kReadable + " ORDER BY date DESC, id DESC LIMIT 25",
            false, [] { return DatePage(Data().DateView(), false); });
}

void BM_ReportDateListLastPage(benchmark::State& state)
{
    if (!Ready(state))
        return;
    Compare(state, kRows, "SELECT id FROM reports WHERE " + kReadable + " ORDER BY date, id LIMIT 25", true,
            [] { return DatePage(Data().DateView(), true); });
}

const std::string kReceived =
    "SELECT report FROM received JOIN reports ON id = report WHERE user = ? AND " + kReadable + " ORDER BY pos";

void BM_ReportReceivedFirstPage(benchmark::State& state)
{
    if (!Ready(state))
        return;
    Compare(state, kRows, kReceived + " LIMIT 25", false, [] { return ReceivedPage(Data().ReceivedView(), false); });
}

void BM_ReportReceivedLastPage(benchmark::State& state)
{
    if (!Ready(state))
        return;
    Compare(state, kRows, kReceived + " DESC LIMIT 25", true,
            [] { return ReceivedPage(Data().ReceivedView(), true); });
}

// Reports dated within a week in the middle of the range, through the
// conditions a saved query holds: the list seeks to the week and stops
// past it, as the SQLite side seeks in its date index.
void BM_ReportDateRangeSearch(benchmark::State& state)
{
    if (!Ready(state))
        return;
    HObject* query = GetChildObject(GetReportRoot(), "Query", IFACE_TARGET, "Object");
    const std::string from = DayText(kRangeFrom);
    const std::string to = DayText(kRangeTo);
    SetConditions(query, 0, 2,
                  ReportArgs{{"IID0", "SetDate"}, {"Expr0", "5"}, {"Text0", from.c_str()},
                             {"IID1", "SetDate"}, {"Expr1", "6"}, {"Text1", to.c_str()}});
    auto* view = dynamic_cast<HReportDateCollection*>(Data().DateView());
    view->SetObject("SearchExpr", query);
    Compare(state, ReportCount(),
            "SELECT id FROM reports WHERE date BETWEEN " + std::to_string(kRangeFrom) + " AND " +
                std::to_string(kRangeTo) + " AND " + kReadable + " ORDER BY date DESC, id DESC LIMIT 25",
            false, [view] { return DatePage(view, false); });
    view->RemoveObject("SearchExpr");
    view->RemoveAll();
}

// A word of ten subjects, some of them private: every report is tested.
void BM_ReportTextSearch(benchmark::State& state)
{
    if (!Ready(state))
        return;
    auto* view = dynamic_cast<HReportDateCollection*>(Data().DateView());
    view->RemoveAll();
    view->GetSearchItems().Add(HValue().SetString("Subject"));
    view->SetProperty("SearchText", HValue().SetString(kRareWord));
    Compare(state, ReportCount(),
            "SELECT id FROM reports WHERE subject LIKE '%" + std::string(kRareWord) + "%' AND " + kReadable +
                " ORDER BY date DESC, id DESC LIMIT 25",
            false, [view] { return DatePage(view, false); });
    view->RemoveAll();
}

BENCHMARK(BM_ReportDateListFirstPage)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReportDateListLastPage)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReportReceivedFirstPage)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReportReceivedLastPage)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReportDateRangeSearch)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReportTextSearch)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
