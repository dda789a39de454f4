# The folder listing's Python baseline for CabinetFolderBench.cpp: every name
# of the directory read with os.scandir, sorted, the last page taken. Prints
# the seconds of one run (the best of the runs asked for).
#   folder_scan.py <directory> <page> <runs>
import os
import sys
import time


def last_page(directory, page):
    with os.scandir(directory) as entries:
        names = sorted(entry.name for entry in entries if not entry.name.startswith("."))
    return names[-page:]


def main():
    directory, page, runs = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
    best = None
    for _ in range(runs):
        start = time.perf_counter()
        last_page(directory, page)
        seconds = time.perf_counter() - start
        best = seconds if best is None else min(best, seconds)
    print(best)


if __name__ == "__main__":
    main()
