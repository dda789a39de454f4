// Benchmarks beside a Python baseline: a script of bench/ run as a child
// prints the seconds of its best run on its first line; the benchmark
// reports it as "python_ms" and its own time over it as "vs_python".
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>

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
