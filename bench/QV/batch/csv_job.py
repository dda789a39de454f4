"""The rows of the CSV job benchmark and the baseline of its export.

    csv_job.py write <file> <rows>     writes the file that the job imports
                                       (header, then the record number and
                                       the four stamps left empty and the
                                       four fields), prints "ok"
    csv_job.py export <file> <rows> <runs>
                                       Python's csv module writes the same
                                       rows as the job's export writes them
                                       (every cell quoted); prints the
                                       seconds of the best run
    csv_job.py count <file>            the rows Python's csv module reads
"""
import csv
import sys
import time


def fields(i):
    memo = f"line {i}, \"quoted\"" if i % 3 == 0 else f"memo {i}"
    if i % 10 == 0:
        memo += "\nsecond line"
    return [f"name {i % 977}", f"{i % 10007}.25", f"2026/{i % 12 + 1:02d}/{i % 28 + 1:02d}", memo]


def write(path, rows):
    with open(path, "w", encoding="utf-8", newline="") as out:
        writer = csv.writer(out, lineterminator="\r\n")
        writer.writerow(["No", "CTime", "Creator", "MTime", "Modifier", "Name", "Amount", "Due", "Memo"])
        for i in range(rows):
            writer.writerow(["", "", "", "", ""] + fields(i))
    print("ok")


def export(path, rows, runs):
    records = [[str(i + 1)] + fields(i) for i in range(rows)]
    best = None
    for _ in range(runs):
        start = time.perf_counter()
        with open(path, "w", encoding="utf-8", newline="") as out:
            writer = csv.writer(out, quoting=csv.QUOTE_ALL, lineterminator="\r\n")
            writer.writerow(["RNumber", "Name", "Amount", "Due", "Memo"])
            writer.writerows(records)
        seconds = time.perf_counter() - start
        best = seconds if best is None else min(best, seconds)
    print(best)


if sys.argv[1] == "write":
    write(sys.argv[2], int(sys.argv[3]))
elif sys.argv[1] == "count":
    with open(sys.argv[2], encoding="utf-8", newline="") as back:
        print(sum(1 for _ in csv.reader(back)))
else:
    export(sys.argv[2], int(sys.argv[3]), int(sys.argv[4]))
