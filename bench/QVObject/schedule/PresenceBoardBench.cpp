// The presence board of 500 users read from the status files: each user's
// presence state and time-card state, as a board page lists them without
// opening any user's store. Also one user's stamp with its flush.
#include <benchmark/benchmark.h>

#include "BenchFolder.h"
#include "QVObject/schedule/HTimeCardStatusFileManager.h"
#include "QVObject/schedule/HWhereStatusFileManager.h"

namespace {

constexpr uint32_t kUsers = 500;

HDate BoardDate()
{
    HDate date{};
    date.Set(2023, 3, 9);
    return date;
}

HTime At(int hour, int minute)
{
    HTime time{};
    time.Set(hour, minute, 0, 0);
    return time;
}

// The folder with every user's arrival, and some users out or gone.
const std::string& BoardFolder()
{
    // Runs once, at the first call; both benchmarks then share the filled folder.
    static const std::string folder = [] {
        const std::string path = Folder().File("board");
        HTimeCardStatusFileManager card;
        HWhereStatusFileManager where;
        card.SetFileFolder(path.c_str());
        where.SetFileFolder(path.c_str());
        for (uint32_t user = 1; user <= kUsers; ++user) {
            // Five is tested before three, so user 15 is "POut". Of the 500 users 100 get "POut",
            // 133 "Out" and 267 "PIn".
            const char* kind = user % 5 == 0 ? "POut" : user % 3 == 0 ? "Out" : "PIn";
            card.StampTimeCardFile(user, "PIn", BoardDate(), At(8, user % 60), 4);
            if (user % 3 == 0 || user % 5 == 0)
                card.StampTimeCardFile(user, kind, BoardDate(), At(14, user % 60), 4);
            where.SetWhereStatusFile(user, HDateTime{BoardDate(), At(14, user % 60)}, kind);
        }
        // These managers are local to the lambda and the benchmarks make their own, so the stamps
        // must be in the files before the path is handed out.
        card.Flush();
        where.Flush();
        return path;
    }();
    return folder;
}

void BM_PresenceBoard500Users(benchmark::State& state)
{
    // Made outside the loop: the passes share these two managers, so whatever they keep from one
    // pass serves the next.
    HTimeCardStatusFileManager card;
    HWhereStatusFileManager where;
    card.SetFileFolder(BoardFolder().c_str());
    where.SetFileFolder(BoardFolder().c_str());
    for (auto _ : state) {
        int present = 0;
        for (uint32_t user = 1; user <= kUsers; ++user) {
            HDateTime time;
            // Adding up a test on both results gives DoNotOptimize a value that depends on the two
            // calls.
            present += where.GetWhereStatus(user, time)[0] == 'C';
            // 15:00 is later than the last stamp of the folder, 14:59, so the afternoon stamps lie
            // before the time asked about.
            present += card.GetTimeCardStatus(user, BoardDate(), At(15, 0), 4, time)[0] == 'C';
        }
        benchmark::DoNotOptimize(present);
    }
    state.SetItemsProcessed(state.iterations() * kUsers);
}
BENCHMARK(BM_PresenceBoard500Users)->Unit(benchmark::kMillisecond);

// Writes 16:00 to 16:59 stamps for user 1 into the folder the board benchmark reads, so it is
// registered after that one.
void BM_StampWithFlush(benchmark::State& state)
{
    HTimeCardStatusFileManager card;
    HWhereStatusFileManager where;
    card.SetFileFolder(BoardFolder().c_str());
    where.SetFileFolder(BoardFolder().c_str());
    int minute = 0;
    for (auto _ : state) {
        // Moves on a minute and wraps after 59, so successive stamps differ in time.
        minute = (minute + 1) % 60;
        card.StampTimeCardFile(1, "Out", BoardDate(), At(16, minute), 4);
        where.SetWhereStatusFile(1, HDateTime{BoardDate(), At(16, minute)}, "Out");
        card.Flush();
        where.Flush();
    }
}
BENCHMARK(BM_StampWithFlush)->Unit(benchmark::kMicrosecond);

}  // namespace
