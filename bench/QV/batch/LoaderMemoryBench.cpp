// What one loader walk adds to the peak resident size of a fresh process
// (forked, its peak reset before the walk) at 10,000, 100,000 and 1,000,000
// records, for both store formats, with the load and map checks and with
// the rebuild copy as well: flat figures show the walk frees what it has
// examined (a block-format rebuild copy keeps its own new id tree, 16 bytes
// a record, until its commit writes it). "growth_KiB" is the walk's
// addition, "start_KiB" the process before it; the time is the walk's.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "BenchFolder.h"
#include "BenchSize.h"
#include "ChildPeakMemory.h"
#include "FlatObjectStore.h"
#include "QV/batch/HOdbDatabaseLoader.h"
#include "QV/batch/HSQLiteDatabaseLoader.h"
#include "QV/program/ProgramEntry.h"

namespace {

template <class Store, class Loader>
void MeasureLoaderPeak(benchmark::State& state, const char* suffix)
{
    RegisterStoredClasses();
    const int count = BenchSize(static_cast<int>(state.range(0)), static_cast<int>(state.range(0) / 1000));
    const int flags = static_cast<int>(state.range(1));
    const std::string path = Folder().File("peak" + std::to_string(count) + suffix);
    if (!std::filesystem::exists(path) && !MakeFlatObjectStore<Store>(path, count)) {
        state.SkipWithError("the store could not be made");
        return;
    }
    ChildPeakResult peak;
    for (auto _ : state) {
        std::filesystem::remove(path + ".dup");
        const auto start = std::chrono::steady_clock::now();
        peak = MeasureChildPeak([&] {
            Loader loader;
            return loader.Load(path.c_str(), flags) == 1;
        });
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        if (!peak.succeeded) {
            state.SkipWithError("the walk failed");
            return;
        }
    }
    std::filesystem::remove(path + ".dup");
    state.counters["records"] = count;
    state.counters["growth_KiB"] = static_cast<double>(peak.GrowthKiB());
    state.counters["start_KiB"] = static_cast<double>(peak.startKiB);
}

void LoaderSizes(benchmark::internal::Benchmark* benchmark)
{
    constexpr int kChecks = HDatabaseLoader::kLoadObjects | HDatabaseLoader::kCheckMaps;
    for (const int flags : {kChecks, kChecks | HDatabaseLoader::kWriteCopy})
        for (const int count : {10000, 100000, 1000000})
            benchmark->Args({count, flags});
    benchmark->ArgNames({"records", "flags"});
}

void BM_OdbLoaderPeakMemory(benchmark::State& state)
{
    MeasureLoaderPeak<HOdbDatabase, HOdbDatabaseLoader>(state, ".odb");
}
BENCHMARK(BM_OdbLoaderPeakMemory)->Apply(LoaderSizes)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

void BM_SQLiteLoaderPeakMemory(benchmark::State& state)
{
    MeasureLoaderPeak<HSQLiteDatabase, HSQLiteDatabaseLoader>(state, ".odbx");
}
BENCHMARK(BM_SQLiteLoaderPeakMemory)->Apply(LoaderSizes)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

} // namespace
