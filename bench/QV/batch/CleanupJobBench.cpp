// The clean-up job as qv runs it, in its dry run (it walks, counts and logs
// as the real run does but changes nothing, so every turn does the same
// work), on an installation of 10,000 users beside the same job on one of
// 10 users, timed in turns: "vs_plain" is what the number of users costs.
// Then its real run ("-exec") on the 10,000 users' installation with the
// data of 1,000 deleted users left behind, beside Python's sqlite3 module and
// os calls doing the same walk and the same removals (cleanup_job.py), each
// timed as a whole process on the same files made afresh before each run:
// "python_ms" and "vs_python".
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "BenchFolder.h"
#include "BenchSize.h"
#include "CgiProcess.h"
#include "PairedTiming.h"
#include "PythonBaseline.h"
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

// The data a deleted user leaves behind, for each of the gone ids: the
// personal store, personal and user files, thumbnails, the time card, where
// and alert folders.
void LeaveDeletedUsersData(const std::string& home, const std::vector<uint32_t>& gone)
{
    namespace fs = std::filesystem;
    for (const uint32_t id : gone) {
        const std::string name = std::to_string(id);
        for (const char* folder : {"tx5/file/TimeCard/", "tx5/file/Where/", "tx5/data/notify/", "tx5/file/Personal/",
                                   "tx5/thumbnail/User/"}) {
            fs::create_directories(home + "/" + folder + name);
            std::ofstream(home + "/" + folder + name + "/1") << "left by user " << name;
        }
        fs::create_directories(home + "/tx5/file/User");
        std::ofstream(home + "/tx5/file/User/" + name) << "user file";
        std::ofstream(home + "/tx5/data/personal/" + name + ".odbx") << "personal store";
    }
}

// How many of the deleted users' folders a run left.
int LeftFolders(const std::string& home)
{
    int left = 0;
    for (const char* folder : {"tx5/file/TimeCard", "tx5/file/Where", "tx5/data/notify", "tx5/file/Personal"}) {
        std::error_code error;
        for (std::filesystem::directory_iterator it(home + "/" + folder, error), end; !error && it != end;
             it.increment(error))
            ++left;
    }
    return left;
}

void BM_CleanupJobRemovesDeletedUsersVsPython(benchmark::State& state)
{
    const int users = BenchSize(10000, 50);
    const int goneCount = BenchSize(1000, 10);
    static const std::string home = MakeInstallation("cleanup-exec", users);
    if (home.empty()) {
        state.SkipWithError("the installation could not be made");
        return;
    }
    std::vector<uint32_t> gone;
    for (int index = 0; index < goneCount; ++index)
        gone.push_back(static_cast<uint32_t>(1000000 + index));
    const auto timed = [&](const std::function<bool()>& run) {
        LeaveDeletedUsersData(home, gone);
        const auto start = std::chrono::steady_clock::now();
        const bool done = run();
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        return done && LeftFolders(home) == 0 ? seconds : -1.0;
    };
    const auto job = [&] {
        return RunCgiProcess(home + "/qv.cgi", {"-x", "cleanup", "-exec"},
                             {{"PATH", "/usr/bin:/bin"}, {"TZ", "Asia/Tokyo"}}, "", home, 3600)
                   .exitCode == 0;
    };
    const auto python = [&] {
        return RunPythonBaseline("QV/batch/cleanup_job.py", "'" + home + "'").rfind(" " + std::to_string(goneCount) +
                                                                                  "\n") != std::string::npos;
    };
    double ourTotal = 0, pythonTotal = 0;
    for (auto _ : state) {
        const double ours = timed(job);
        const double plain = timed(python);
        if (ours < 0 || plain < 0) {
            state.SkipWithError(ours < 0 ? "the job failed or left a deleted user's data"
                                         : "the Python baseline failed or left a deleted user's data");
            return;
        }
        state.SetIterationTime(ours);
        ourTotal += ours;
        pythonTotal += plain;
    }
    state.counters["python_ms"] = pythonTotal * 1000 / static_cast<double>(state.iterations());
    state.counters["vs_python"] = ourTotal / pythonTotal;
}
BENCHMARK(BM_CleanupJobRemovesDeletedUsersVsPython)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

} // namespace
