// Benchmarks beside a Python baseline: a script of bench/ run as a child
// prints the seconds of its best run on its first line; the benchmark
// reports it as "python_ms" and its own time over it as "vs_python".
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

constexpr const char* kBenchPython = "/usr/bin/python3";

// The first line the script (a file of bench/) prints for the arguments.
inline std::string RunPythonBaseline(const char* script, const std::string& arguments)
{
    const std::string command =
        std::string(kBenchPython) + " " + QV_BENCH_SOURCE_DIR + "/" + script + " " + arguments;
    FILE* pipe = popen(command.c_str(), "r");
    char line[256] = "";
    if (pipe == nullptr || std::fgets(line, sizeof line, pipe) == nullptr)
        line[0] = '\0';
    if (pipe != nullptr)
        pclose(pipe);
    return line;
}

inline void ReportPythonBaseline(benchmark::State& state, double ourSecondsPerRun, const std::string& reply)
{
    const double python = std::atof(reply.c_str());
    if (python <= 0) {
        state.SkipWithError("the Python baseline did not run");
        return;
    }
    state.counters["python_ms"] = python * 1000;
    state.counters["vs_python"] = ourSecondsPerRun / python;
}

// Our best run and the script's, in turns, pairs times, so that both sides
// of a pair see the same machine load; reports the medians: "python_ms", "ours_ms"
// and "vs_python" (the median of the pairs' ratios). bestOurs answers the
// seconds of our best run.
template <class BestOurs>
void ReportPairedPythonBaseline(benchmark::State& state, BestOurs bestOurs, const char* script,
                                const std::string& arguments, int pairs = 5)
{
    std::vector<double> ours;
    std::vector<double> python;
    std::vector<double> ratios;
    for (int pair = 0; pair < pairs; ++pair) {
        ours.push_back(bestOurs());
        python.push_back(std::atof(RunPythonBaseline(script, arguments).c_str()));
        if (python.back() <= 0) {
            state.SkipWithError("the Python baseline did not run");
            return;
        }
        ratios.push_back(ours.back() / python.back());
    }
    auto median = [](std::vector<double> values) {
        std::sort(values.begin(), values.end());
        const size_t middle = values.size() / 2;
        return values.size() % 2 != 0 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
    };
    state.counters["python_ms"] = median(python) * 1000;
    state.counters["ours_ms"] = median(ours) * 1000;
    state.counters["vs_python"] = median(ratios);
}
