// Benchmarks of the string-keyed hash map: insertion, lookups that hit and
// miss, and iteration, with exact and ASCII case-insensitive keys. Arguments:
// entry count, then 1 for case-sensitive keys or 0 for folded ones. The map
// keeps its default 37 buckets, as most owners do.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "TXTools/collections/HHashMapStringToString.h"

namespace {

// Keys are the prefix plus multiples of 7919, so no two are equal: index 2 with "Property." gives
// "Property.15838".
std::vector<std::string> MakeKeys(int64_t count, const char* prefix)
{
    std::vector<std::string> keys;
    for (int64_t i = 0; i < count; ++i)
        keys.push_back(prefix + std::to_string(i * 7919));
    return keys;
}

void Fill(HHashMapStringToString& map, const std::vector<std::string>& keys, bool caseSensitive)
{
    // The mode is set before the first insertion, so every key enters the map under the same case
    // rule.
    map.SetCaseSensitive(caseSensitive);
    for (const std::string& key : keys)
        map.SetAt(key.c_str(), "value");
}

void BM_HashMapInsert(benchmark::State& state)
{
    std::vector<std::string> keys = MakeKeys(state.range(0), "Property.");
    for (auto _ : state) {
        // The map is built and destroyed inside the timed loop, so each pass starts empty and its
        // time includes freeing the entries.
        HHashMapStringToString map;
        Fill(map, keys, state.range(1));
        benchmark::DoNotOptimize(map.GetCount());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void Lookup(benchmark::State& state, const char* probePrefix)
{
    std::vector<std::string> keys = MakeKeys(state.range(0), "Property.");
    // Probes are separate strings, so a hit has to match by text, not by address. "Missing.." is
    // as long as "Property." and takes the same numbers, so a missing probe has the length of a
    // stored key.
    std::vector<std::string> probes = MakeKeys(state.range(0), probePrefix);
    HHashMapStringToString map;
    Fill(map, keys, state.range(1));
    for (auto _ : state)
        for (const std::string& probe : probes)
            benchmark::DoNotOptimize(map.FindNode(probe.c_str()));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_HashMapLookupHit(benchmark::State& state)
{
    Lookup(state, "Property.");
}

void BM_HashMapLookupMiss(benchmark::State& state)
{
    Lookup(state, "Missing..");
}

void BM_HashMapIterate(benchmark::State& state)
{
    HHashMapStringToString map;
    Fill(map, MakeKeys(state.range(0), "Property."), state.range(1));
    for (auto _ : state) {
        // The loop has no step of its own: GetNextValue moves pos on, and a null pos ends the
        // walk.
        for (auto* pos = map.GetStartPosition(); pos;)
            benchmark::DoNotOptimize(&map.GetNextValue(pos));
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void Sizes(benchmark::internal::Benchmark* bench)
{
    // Count goes first because the benchmarks read it as range(0) and the case flag as range(1).
    // With 37 buckets, 4096 entries average about 110 per bucket, while 16 leave most buckets
    // empty.
    for (int64_t caseSensitive : {1, 0})
        for (int64_t count : {16, 256, 4096})
            bench->Args({count, caseSensitive});
}

} // namespace

BENCHMARK(BM_HashMapInsert)->Apply(Sizes);
BENCHMARK(BM_HashMapLookupHit)->Apply(Sizes);
BENCHMARK(BM_HashMapLookupMiss)->Apply(Sizes);
BENCHMARK(BM_HashMapIterate)->Apply(Sizes);
