// The operation log's cost to a request: the logger's first use (settings,
// the store limit's look through a folder of three months of day files) and
// appending one record (encode, open, lock, write, close).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "TXTools/logs/HLogger.h"
#include "TXTools/files/UserDirectory.h"

namespace {

constexpr int kDayFiles = 92;

// One user folder for all runs, made on first use and removed at exit.
std::string g_userFolder;

void SetUpUserFolder()
{
    if (!g_userFolder.empty())
        return;
    g_userFolder = "/tmp/qv_oplog_bench_" + std::to_string(getpid());
    const std::string days = g_userFolder + "/tx5/log/system";
    std::filesystem::create_directories(days);
    std::filesystem::create_directories(g_userFolder + "/tx5/data/log");
    std::ofstream(g_userFolder + "/tx5/data/log/logger.ini")
        << "[Global]\r\nStoreLimit=3m\r\n[System]\r\nUserAdd=1\r\n";
    for (int day = 0; day < kDayFiles; ++day) {
        char name[32];
        std::snprintf(name, sizeof name, "/2099%02d%02d.log", 1 + day / 28, 1 + day % 28);
        std::ofstream(days + name) << "NOTIFY,System,UserAdd,2099-01-01 00:00:00,1,user,qv.cgi?,127.0.0.1,\r\n";
    }
    std::atexit([] { std::filesystem::remove_all(g_userFolder); });
    SetUserDirectory(g_userFolder.c_str());
}

void BM_OperationLogFirstUse(benchmark::State& state)
{
    SetUpUserFolder();
    for (auto _ : state) {
        HLogger logger;
        benchmark::DoNotOptimize(logger.Initialize());
    }
}
BENCHMARK(BM_OperationLogFirstUse);

void BM_OperationLogWrite(benchmark::State& state)
{
    SetUpUserFolder();
    HLogger logger;
    logger.Initialize();
    HBasicString<> today;
    logger.GetTodayFilePath(today);
    const std::string detail = "\xE5\xB1\xB1\xE7\x94\xB0 \xE5\xA4\xAA\xE9\x83\x8E (yamada), group \"Sales\"";
    for (auto _ : state)
        benchmark::DoNotOptimize(logger.Write(HLogger::kNotify, "System", "UserAdd", detail.c_str()));
    std::remove(today.GetText());
}
BENCHMARK(BM_OperationLogWrite);

}  // namespace
