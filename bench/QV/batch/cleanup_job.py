"""The plain baseline of the clean-up job benchmark: what the job's run with
"-exec" does to an installation, done with Python's sqlite3 module and os
calls alone.

    cleanup_job.py <installation folder>

Reads the ids of the main store's rows (every user the store lists is one of
them), looks for each user's personal store and writes one log line for it,
then, for every folder of the deleted-user steps (time card, where, alerts),
takes each entry named by an id that no row has and removes what the job
removes for a deleted user: the personal store and its journal, the user's
personal, user and thumbnail files, the time card, where and alert folders.
Prints the number of users walked and of ids removed.
"""
import os
import shutil
import sqlite3
import sys


def remove(path):
    try:
        if os.path.isdir(path) and not os.path.islink(path):
            shutil.rmtree(path)
        else:
            os.remove(path)
    except FileNotFoundError:
        pass


def main(home):
    data = os.path.join(home, "tx5", "data")
    files = os.path.join(home, "tx5", "file")
    thumbnails = os.path.join(home, "tx5", "thumbnail")
    store = sqlite3.connect(os.path.join(data, "quaden.odbx"))
    ids = {row[0] for row in store.execute("SELECT oid FROM tx_main")}
    store.close()
    walked = 0
    with open(os.path.join(home, "cleanup-baseline.log"), "w", encoding="utf-8", newline="") as log:
        for uid in sorted(ids):
            walked += 1
            log.write(f"Cleanup user {uid}\r\n")
            personal = os.path.join(data, "personal", f"{uid}.odbx")
            if os.path.isfile(personal):
                log.write(f"personal store {personal}\r\n")
        gone = set()
        for folder in (os.path.join(files, "TimeCard"), os.path.join(files, "Where"), os.path.join(data, "notify")):
            try:
                names = sorted(os.listdir(folder))
            except FileNotFoundError:
                continue
            for name in names:
                if name.isdigit() and int(name) not in ids and os.path.isdir(os.path.join(folder, name)):
                    gone.add(name)
        for name in sorted(gone, key=int):
            log.write(f"Remove deleted user data {name}\r\n")
            store_path = os.path.join(data, "personal", f"{name}.odbx")
            for path in (store_path, store_path + "-journal", os.path.join(files, "Personal", name),
                         os.path.join(files, "User", name), os.path.join(thumbnails, "User", name),
                         os.path.join(files, "TimeCard", name), os.path.join(files, "Where", name),
                         os.path.join(data, "notify", name)):
                remove(path)
    print(walked, len(gone))


if __name__ == "__main__":
    main(sys.argv[1])
