// A mail folder page of 100, newest first, through the "Mail" command
// object beside the same logic call and the SQLite keyset query over the
// same rows, in a folder of 10,000 and one of 100,000 mails: the page asks
// the command for the folder by its id (Call by name over the 99 rows of
// the method table, the argument and the result value) and walks the
// folder's page view; the logic side takes the folder from the mail logic
// and walks the same view. Iteration time is the command's, "plain_ms"
// the logic's, "sqlite_ms" the query's; all three must find the same rows.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>

#include "../../QVObject/mail/MailFolderData.h"
#include "QV/command/HMailCommand.h"
#include "objects/model/HArgs.h"

namespace {

using namespace mailbench;

int64_t CommandPage(HMailCommand& command, uint32_t folderID, const Mail& first)
{
    HArgs args;
    args.Add(HValue().SetInt(static_cast<int32_t>(folderID)));
    HObject* folder = command.Call("GetFolder", args)->GetObject();
    if (!folder)
        return -1;
    HObject* view = folder->GetObject("RowSet");
    view->SetProperty("Rows", HValue().SetInt(kRows));
    view->SetProperty("Head", HValue().SetTimeStamp(first.ctime));
    view->SetProperty("HID", HValue().SetInt(static_cast<int32_t>(first.id)));
    int64_t sum = 0;
    for (HIterator* it = InterfaceOf<HCollection>(view)->GetIterator(); it->HasNext();) {
        HObject* mail = it->GetNext();
        sum += mail->GetID();
        benchmark::DoNotOptimize(mail->GetProperty("Subject")->GetString());
    }
    return sum;
}

// Arguments: folder (0: 10,000 mails, 1: 100,000), page (0: first, 1: last).
void BM_MailCommandFolderPage(benchmark::State& state)
{
    FolderData& data = Data();
    if (!data.Install()) {
        state.SkipWithError("the mail store could not be made");
        return;
    }
    const BuiltFolder& folder = data.folders[state.range(0)];
    const size_t size = folder.mails.size();
    const Mail& first = folder.mails[state.range(1) != 0 ? (size - 1) % kRows : size - 1];
    sqlite3_stmt* page = PrepareFolderPage(folder, first);
    HMailCommand command;
    const int64_t expected = QueryPage(page);
    if (CommandPage(command, folder.id, first) != expected || ListPage(folder.id, first) != expected) {
        state.SkipWithError("the command, the logic and the table differ");
        sqlite3_finalize(page);
        return;
    }
    // The three in turns, so that each sees the same load and caches.
    using Clock = std::chrono::steady_clock;
    const auto timed = [](auto&& work) {
        const Clock::time_point start = Clock::now();
        benchmark::DoNotOptimize(work());
        return std::chrono::duration<double>(Clock::now() - start).count();
    };
    double logicSeconds = 0, sqliteSeconds = 0, commandSeconds = 0;
    for (auto _ : state) {
        const double seconds = timed([&] { return CommandPage(command, folder.id, first); });
        commandSeconds += seconds;
        logicSeconds += timed([&] { return ListPage(folder.id, first); });
        sqliteSeconds += timed([&] { return QueryPage(page); });
        state.SetIterationTime(seconds);
    }
    const double runs = static_cast<double>(state.iterations());
    state.SetItemsProcessed(state.iterations() * kRows);
    state.counters["plain_ms"] = logicSeconds * 1000 / runs;
    state.counters["sqlite_ms"] = sqliteSeconds * 1000 / runs;
    state.counters["vs_plain"] = commandSeconds / logicSeconds;
    state.counters["vs_sqlite"] = commandSeconds / sqliteSeconds;
    sqlite3_finalize(page);
}

} // namespace

BENCHMARK(BM_MailCommandFolderPage)->ArgsProduct({{0, 1}, {0, 1}})->UseManualTime()->Unit(benchmark::kMicrosecond);
