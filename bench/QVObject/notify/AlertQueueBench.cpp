// The notification queue at 10,000 files. Drain: one user's folder holding
// 10,000 events is processed to the end in calls of 100 files (each call
// lists the folder once, then claims, loads, hands over and removes each
// file), beside a plain scan that lists the folder once, reads and removes
// every file. Write: one event raised for 10,000 recipients and flushed
// (each file written under a temporary name, synced and renamed), beside
// plain fopen/fwrite/fclose of the same bytes into the same folders.
#include <benchmark/benchmark.h>
#include <dirent.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "BenchSize.h"
#include "PairedTiming.h"
#include "QVObject/common/AlertQueue.h"
#include "QVObject/common/HInternalAlertData.h"
#include "QVObject/notify/AlertQueueFiles.h"
#include "QVObject/notify/AlertQueueProcessing.h"
#include "TXTools/UserDirectory.h"

namespace {

constexpr uint32_t kReader = 1;
int g_taken = 0;

int Take(const HInternalAlertData&)
{
    ++g_taken;
    return 1;
}

class QueueRoot {
public:
    QueueRoot()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "qvbench.XXXXXX").string();
        m_path = std::string(mkdtemp(pattern.data())) + "/";
        SetUserDirectory(m_path.c_str());
    }
    ~QueueRoot()
    {
        SetUserDirectory(nullptr);
        std::filesystem::remove_all(m_path);
    }
    std::string Folder(uint32_t user) const { return m_path + "tx5/data/notify/" + std::to_string(user) + "/"; }

private:
    std::string m_path;
};

HInternalAlertData Event(int oid)
{
    HInternalAlertData alert;
    alert.AppName = "Message";
    alert.DBKey.SetString("3");
    alert.OID = std::to_string(oid);
    alert.CTime = 1700000000;
    alert.Creator = "山田 太郎";
    alert.Subject = "会議室の予約について";
    alert.Data = std::string(100, 'x');
    return alert;
}

// The folder's files, written plainly: the queue's own record and header.
void Fill(const QueueRoot& root, int count)
{
    std::filesystem::create_directories(root.Folder(kReader));
    for (int oid = 0; oid < count; ++oid) {
        const HInternalAlertData alert = Event(oid);
        std::string bytes = "# coding: utf-8\n" + MakeAlertRecord("create", alert);
        FILE* file = fopen((root.Folder(kReader) + MakeAlertFileName("c", alert)).c_str(), "wb");
        fwrite(bytes.data(), 1, bytes.size(), file);
        fclose(file);
    }
}

int Drain()
{
    g_taken = 0;
    for (int before = -1; before != g_taken;) {
        before = g_taken;
        ProcessUserAlertQueue(kReader, nullptr, false, 0);
        FlushAlertQueue(true);
    }
    return g_taken;
}

int PlainScan(const std::string& folder)
{
    int taken = 0;
    std::vector<std::string> names;
    DIR* dir = opendir(folder.c_str());
    while (const dirent* entry = dir ? readdir(dir) : nullptr)
        if (entry->d_name[0] != '.')
            names.emplace_back(entry->d_name);
    if (dir)
        closedir(dir);
    char buffer[4096];
    for (const std::string& name : names) {
        const std::string path = folder + name;
        if (FILE* file = fopen(path.c_str(), "rb")) {
            taken += fread(buffer, 1, sizeof buffer, file) > 0;
            fclose(file);
        }
        unlink(path.c_str());
    }
    return taken;
}

void BM_AlertQueueDrainBesidePlainScan(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    QueueRoot root;
    RegisterAlertHandler("Message", 0, &Take);
    using Clock = std::chrono::steady_clock;
    double ours = 0;
    double plain = 0;
    for (auto _ : state) {
        Fill(root, count);
        Clock::time_point start = Clock::now();
        const int drained = Drain();
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        Fill(root, count);
        start = Clock::now();
        const int scanned = PlainScan(root.Folder(kReader));
        plain += std::chrono::duration<double>(Clock::now() - start).count();
        ours += seconds;
        if (drained != count || scanned != count) {
            state.SkipWithError("not every file was taken");
            break;
        }
        state.SetIterationTime(seconds);
    }
    RegisterAlertHandler("Message", 0, nullptr);
    state.SetItemsProcessed(state.iterations() * count);
    state.counters["plain_ms"] = plain * 1000 / static_cast<double>(state.iterations());
    state.counters["vs_plain"] = ours / plain;
}
BENCHMARK(BM_AlertQueueDrainBesidePlainScan)
    ->Arg(BenchSize(10000, 300))
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void BM_AlertQueueWriteBesidePlainFiles(benchmark::State& state)
{
    const uint32_t recipients = static_cast<uint32_t>(state.range(0));
    QueueRoot root;
    std::vector<uint32_t> ids;
    for (uint32_t id = 1; id <= recipients; ++id)
        ids.push_back(id);
    const HInternalAlertData alert = Event(7);
    const std::string name = MakeAlertFileName("c", alert);
    const std::string bytes = "# coding: utf-8\r\n" + MakeAlertRecord("create", alert);
    ComparePaired(
        state, recipients,
        [&] {
            HAlertLogic::QueueAlertEvent(0, 0, alert, ids);
            FlushAlertQueue(true);
        },
        [&] {
            for (uint32_t id : ids) {
                FILE* file = fopen((root.Folder(id) + name).c_str(), "wb");
                fwrite(bytes.data(), 1, bytes.size(), file);
                fclose(file);
            }
        });
}
BENCHMARK(BM_AlertQueueWriteBesidePlainFiles)
    ->Arg(BenchSize(10000, 300))
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace
