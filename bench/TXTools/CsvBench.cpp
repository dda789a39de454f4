// CSV reading and writing at the size of an operation-log day file: a few
// thousand records of log-like fields, read forwards (skipping records),
// backwards (paging newest first) and through the Shift_JIS converter.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "TXTools/formats/HCSVReader.h"
#include "TXTools/formats/HCSVWriter.h"

namespace {

constexpr int kRecords = 5000;

void FillRecord(HStringList& fields, int n)
{
    fields.RemoveAll();
    fields.AddTail("2024/02/29 12:34:56");
    fields.AddTail(std::to_string(n).c_str());
    fields.AddTail("user");
    fields.AddTail("Schedule");
    fields.AddTail("Update");
    fields.AddTail("/cgi-bin/qv.cgi?page=schedule");
    fields.AddTail("192.0.2.1");
    fields.AddTail("a detail text with, a comma and \"quotes\" and \xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E");
}

// One file for all runs, written on first use and removed at exit.
char g_samplePath[64];

const char* SampleFile()
{
    if (!g_samplePath[0]) {
        std::snprintf(g_samplePath, sizeof g_samplePath, "/tmp/qv_csv_bench_%d.csv", int(getpid()));
        HCSVWriter writer(g_samplePath, 0x9002);
        HStringList fields;
        for (int n = 0; n < kRecords; ++n) {
            FillRecord(fields, n);
            writer.WriteRecord(fields);
        }
        std::atexit([] { std::remove(g_samplePath); });
    }
    return g_samplePath;
}

// Reads the whole sample file, forwards or from its end backwards, each
// record into fields (or skipped without them).
void ReadSample(benchmark::State& state, bool backwards, HStringList* fields, const char* encoding)
{
    for (auto _ : state) {
        HCSVReader reader(SampleFile(), 0x8001);
        if (encoding)
            reader.SetEncoding(encoding);
        int records = 0;
        if (backwards) {
            reader.Seek(0, 2);
            while (reader.ReadCSVRecordFromIterator(fields))
                ++records;
        } else {
            while (reader.ReadCSVRecord(fields))
                ++records;
        }
        benchmark::DoNotOptimize(records);
    }
    state.SetItemsProcessed(state.iterations() * kRecords);
}

void BM_CsvReadForward(benchmark::State& state)
{
    HStringList fields;
    ReadSample(state, false, &fields, nullptr);
}
BENCHMARK(BM_CsvReadForward);

void BM_CsvSkipForward(benchmark::State& state)
{
    ReadSample(state, false, nullptr, nullptr);
}
BENCHMARK(BM_CsvSkipForward);

void BM_CsvReadBackward(benchmark::State& state)
{
    HStringList fields;
    ReadSample(state, true, &fields, nullptr);
}
BENCHMARK(BM_CsvReadBackward);

void BM_CsvReadShiftJisWithReferences(benchmark::State& state)
{
    HStringList fields;
    ReadSample(state, false, &fields, "Shift_JIS;NCR");
}
BENCHMARK(BM_CsvReadShiftJisWithReferences);

void BM_CsvWriteRecords(benchmark::State& state)
{
    const std::string path = "/tmp/qv_csv_bench_out_" + std::to_string(getpid()) + ".csv";
    HStringList fields;
    FillRecord(fields, 1);
    for (auto _ : state) {
        HCSVWriter writer(path.c_str(), 0x9002);
        for (int n = 0; n < kRecords; ++n)
            writer.WriteRecord(fields);
    }
    std::remove(path.c_str());
    state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_CsvWriteRecords);

}  // namespace
