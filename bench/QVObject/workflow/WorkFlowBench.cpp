// The workflow beside SQLite: 100,000 sent requests of one step each,
// handed to twenty users in turn (5,000 requests in each "Handle" box), and
// the same rows in tables with the indexes a list needs. A user's "Handle"
// box, first and last page, against an index on (user, serial); a word of
// ten subjects over every request through the request set's page view
// against a LIKE scan; and acting through a ten-step route of those users,
// each handling one request that commits and closes the store, against ten
// statements in one transaction.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "BenchSize.h"
#include "FixtureStores.h"
#include "PairedTiming.h"
#include "QVObject/workflow/HWorkFlowCollection.h"
#include "QVObject/workflow/WorkFlowBoxes.h"
#include "QVObject/workflow/WorkFlowHandle.h"
#include "QVObject/workflow/WorkFlowRoute.h"
#include "TXTools/process/HException.h"
#include "objects/model/HIterator.h"
#include "objects/model/HPersist.h"
#include "workflow/WorkFlowTestSupport.h"

namespace {

constexpr int32_t kRows = 25;
constexpr int kUsers = 20;
constexpr int kRouteSteps = 10;
constexpr const char* kRareWord = "監査";

int RequestCount()
{
    return BenchSize(100000, 400);
}

std::string Subject(int i)
{
    static const char* const kTopics[] = {"出張申請", "Purchase order", "休暇届", "経費精算", "稟議"};
    const int rareEvery = RequestCount() / 10;
    return std::string(i % rareEvery == 17 ? kRareWord : kTopics[i % 5]) + " " + std::to_string(i);
}

// "S:1 | S:2 | ... | D*S:10": one handler a step, the last one decides.
std::string TenStepRoute()
{
    std::string route;
    for (int step = 1; step <= kRouteSteps; ++step)
        route += (step > 1 ? " | " : "") + std::string(step == kRouteSteps ? "D*" : "") + "S:" + std::to_string(step);
    return route;
}

// Requests are sent as the test support sends them: made along their route
// and handed out by UpdateReceivers.
class WorkFlowData : public FixtureStores<WorkFlowTest> {
public:
    WorkFlowData()
    {
        Prepare([this] { Build(); });
    }

    bool Install()
    {
        As(people[0]);
        return FixtureStores::Install() && workflow.IsOpen();
    }
    // A new request of the last user along the route, after every other.
    uint32_t Send(const std::string& route)
    {
        HWorkFlowWork* work = NewWork(people[kUsers], route);
        work->SetProperty("SerialNo", HValue().SetInt(++m_serial));
        work->SetProperty("Subject", "Ten steps");
        UpdateReceivers(work);
        return work->GetID();
    }
    // Commits, closes and opens the request store again, as the end of one
    // request and the start of the next.
    bool Reopen()
    {
        const std::string path = scratch / "workflow.odbx";
        return workflow.Commit(0) && workflow.Close(nullptr) && workflow.Open(path.c_str(), 3, nullptr, 0, nullptr);
    }
    std::string Path(const char* name) { return scratch / name; }

