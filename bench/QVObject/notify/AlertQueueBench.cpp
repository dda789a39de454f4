// The notification queue at 10,000 files. Drain: one user's folder of
// 1,000, 10,000 or 100,000 events processed to the end in calls of 100
// files (each call lists the folder once, then claims, loads, hands over
// and removes each file), beside a plain scan that lists the folder once,
// reads and removes every file; the sizes show how the relisting of the
// rest of the folder in every call grows. Every recipient: 10,000 events,
// one in each of 10,000 recipients' folders, each folder drained as that
// recipient's request does it, beside the plain scan of every folder.
// Write: one event raised for 10,000 recipients and flushed (each file
// written under a temporary name, synced and renamed), beside plain
// fopen/fwrite/fclose of the same bytes into the same folders.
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
#include "TXTools/files/UserDirectory.h"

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

// The queue files of the events first to first + count - 1, written
// plainly into the user's folder: the queue's own record and header.
void Fill(const QueueRoot& root, uint32_t user, int first, int count)
{
    std::filesystem::create_directories(root.Folder(user));
    for (int oid = first; oid < first + count; ++oid) {
        const HInternalAlertData alert = Event(oid);
        std::string bytes = "# coding: utf-8\n" + MakeAlertRecord("create", alert);
        FILE* file = fopen((root.Folder(user) + MakeAlertFileName("c", alert)).c_str(), "wb");
        fwrite(bytes.data(), 1, bytes.size(), file);
        fclose(file);
    }
}

// The user's folder drained as the user's requests do it: one call and its
// flush each, until a call finds fewer files than it may handle.
int DrainUser(uint32_t user)
{
    g_taken = 0;
    int before = 0;
    do {
        before = g_taken;
        ProcessUserAlertQueue(user, nullptr, false, 0);
        FlushAlertQueue(true);
    } while (g_taken - before == kMaxAlertFilesPerCall);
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

// Times the drain of what fill queues beside the plain scan of the same
// files (filled again, untimed, before each side); both must take count.
template <class Fill, class Ours, class Plain>
void CompareDrains(benchmark::State& state, int count, Fill fill, Ours ours, Plain plain)
{
    using Clock = std::chrono::steady_clock;
    RegisterAlertHandler("Message", 0, &Take);
    double ourSeconds = 0;
    double plainSeconds = 0;
    for (auto _ : state) {
        fill();
        Clock::time_point start = Clock::now();
        const int drained = ours();
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        fill();
        start = Clock::now();
        const int scanned = plain();
        plainSeconds += std::chrono::duration<double>(Clock::now() - start).count();
        ourSeconds += seconds;
        if (drained != count || scanned != count) {
            state.SkipWithError("not every file was taken");
            break;
        }
        state.SetIterationTime(seconds);
    }
    RegisterAlertHandler("Message", 0, nullptr);
    state.SetItemsProcessed(state.iterations() * count);
    state.counters["plain_ms"] = plainSeconds * 1000 / static_cast<double>(state.iterations());
    state.counters["vs_plain"] = ourSeconds / plainSeconds;
}

void BM_AlertQueueDrainBesidePlainScan(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    QueueRoot root;
    CompareDrains(
        state, count, [&] { Fill(root, kReader, 0, count); }, [] { return DrainUser(kReader); },
        [&] { return PlainScan(root.Folder(kReader)); });
}
void DrainSizes(benchmark::internal::Benchmark* bench)
{
    if (IsSmokeRun()) {
        bench->Arg(300);
        return;
    }
    bench->Arg(1000)->Arg(10000)->Arg(100000);
}
BENCHMARK(BM_AlertQueueDrainBesidePlainScan)
    ->Apply(DrainSizes)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void BM_AlertQueueDrainEveryRecipient(benchmark::State& state)
{
    const uint32_t recipients = static_cast<uint32_t>(state.range(0));
    const int perRecipient = static_cast<int>(state.range(1));
    QueueRoot root;
    CompareDrains(
        state, static_cast<int>(recipients) * perRecipient,
        [&] {
            for (uint32_t user = 1; user <= recipients; ++user)
                Fill(root, user, static_cast<int>(user) * perRecipient, perRecipient);
        },
        [&] {
            int taken = 0;
            for (uint32_t user = 1; user <= recipients; ++user)
                taken += DrainUser(user);
            return taken;
        },
        [&] {
            int taken = 0;
            for (uint32_t user = 1; user <= recipients; ++user)
                taken += PlainScan(root.Folder(user));
            return taken;
        });
}
BENCHMARK(BM_AlertQueueDrainEveryRecipient)
    ->Args({BenchSize(10000, 300), 1})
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
