#!/usr/bin/env python3
"""Whole-process requests of qv as a web server starts them, each timed
against the start-up floor (bench/floor: a program that does nothing, linked
like qv). Runs in a fresh installation; the floor and every case alternate,
so a busy machine slows both alike. Prints each median and its ratio.

The 1,000-row table of bench/script is also requested from its compiled
page with 20 and 300 form parameters, beside the same page of those
parameters without the table (the difference is the table's own work) and
beside Jinja2 rendering the table from the same parameters, as a whole CGI
request too (bench/script/jinja_table.py --cgi) and, for the table's own
work, in a running process (its best render).

    bench/request_bench.py [--build build] [--runs 60]
"""
import argparse
import importlib.util
import os
import resource
import statistics
import subprocess
import sys
import tempfile
import time
import urllib.parse

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
JINJA_TABLE = os.path.join(ROOT, "bench", "script", "jinja_table.py")
TABLE_PARAMETERS = (20, 300)


def form_body(parameters):
    """field0, field1, ... as the table benchmark's parameters."""
    return urllib.parse.urlencode([(f"field{i}", "value & <text>") for i in range(parameters)])

# (name, method, page or None for "qv -v", body, target ratio)
CASES = [
    ("qv -v", None, None, "", 1.3),
    ("minimal page", "GET", "Minimal", "", 2.0),
    ("page reading a store", "GET", "Read", "", 2.0),
    ("POST writing one object", "POST", "Write", "", None),
]
for _count in TABLE_PARAMETERS:
    CASES += [(f"table, {_count} parameters", "POST", "Table", form_body(_count), None),
              (f"no table, {_count} parameters", "POST", "Minimal", form_body(_count), None)]
PAGES = {
    "Minimal.html": "ok\n",
    "Read.html": "[$System.Syslog.Mark]\n",
    "Write.html": "'$System.Syslog.Mark = $System.Syslog.Mark + 1\n",
    "Table.html": "<table>\n'for $i = 1 to 1000\n<tr><td>$i</td><td>$field1</td><td>$field2</td></tr>\n'next\n"
                  "</table>\n",
}


def spawn(argv, env, cwd, body=b""):
    """Runs a process to its end; the seconds it took, and the CPU seconds
    it used (less disturbed by a busy machine than the time it took)."""
    used = resource.getrusage(resource.RUSAGE_CHILDREN)
    start = time.perf_counter()
    done = subprocess.run(argv, env=env, cwd=cwd, input=body, stdout=subprocess.DEVNULL,
                          stderr=subprocess.DEVNULL)
    elapsed = time.perf_counter() - start
    now = resource.getrusage(resource.RUSAGE_CHILDREN)
    if done.returncode != 0:
        sys.exit(f"{argv} exited with {done.returncode}")
    return elapsed, (now.ru_utime + now.ru_stime) - (used.ru_utime + used.ru_stime)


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
        jinja = importlib.util.find_spec("jinja2") is not None
        if jinja:
            for count in TABLE_PARAMETERS:
                body = form_body(count)
                env = dict(cgi_environment(home, "POST", "Table", body), PATH="/usr/bin:/bin")
                runs.append((f"Jinja2 CGI, {count} parameters", [sys.executable, JINJA_TABLE, "--cgi"], env,
                             body.encode(), None))
        # One warm-up of each: the store exists and the pages are compiled.
        for _, argv, env, body, _ in runs:
            spawn(argv, env, home, body)
        floor_times = []
        times = {name: [] for name, *_ in runs}
        cpu_times = {name: [] for name, *_ in runs}
        for _ in range(args.runs):
            for name, argv, env, body, _ in runs:
                floor_times.append(spawn([floor], {}, home)[0])
                elapsed, cpu = spawn(argv, env, home, body)
                times[name].append(elapsed)
                cpu_times[name].append(cpu)
        floor_median = statistics.median(floor_times)
        print(f"{'case':<26}{'median ms':>10}{'ratio':>8}{'target':>8}")
        print(f"{'floor (trivial program)':<26}{floor_median * 1000:>10.2f}{1.0:>8.2f}")
        for name, *_, target in runs:
            median = statistics.median(times[name])
            shown = f"{target:.1f}x" if target else "-"
            print(f"{name:<26}{median * 1000:>10.2f}{median / floor_median:>8.2f}{shown:>8}")
        if not jinja:
            print("Jinja2 is not installed: the table is not compared with it")
            return
        # The table's own work in qv: the least CPU time of the request with
        # the table less that of the request without it (the least, as
        # Jinja2's is its best render: the start-up of a process varies
        # by more than the table costs).
        print(f"\n{'the table alone':<26}{'qv ms':>10}{'Jinja2 ms':>10}{'Jinja2/qv':>10}")
        renders = max(1, min(args.runs, 200))
        for count in TABLE_PARAMETERS:
            ours = min(cpu_times[f"table, {count} parameters"]) - min(cpu_times[f"no table, {count} parameters"])
            best = float(subprocess.run([sys.executable, JINJA_TABLE, str(renders), str(count)], check=True,
                                        capture_output=True, text=True).stdout.split()[0])
            shown = f"{best / ours:>10.1f}" if ours > 0 else f"{'-':>10}"
            print(f"{f'{count} parameters':<26}{ours * 1000:>10.3f}{best * 1000:>10.3f}{shown}")


if __name__ == "__main__":
    main()
