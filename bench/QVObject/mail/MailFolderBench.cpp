// The mail folder listing beside SQLite: a folder of 10,000 and one of
// 100,000 mails in a personal store, and the same rows in a table (id,
// folder, ctime, size, read, subject) with an index on (folder, ctime, id).
// The first and the last page of 100, newest first, through the folder's
// page view against a keyset query; and a recount of the folder's mails,
// sizes and unread mails by walking its index against COUNT and SUM. Both
// sides must find the same rows, or the figures compare nothing.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include "MailFolderData.h"
#include "PairedTiming.h"

namespace {

using namespace mailbench;

// Arguments: folder (0: 10,000 mails, 1: 100,000), page (0: first, 1: last).
void BM_MailFolderPage(benchmark::State& state)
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
    CompareChecked(
        state, kRows, "the folder and the table differ", [&] { return ListPage(folder.id, first); },
        [&] { return QueryPage(page); });
    sqlite3_finalize(page);
}

// Every mail of the folder's index: how many, their bytes, the unread.
Totals Recount(uint32_t folderID)
{
    HTimeStampMap* elements = GetMailFolderElements(GetMailFolder(folderID));
    Totals totals{};
    elements->SetProperty("CanIterate", GetTrueValue());
    for (HIterator* it = elements->Iterate(); it->HasNext();) {
        HObject* mail = it->GetNext();
        ++totals[0];
        totals[1] += mail->GetProperty("Size")->GetDWord();
        totals[2] += IsUnreadReceivedMail(mail) ? 1 : 0;
    }
    elements->SetProperty("CanIterate", GetFalseValue());
    return totals;
}

Totals QueryTotals(sqlite3_stmt* totals)
{
    Totals answer{};
    if (sqlite3_step(totals) == SQLITE_ROW) {
        for (int i = 0; i < 3; ++i)
            answer[static_cast<size_t>(i)] = sqlite3_column_int64(totals, i);
    }
    sqlite3_reset(totals);
    return answer;
}

void BM_MailFolderRecount(benchmark::State& state)
{
    FolderData& data = Data();
    if (!data.Install()) {
        state.SkipWithError("the mail store could not be made");
        return;
    }
    const BuiltFolder& folder = data.folders[state.range(0)];
    sqlite3_stmt* totals =
        Prepare("SELECT COUNT(*), SUM(size), SUM(read = 0) FROM mails WHERE folder = ?1");
    sqlite3_bind_int64(totals, 1, folder.id);
    CompareChecked(
        state, static_cast<int64_t>(folder.mails.size()), "the folder and the table differ",
        [&] { return Recount(folder.id); }, [&] { return QueryTotals(totals); });
    sqlite3_finalize(totals);
}

BENCHMARK(BM_MailFolderPage)->ArgsProduct({{0, 1}, {0, 1}})->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MailFolderRecount)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