    sqlite3* table = nullptr;

private:
    void Build()
    {
        MakePeople(kUsers + 1);
        ASSERT_TRUE(main.Commit(0));
        sqlite3_open(":memory:", &table);
        sqlite3_exec(table,
                     "CREATE TABLE requests (id INTEGER PRIMARY KEY, serial INTEGER, uid INTEGER, subject TEXT); "
                     "CREATE TABLE handle (user INTEGER, serial INTEGER, request INTEGER); BEGIN",
                     nullptr, nullptr, nullptr);
        sqlite3_stmt* request = nullptr;
        sqlite3_stmt* handle = nullptr;
        sqlite3_prepare_v2(table, "INSERT INTO requests VALUES (?, ?, ?, ?)", -1, &request, nullptr);
        sqlite3_prepare_v2(table, "INSERT INTO handle VALUES (?, ?, ?)", -1, &handle, nullptr);
        for (int i = 0; i < RequestCount(); ++i) {
            HTarget* applicant = people[(i + 7) % kUsers];
            HTarget* handler = people[i % kUsers];
            HWorkFlowWork* work = NewWork(applicant, "S:" + std::to_string(i % kUsers + 1));
            work->SetProperty("SerialNo", HValue().SetInt(++m_serial));
            const std::string subject = Subject(i);
            work->SetProperty("Subject", subject.c_str());
            UpdateReceivers(work);
            sqlite3_bind_int64(request, 1, work->GetID());
            sqlite3_bind_int(request, 2, m_serial);
            sqlite3_bind_int64(request, 3, applicant->GetID());
            sqlite3_bind_text(request, 4, subject.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_step(request);
            sqlite3_reset(request);
            sqlite3_bind_int64(handle, 1, handler->GetID());
            sqlite3_bind_int(handle, 2, m_serial);
            sqlite3_bind_int64(handle, 3, work->GetID());
            sqlite3_step(handle);
            sqlite3_reset(handle);
        }
        sqlite3_finalize(request);
        sqlite3_finalize(handle);
        sqlite3_exec(table, "COMMIT; CREATE INDEX handle_user ON handle (user, serial)", nullptr, nullptr, nullptr);
        ASSERT_TRUE(Reopen());
    }

    int32_t m_serial = 0;
};

WorkFlowData& Data()
{
    static WorkFlowData data;
    return data;
}

bool Ready(benchmark::State& state)
{
    if (Data().Install())
        return true;
    state.SkipWithError("the request store could not be made");
    return false;
}

// A page of the user's "Handle" box from its head or its tail, each request
// loaded and its subject read as a page shows it. (The box's own page view
// belongs to the box searches; this is the walk any such view makes.)
int64_t HandlePage(uint32_t userID, bool last)
{
    auto* box = dynamic_cast<HContainerList*>(FindBox(FindWorkBoxes(userID), "Handle"));
    if (!box)
        return -1;
    std::vector<int64_t> ids;
    HContainerList::Position position =
        last ? box->GetMembers().GetTailPosition() : box->GetMembers().GetHeadPosition();
    for (; position && ids.size() < static_cast<size_t>(kRows); position = last ? position->pPrev : position->pNext) {
        HPersist* work = HContainerList::MemberList::ItemAt(position)->GetObject(box->GetStore());
        if (!work)
            continue;
        benchmark::DoNotOptimize(work->GetProperty("Subject")->GetString());
        ids.push_back(work->GetID());
    }
    if (last)
        std::reverse(ids.begin(), ids.end());
    return FoldIds(ids);
}

void HandleBox(benchmark::State& state, bool last)
{
    if (!Ready(state))
        return;
    const uint32_t userID = Data().people[0]->GetID();
    sqlite3_stmt* statement = nullptr;
    const std::string sql = std::string("SELECT request, subject FROM handle JOIN requests ON id = request "
                                        "WHERE user = ? ORDER BY handle.serial") +
                            (last ? " DESC" : "") + " LIMIT 25";
    sqlite3_prepare_v2(Data().table, sql.c_str(), -1, &statement, nullptr);
    sqlite3_bind_int64(statement, 1, userID);
    CompareChecked(
        state, kRows, "the box and the query differ", [&] { return HandlePage(userID, last); },
        [&] { return QueryIds(statement, last); });
    sqlite3_finalize(statement);
}

void BM_WorkFlowHandleBoxFirstPage(benchmark::State& state)
{
    HandleBox(state, false);
}

void BM_WorkFlowHandleBoxLastPage(benchmark::State& state)
{
    HandleBox(state, true);
}

int64_t ListPage(HObject* view)
{
    view->SetProperty("Rows", HValue().SetInt(kRows));
    std::vector<int64_t> ids;
    for (HIterator* it = InterfaceOf<HCollection>(view)->GetIterator(); it->HasNext();) {
        HObject* work = it->GetNext();
        benchmark::DoNotOptimize(work->GetProperty("Subject")->GetString());
        ids.push_back(work->GetID());
    }
    benchmark::DoNotOptimize(view->GetProperty("Next"));
    return FoldIds(ids);
}

// A word of ten subjects: every request is read and tested, as the
// administrator, who may read every request.
void BM_WorkFlowTextSearch(benchmark::State& state)
{
    if (!Ready(state))
        return;
    Data().As(Data().people[0], true);
    auto* view = dynamic_cast<HWorkFlowWorkCollection*>(GetCollection()->GetObject("RowSet"));
    view->RemoveAll();
    view->GetSearchItems().Add(HValue().SetString("Subject"));
    view->SetProperty("SearchText", HValue().SetString(kRareWord));
    sqlite3_stmt* statement = nullptr;
    const std::string sql = std::string("SELECT id, subject FROM requests WHERE subject LIKE '%") + kRareWord +
                            "%' ORDER BY id DESC LIMIT 25";
    sqlite3_prepare_v2(Data().table, sql.c_str(), -1, &statement, nullptr);
    CompareChecked(
        state, RequestCount(), "the search and the query differ", [&] { return ListPage(view); },
        [&] { return QueryIds(statement, false); });
    sqlite3_finalize(statement);
    view->RemoveAll();
    Data().As(Data().people[0]);
}

// Ten handlings along the route, each the request of its handler: approve,
// commit, close and open the store again. Beside them the same ten results
// written by ten statements in one transaction of a table on disk.
void BM_WorkFlowActThroughTenSteps(benchmark::State& state)
{
    if (!Ready(state))
        return;
    WorkFlowData& data = Data();
    std::vector<uint32_t> requests;
    for (int64_t i = 0; i < state.max_iterations; ++i)
        requests.push_back(data.Send(TenStepRoute()));
    if (!data.Reopen()) {
        state.SkipWithError("the request store could not be committed");
        return;
    }
    sqlite3* plain = nullptr;
    sqlite3_open(data.Path("steps.sqlite").c_str(), &plain);
    sqlite3_exec(plain,
                 "CREATE TABLE IF NOT EXISTS steps (request INTEGER, step INTEGER, user INTEGER, result INTEGER, "
                 "PRIMARY KEY (request, step))",
                 nullptr, nullptr, nullptr);
    sqlite3_stmt* update = nullptr;
    sqlite3_prepare_v2(plain, "INSERT OR REPLACE INTO steps VALUES (?, ?, ?, 1)", -1, &update, nullptr);
    size_t next = 0;
    int failures = 0;
    ComparePaired(
        state, kRouteSteps,
        [&] {
            const uint32_t id = requests.at(next++);
            for (int step = 0; step < kRouteSteps; ++step) {
                data.As(data.people[step]);
                try {
                    ProcessHandle(id, HandleAction::Approve, HValue().SetString("ok"), 0, DismissFlags{});
                } catch (const HToolsException&) {
                    ++failures;
                }
                failures += data.Reopen() ? 0 : 1;
            }
        },
        [&] {
            sqlite3_exec(plain, "BEGIN", nullptr, nullptr, nullptr);
            for (int step = 0; step < kRouteSteps; ++step) {
                sqlite3_bind_int64(update, 1, requests.at(next - 1));
                sqlite3_bind_int(update, 2, step);
                sqlite3_bind_int64(update, 3, data.people[step]->GetID());
                sqlite3_step(update);
                sqlite3_reset(update);
            }
            sqlite3_exec(plain, "COMMIT", nullptr, nullptr, nullptr);
        });
    sqlite3_finalize(update);
    sqlite3_close(plain);
    data.As(data.people[0]);
    for (size_t i = 0; i < next && failures == 0; ++i)
        failures += GetWork(requests[i])->GetProperty("Status")->GetString() == std::string("WorkApprove") ? 0 : 1;
    if (failures > 0)
        state.SkipWithError("a handling failed or the request was not approved");
}

BENCHMARK(BM_WorkFlowHandleBoxFirstPage)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WorkFlowHandleBoxLastPage)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WorkFlowTextSearch)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WorkFlowActThroughTenSteps)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(BenchSize(10, 2));

}  // namespace
