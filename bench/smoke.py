#!/usr/bin/env python3
"""Runs every benchmark once at its small size (QV_BENCH_SMOKE) and fails
when one of them reports an error or the program fails: the tests' check
that the benchmarks still work, not a measurement. A benchmark whose Python
baseline needs a package that is not installed runs without the baseline.

    bench/smoke.py <build folder>
"""
import json
import os
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
# How a benchmark says that Python lacks a package it needs
# (kSkippedForPython in bench/support/PythonBaseline.h).
SKIPPED_FOR_PYTHON = "skipped, Python lacks "


def run_benchmarks(build):
    env = dict(os.environ, QV_BENCH_SMOKE="1")
    with tempfile.TemporaryDirectory() as scratch:
        report = os.path.join(scratch, "report.json")
        done = subprocess.run([os.path.join(build, "bench", "qv_bench"), "--benchmark_min_time=0.001",
                               "--benchmark_out=" + report, "--benchmark_out_format=json"],
                              env=env, stdout=subprocess.DEVNULL)
        if done.returncode != 0:
            return [f"qv_bench exited with {done.returncode}"]
        with open(report) as text:
            results = json.load(text)["benchmarks"]
    failures = []
    for result in results:
        message = result.get("error_message", "")
        if message.startswith(SKIPPED_FOR_PYTHON):
            print("skipped", result["name"] + ":", message)
        elif result.get("error_occurred"):
            failures.append(f"{result['name']}: {message}")
    if not results:
        failures.append("qv_bench ran no benchmark")
    return failures


def run_request_bench(build):
    done = subprocess.run([sys.executable, os.path.join(ROOT, "bench", "request_bench.py"), "--build", build,
                           "--runs", "1"], stdout=subprocess.DEVNULL)
    return [] if done.returncode == 0 else [f"request_bench.py exited with {done.returncode}"]


def main():
    build = os.path.abspath(sys.argv[1])
    failures = run_benchmarks(build) + run_request_bench(build)
    for failure in failures:
        print("FAILED", failure)
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
