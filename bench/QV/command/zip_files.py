# The zip download's Python baseline for FileCommandBench.cpp: the files of
# the list (one "path<TAB>name" a line) written deflated into one archive
# with zipfile, as the download writes them. Prints the seconds of one run
# (the best of the runs asked for).
#   zip_files.py <list> <archive> <runs>
import sys
import time
import zipfile


def write_archive(entries, archive):
    with zipfile.ZipFile(archive, "w", zipfile.ZIP_DEFLATED) as out:
        for path, name in entries:
            out.write(path, name)


def main():
    listing, archive, runs = sys.argv[1], sys.argv[2], int(sys.argv[3])
    with open(listing, encoding="utf-8") as lines:
        entries = [line.rstrip("\n").split("\t") for line in lines if line.strip()]
    best = None
    for _ in range(runs):
        start = time.perf_counter()
        write_archive(entries, archive)
        seconds = time.perf_counter() - start
        best = seconds if best is None else min(best, seconds)
    print(best)


if __name__ == "__main__":
    main()
