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
    csv_job.py check <file>            the rows Python's csv module reads
                                       from the job's export, 0 when the
                                       cells of a record are not those of
                                       its row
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


def exported(i):
    """The job's export of the record made from row i: the number, the
    stamps (the same texts for all), the four fields as stored."""
    name, amount, due, memo = fields(i)
    return [str(i + 1), "2026/12/29 10:00", "", "2026/12/29 10:00", "", name, f"{float(amount):.6f}", due, memo]


def check(path):
    with open(path, encoding="utf-8", newline="") as back:
        rows = list(csv.reader(back))
    for i, row in enumerate(rows[1:]):
        expected = fields(i)
        if row[0] != str(i + 1) or row[5] != expected[0] or row[8].replace("\r\n", "\n") != expected[3]:
            print(0)
            return
    print(len(rows))


def export(path, rows, runs):
    records = [exported(i) for i in range(rows)]
    best = None
    for _ in range(runs):
        start = time.perf_counter()
        with open(path, "w", encoding="utf-8", newline="") as out:
            writer = csv.writer(out, quoting=csv.QUOTE_ALL, lineterminator="\r\n")
            writer.writerow(["RNumber", "CTime", "Creator", "MTime", "Modifier", "Name", "Amount", "Due", "Memo"])
            writer.writerows(records)
        seconds = time.perf_counter() - start
        best = seconds if best is None else min(best, seconds)
    print(best)


if sys.argv[1] == "write":
    write(sys.argv[2], int(sys.argv[3]))
elif sys.argv[1] == "check":
    check(sys.argv[2])
else:
    export(sys.argv[2], int(sys.argv[3]), int(sys.argv[4]))
