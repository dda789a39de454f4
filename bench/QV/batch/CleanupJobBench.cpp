// The clean-up job as qv runs it, in its dry run (it walks, counts and logs
// as the real run does but changes nothing, so every turn does the same
// work), on an installation of 10,000 users beside the same job on one of
// 10 users, timed in turns: "vs_plain" is what the number of users costs.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "BenchFolder.h"
#include "BenchSize.h"
#include "CgiProcess.h"
#include "PairedTiming.h"
#include "objects/model/HCollection.h"
#include "objects/model/HPersist.h"
#include "objects/store/HSQLiteDatabase.h"

namespace {

// A new installation whose main store lists the given number of users.
std::string MakeInstallation(const std::string& name, int users)
{
    const std::string home = Folder().File(name);
    const std::string command =
        std::string(QV_SOURCE_ROOT) + "/scripts/new-installation.sh '" + home + "' '" + QV_EXECUTABLE + "' >/dev/null";
    if (std::system(command.c_str()) != 0)
        return "";
    HSQLiteDatabase store;
    const std::string path = home + "/tx5/data/quaden.odbx";
    std::remove(path.c_str());
    if (!store.Create(path.c_str(), 3, nullptr))
        return "";
    HPersist* list = store.CreateObject("Users");
    store.SetObject("Users", list);
    store.SetObject("Groups", store.CreateObject("Groups"));
    for (int index = 0; index < users; ++index) {
        HPersist* user = store.CreateObject("User");
        user->SetProperty("Account", ("user" + std::to_string(index)).c_str());
        InterfaceOf<HCollection>(list)->Add(user);
    }
    HPersist* config = store.CreateObject("Object");
    store.SetObject("Config", config);
    config->SetProperty("Ver", 10851);
    config->SetProperty("SchemeVer", 12);
    return store.Commit(1) && store.Close(nullptr) ? home : "";
}

int CleanupDryRun(const std::string& home)
{
    return RunCgiProcess(home + "/qv.cgi", {"-x", "cleanup"}, {{"PATH", "/usr/bin:/bin"}, {"TZ", "Asia/Tokyo"}}, "",
                         home, 3600)
        .exitCode;
}

void BM_CleanupJobWalksEveryUser(benchmark::State& state)
{
    const int users = BenchSize(10000, 50);
    static const std::string many = MakeInstallation("cleanup-many", users);
    static const std::string few = MakeInstallation("cleanup-few", 10);
    if (many.empty() || few.empty() || CleanupDryRun(many) != 0 || CleanupDryRun(few) != 0) {
        state.SkipWithError("the installations could not be made or the job failed");
        return;
    }
    ComparePaired(
        state, users, [&] { benchmark::DoNotOptimize(CleanupDryRun(many)); },
        [&] { benchmark::DoNotOptimize(CleanupDryRun(few)); });
}
BENCHMARK(BM_CleanupJobWalksEveryUser)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

} // namespace
