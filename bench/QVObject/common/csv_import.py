"""The baseline of the CSV import benchmark: Python's csv module reads the
file and the sqlite3 module inserts every row into a new table in one
transaction, committed. With "write" it writes the benchmark's file first.
Prints the seconds of the best of the runs.

    csv_import.py <file> <database> <runs> [write <rows>]
"""
import csv
import os
import sqlite3
import sys
import time


def write(path, rows):
    with open(path, "w", encoding="cp932", newline="") as out:
        writer = csv.writer(out)
        writer.writerow(["番号", "氏名", "メモ", "日付"])
        for i in range(rows):
            memo = f"打合せ {i}, \"第{i % 7}会議室\"" if i % 3 == 0 else f"メモ{i}"
            if i % 10 == 0:
                memo += "\n二行目"
            writer.writerow([i + 1, f"山田 太郎{i}", memo, f"2026/{i % 12 + 1:02d}/{i % 28 + 1:02d}"])


def run(path, database):
    if os.path.exists(database):
        os.remove(database)
    start = time.perf_counter()
    connection = sqlite3.connect(database)
    connection.execute("CREATE TABLE cards (id INTEGER PRIMARY KEY, number TEXT, name TEXT, memo TEXT, day TEXT)")
    with open(path, encoding="cp932", newline="") as source:
        reader = csv.reader(source)
        next(reader)
        with connection:
            connection.executemany("INSERT INTO cards (number, name, memo, day) VALUES (?, ?, ?, ?)",
                                   (row[:4] for row in reader))
    connection.close()
    return time.perf_counter() - start


def main():
    path, database, runs = sys.argv[1], sys.argv[2], int(sys.argv[3])
    if len(sys.argv) > 5 and sys.argv[4] == "write":
        write(path, int(sys.argv[5]))
    print(min(run(path, database) for _ in range(runs)))


if __name__ == "__main__":
    main()
