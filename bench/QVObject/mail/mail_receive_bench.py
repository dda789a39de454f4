#!/usr/bin/env python3
"""The plain baseline of MailReceiveBench.cpp: Python's poplib takes the
messages whose UIDs are not in the known list from the POP3 server on
loopback (UIDL, LIST, RETR of each) and writes each to a file of the
folder; prints the seconds it took.

    mail_receive_bench.py <port> <user> <password> <known UIDs file> <folder> <count>
"""
import os
import poplib
import sys
import time


def main():
    port, user, password, known_path, folder, count = sys.argv[1:7]
    with open(known_path) as lines:
        known = set(line.rstrip("\n") for line in lines)
    start = time.perf_counter()
    server = poplib.POP3("127.0.0.1", int(port))
    server.user(user)
    server.pass_(password)
    new = []
    for line in server.uidl()[1]:
        number, uid = line.decode().split(" ", 1)
        if uid not in known:
            new.append((number, uid))
    server.list()
    for number, uid in new[: int(count)]:
        text = b"\r\n".join(server.retr(int(number))[1]) + b"\r\n"
        with open(os.path.join(folder, uid), "wb") as out:
            out.write(text)
    server.quit()
    seconds = time.perf_counter() - start
    if len(new) < int(count):
        sys.exit(f"{len(new)} new messages, not {count}")
    print(seconds)


if __name__ == "__main__":
    main()
