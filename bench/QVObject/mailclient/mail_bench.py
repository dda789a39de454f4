# Python's email package doing the work the mail benchmarks time, on the
# same input, as the baseline of MailBench.cpp. Each timing mode prints the
# seconds of one run (the best of the runs asked for).
#   mail_bench.py parse <message file> <runs>     read, walk, decode every leaf
#   mail_bench.py classify <folder> <runs>        read each mail, type every part
#   mail_bench.py send <port> <bytes> <runs>      compose and send one attachment
#   mail_bench.py sink <port>                     an SMTP server that drops mail
import email
import email.policy
import os
import resource
import smtplib
import sys
import time
from email.message import EmailMessage


def best_of(runs, work):
    best = None
    for _ in range(runs):
        start = time.perf_counter()
        work()
        seconds = time.perf_counter() - start
        best = seconds if best is None else min(best, seconds)
    return best


def parse(path, runs):
    data = open(path, "rb").read()

    def work():
        message = email.message_from_bytes(data, policy=email.policy.compat32)
        for part in message.walk():
            if not part.is_multipart():
                part.get_payload(decode=True)

    print(best_of(runs, work))


def classify(folder, runs):
    mails = [open(os.path.join(folder, name), "rb").read() for name in sorted(os.listdir(folder))]

    def work():
        for data in mails:
            for part in email.message_from_bytes(data, policy=email.policy.compat32).walk():
                part.get_content_type()
                part.get_filename()

    print(best_of(runs, work))


def send(port, size, runs):
    attachment = bytes(range(256)) * (size // 256)

    def work():
        message = EmailMessage()
        message["From"] = "sender@example.jp"
        message["To"] = "receiver@example.jp"
        message["Subject"] = "20 MB"
        message.set_content("attached\n")
        message.add_attachment(attachment, maintype="application", subtype="octet-stream", filename="data.bin")
        with smtplib.SMTP("127.0.0.1", port, timeout=60) as client:
            client.send_message(message)

    seconds = best_of(runs, work)
    print(seconds, resource.getrusage(resource.RUSAGE_SELF).ru_maxrss / 1024.0)


def sink(port):
    from aiosmtpd.controller import Controller

    class Drop:
        async def handle_DATA(self, server, session, envelope):
            return "250 OK dropped"

    controller = Controller(Drop(), hostname="127.0.0.1", port=port, data_size_limit=None)
    controller.start()
    print("ready", flush=True)
    sys.stdin.read()
    controller.stop()


if __name__ == "__main__":
    mode = sys.argv[1]
    if mode == "parse":
        parse(sys.argv[2], int(sys.argv[3]))
    elif mode == "classify":
        classify(sys.argv[2], int(sys.argv[3]))
    elif mode == "send":
        send(int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4]))
    else:
        sink(int(sys.argv[2]))
