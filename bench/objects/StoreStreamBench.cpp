// The store stream on the record path of a commit: one reused stream frames
// records of a typical stored object (a dozen properties of mixed kinds), and
// a stream laid over a stored record reads the object back.
#include <benchmark/benchmark.h>

#include "objects/store/HDatabaseBuffer.h"
#include "objects/model/HTarget.h"
#include "objects/store/StoredRecord.h"

namespace {

void FillObject(HTarget& object)
{
    HDate date{};
    date.Set(2024, 4, 1);
    object.SetProperty("Title", "週次会議の議事録と次回の予定");
    object.SetProperty("Body", "本日の会議では、来期の計画について話し合いました。");
    object.SetProperty("Owner", 4711);
    object.SetProperty("Created", static_cast<time_t>(1700000000));
    object.SetProperty("Due", date);
    object.SetProperty("Priority", 2.5);
    for (const char* name : {"A", "B", "C", "D", "E", "F"})
        object.SetProperty(name, name);
}

void BM_WriteRecord(benchmark::State& state)
{
    HTarget object(nullptr);
    FillObject(object);
    HDatabaseBuffer stream;
    for (auto _ : state) {
        BeginRecord(stream, 42, object.ClassName());
        object.Write(stream);
        benchmark::DoNotOptimize(EndRecord(stream));
    }
}
BENCHMARK(BM_WriteRecord);

void BM_ReadRecord(benchmark::State& state)
{
    HTarget source(nullptr);
    FillObject(source);
    HDatabaseBuffer writer;
    BeginRecord(writer, 42, source.ClassName());
    source.Write(writer);
    int32_t length = static_cast<int32_t>(EndRecord(writer));
    for (auto _ : state) {
        HDatabaseBuffer reader;
        reader.AttachMemory(writer.GetBuffer(), length);
        HRecordEnvelope envelope;
        ReadRecordEnvelope(reader, envelope);
        HTarget object(nullptr);
        object.Read(reader);
        benchmark::DoNotOptimize(object.GetProperty("Title"));
    }
}
BENCHMARK(BM_ReadRecord);

} // namespace
