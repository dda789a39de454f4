// Benchmarks of the string buffer: construction from text, copies that share
// the buffer, growth by appending, formatting, and searching.
#include <benchmark/benchmark.h>

#include <string>

#include "TXTools/strings/HBasicString.h"

namespace {

void BM_ConstructFromText(benchmark::State& state)
{
    const std::string text(static_cast<size_t>(state.range(0)), 'x');
    for (auto _ : state) {
        HBasicString<> s(text.c_str());
        benchmark::DoNotOptimize(s.GetText());
    }
}
BENCHMARK(BM_ConstructFromText)->Arg(8)->Arg(100)->Arg(2000);

void BM_CopySharesBuffer(benchmark::State& state)
{
    const HBasicString<> source(std::string(1000, 'x').c_str());
    for (auto _ : state) {
        HBasicString<> copy(source);
        benchmark::DoNotOptimize(copy.GetText());
    }
}
BENCHMARK(BM_CopySharesBuffer);

// The source is reused by every pass, so the append must leave its 100 characters alone. Each pass
// therefore pays for giving the copy a buffer of its own, unlike the copy that is only read.
void BM_CopyThenWrite(benchmark::State& state)
{
    const HBasicString<> source(std::string(100, 'x').c_str());
    for (auto _ : state) {
        HBasicString<> copy(source);
        copy.AppendChar('!');
        benchmark::DoNotOptimize(copy.GetText());
    }
}
BENCHMARK(BM_CopyThenWrite);

void BM_AppendGrow(benchmark::State& state)
{
    const auto count = state.range(0);
    for (auto _ : state) {
        // Starting from an empty string in each pass makes the growth part of every measurement.
        // At 100000 appends of 5 characters the text ends at 500,000.
        HBasicString<> s;
        for (int64_t i = 0; i < count; ++i)
            s.Append("word ", 5);
        benchmark::DoNotOptimize(s.GetText());
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_AppendGrow)->Arg(10)->Arg(1000)->Arg(100000);

void BM_Format(benchmark::State& state)
{
    // The string outlives the loop, so every pass after the first formats over an earlier result,
    // "[2024/02/26 13:05:09] 12345 Log: message text".
    HBasicString<> s;
    for (auto _ : state) {
        s.Format("[%04d/%02d/%02d %02d:%02d:%02d] %d %s", 2024, 2, 26, 13, 5, 9, 12345, "Log: message text");
        benchmark::DoNotOptimize(s.GetText());
    }
}
BENCHMARK(BM_Format);

void BM_FindNoCase(benchmark::State& state)
{
    std::string text;
    for (int i = 0; i < 200; ++i)
        text += "Lorem ipsum dolor sit amet, ";
    // The only match sits at offset 5600, after 200 phrases of 28 characters, and differs from the
    // search text in case. The search must fold case and cross the whole text to find it.
    text += "NEEDLE";
    const HBasicString<> s(text.c_str());
    for (auto _ : state)
        benchmark::DoNotOptimize(s.FindNoCase("needle", 0));
}
BENCHMARK(BM_FindNoCase);

void BM_ReplaceAll(benchmark::State& state)
{
    std::string text;
    for (int i = 0; i < 200; ++i)
        text += "a&b<c>";
    for (auto _ : state) {
        // Replace changes the string, so each pass needs a new one, and its construction is timed
        // too.
        HBasicString<> s(text.c_str());
        // The ampersand goes first because "&lt;" brings in another one. In this order "a&b<c>"
        // becomes "a&amp;b&lt;c>"; reversed, the second call would turn "&lt;" into "&amp;lt;".
        s.Replace("&", "&amp;");
        s.Replace("<", "&lt;");
        benchmark::DoNotOptimize(s.GetText());
    }
}
BENCHMARK(BM_ReplaceAll);

}  // namespace
