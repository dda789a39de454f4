#!/usr/bin/env python3
"""Checks bench/smoke.py on a stand-in benchmark program: an error fails the
run, a benchmark skipped because Python lacks a package does not."""
import os
import stat
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))

FAKE = """#!/bin/sh
for a in "$@"; do case "$a" in --benchmark_out=*) out="${a#--benchmark_out=}";; esac; done
cat > "$out" <<JSON
{"benchmarks": [
  {"name": "BM_Runs"},
  {"name": "BM_NeedsAPackage", "error_occurred": true, "error_message": "skipped, Python lacks aiosmtpd"},
  {"name": "BM_Broken", "error_occurred": true, "error_message": "the listings differ"}]}
JSON
"""


def main():
    with tempfile.TemporaryDirectory() as build:
        os.makedirs(os.path.join(build, "bench"))
        program = os.path.join(build, "bench", "qv_bench")
        with open(program, "w") as fake:
            fake.write(FAKE)
        os.chmod(program, stat.S_IRWXU)
        done = subprocess.run([sys.executable, os.path.join(HERE, "smoke.py"), build], capture_output=True, text=True)
    lines = done.stdout.splitlines()
    checks = [
        (done.returncode == 1, "the run fails"),
        ("FAILED BM_Broken: the listings differ" in lines, "the broken benchmark is named"),
        (not any("FAILED BM_NeedsAPackage" in line for line in lines), "a missing package is no failure"),
        (any(line.startswith("skipped BM_NeedsAPackage") for line in lines), "the skip is reported"),
        (not any("BM_Runs" in line for line in lines), "a working benchmark is not listed"),
    ]
    failed = [name for ok, name in checks if not ok]
    for name in failed:
        print("FAILED:", name)
    print(done.stdout)
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
