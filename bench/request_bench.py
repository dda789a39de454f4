#!/usr/bin/env python3
"""Whole-process requests of qv as a web server starts them, each timed
against the start-up floor (bench/floor: a program that does nothing, linked
like qv). Runs in a fresh installation; the floor and every case alternate,
so a busy machine slows both alike. Prints each median and its ratio.

    bench/request_bench.py [--build build] [--runs 60]
"""
import argparse
import os
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

# (name, method, page or None for "qv -v", body, target ratio)
CASES = [
    ("qv -v", None, None, "", 1.3),
    ("minimal page", "GET", "Minimal", "", 2.0),
    ("page reading a store", "GET", "Read", "", 2.0),
    ("POST writing one object", "POST", "Write", "", None),
]
PAGES = {
    "Minimal.html": "ok\n",
    "Read.html": "[$System.Syslog.Mark]\n",
    "Write.html": "'$System.Syslog.Mark = $System.Syslog.Mark + 1\n",
}


def spawn(argv, env, cwd, body=b""):
    """Runs a process to its end; the seconds it took."""
    start = time.perf_counter()
    done = subprocess.run(argv, env=env, cwd=cwd, input=body, stdout=subprocess.DEVNULL,
                          stderr=subprocess.DEVNULL)
    elapsed = time.perf_counter() - start
    if done.returncode != 0:
        sys.exit(f"{argv} exited with {done.returncode}")
    return elapsed


def cgi_environment(home, method, page, body):
    env = {"PATH": "/usr/bin:/bin", "GATEWAY_INTERFACE": "CGI/1.1", "REQUEST_METHOD": method,
           "SCRIPT_NAME": "/qv.cgi", "SCRIPT_FILENAME": os.path.join(home, "qv.cgi"),
           "QUERY_STRING": "page=" + page, "HTTP_HOST": "127.0.0.1", "SERVER_PORT": "80",
           "REMOTE_ADDR": "127.0.0.1", "TZ": "Asia/Tokyo"}
    if method == "POST":
        env["CONTENT_LENGTH"] = str(len(body))
        env["CONTENT_TYPE"] = "application/x-www-form-urlencoded"
    return env


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default=os.path.join(ROOT, "build"))
    parser.add_argument("--runs", type=int, default=60)
    args = parser.parse_args()
    qv = os.path.join(args.build, "qv")
    floor = os.path.join(args.build, "bench", "qv_floor")
    with tempfile.TemporaryDirectory() as scratch:
        home = os.path.join(scratch, "home")
        subprocess.run([os.path.join(ROOT, "scripts", "new-installation.sh"), home, qv], check=True,
                       stdout=subprocess.DEVNULL)
        for name, text in PAGES.items():
            with open(os.path.join(home, "tx5", "page", name), "w") as page:
                page.write(text)
        runs = []
        for name, method, page, body, target in CASES:
            if page is None:
                argv, env = [qv, "-v"], {"PATH": "/usr/bin:/bin"}
            else:
                argv, env = [os.path.join(home, "qv.cgi")], cgi_environment(home, method, page, body)
            runs.append((name, argv, env, body.encode(), target))
        # One warm-up of each: the store exists and the pages are compiled.
        for _, argv, env, body, _ in runs:
            spawn(argv, env, home, body)
        floor_times = []
        times = {name: [] for name, *_ in runs}
        for _ in range(args.runs):
            for name, argv, env, body, _ in runs:
                floor_times.append(spawn([floor], {}, home))
                times[name].append(spawn(argv, env, home, body))
        floor_median = statistics.median(floor_times)
        print(f"{'case':<26}{'median ms':>10}{'ratio':>8}{'target':>8}")
        print(f"{'floor (trivial program)':<26}{floor_median * 1000:>10.2f}{1.0:>8.2f}")
        for name, *_, target in runs:
            median = statistics.median(times[name])
            shown = f"{target:.1f}x" if target else "-"
            print(f"{name:<26}{median * 1000:>10.2f}{median / floor_median:>8.2f}{shown:>8}")


if __name__ == "__main__":
    main()
