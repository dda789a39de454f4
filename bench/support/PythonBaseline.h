// Benchmarks beside a Python baseline: a script of bench/ run as a child
// prints the seconds of its best run on its first line; the benchmark
// reports it as "python_ms" and its own time over it as "vs_python", or
// takes turns with single runs of the script and reports the medians. A
// benchmark whose Python lacks a package runs without the baseline, or is
// skipped when it cannot run without it.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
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

// Whether the Python that runs the baselines has the module installed.
inline bool PythonHasModule(const char* module)
{
    const std::string command = std::string(kBenchPython) + " -c 'import " + module + "' 2>/dev/null";
    return std::system(command.c_str()) == 0;
}

// An error message that starts so is a skip, not a failure: what the
// benchmark needs of Python is not installed (bench/smoke.py reads it so).
constexpr const char* kSkippedForPython = "skipped, Python lacks ";

// False, the benchmark skipped, when Python lacks the module it needs.
inline bool RequirePythonModule(benchmark::State& state, const char* module)
{
    if (PythonHasModule(module))
        return true;
    state.SkipWithError((std::string(kSkippedForPython) + module).c_str());
    return false;
}

// True when Python has the module that the baseline needs; otherwise the
// benchmark reports its own time alone, labelled so.
inline bool HasPythonBaseline(benchmark::State& state, const char* module)
{
    if (PythonHasModule(module))
        return true;
    state.SetLabel(std::string("no Python baseline: ") + module + " is not installed");
    return false;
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

// The seconds one call of work takes.
template <class Work>
double SecondsOf(Work work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Our run and one run of the baseline script in turns, once per iteration,
// so that both see the same machine load (register with UseManualTime).
// ourRun answers the seconds of our run (the best of several where the
// script reports its best too): that is the iteration time; "python_ms" is
// the median of the script's runs, "ours_ms" of ours and "vs_python" of the
// pairs' ratios.
template <class OurRun>
void ComparePythonPaired(benchmark::State& state, OurRun ourRun, const char* script, const std::string& arguments)
{
    std::vector<double> ourSeconds;
    std::vector<double> pythonSeconds;
    std::vector<double> ratios;
    for (auto _ : state) {
        const double seconds = ourRun();
        state.SetIterationTime(seconds);
        const double python = std::atof(RunPythonBaseline(script, arguments).c_str());
        if (python <= 0) {
            state.SkipWithError("the Python baseline did not run");
            return;
        }
        ourSeconds.push_back(seconds);
        pythonSeconds.push_back(python);
        ratios.push_back(seconds / python);
    }
    const auto median = [](std::vector<double>& values) {
        std::sort(values.begin(), values.end());
        const size_t middle = values.size() / 2;
        return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
    };
    state.counters["python_ms"] = median(pythonSeconds) * 1000;
    state.counters["ours_ms"] = median(ourSeconds) * 1000;
    state.counters["vs_python"] = median(ratios);
}
