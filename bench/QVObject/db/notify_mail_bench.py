# Baseline and sink of the notification mail benchmark.
#   notify_mail_bench.py sink <port>                   aiosmtpd dropping mail
#   notify_mail_bench.py send <port> <recipients> <runs>
#       smtplib sends one plain-text mail to that many Bcc recipients and
#       prints the best seconds of the runs.
import smtplib
import sys
import time
from email.message import EmailMessage


def send(port, recipients, runs):
    best = None
    for _ in range(runs):
        start = time.perf_counter()
        message = EmailMessage()
        message["From"] = "system@example.jp"
        message["Subject"] = "[Orders] No.1 レコード追加"
        message["X-Tarvex-Notify-App-Name"] = "Tarvex Quaden"
        message.set_content("2026/7/15 21:00 に Owner さんが\n「Orders」にレコード(No.1)を追加しました\n")
        to = [f"user{n}@example.jp" for n in range(recipients)]
        with smtplib.SMTP("127.0.0.1", port, timeout=60) as client:
            client.send_message(message, to_addrs=to)
        seconds = time.perf_counter() - start
        best = seconds if best is None else min(best, seconds)
    print(best)


def sink(port):
    from aiosmtpd.controller import Controller

    class Drop:
        async def handle_DATA(self, server, session, envelope):
            return "250 OK dropped"

    controller = Controller(Drop(), hostname="127.0.0.1", port=port)
    controller.start()
    print("ready", flush=True)
    sys.stdin.read()
    controller.stop()


if __name__ == "__main__":
    if sys.argv[1] == "send":
        send(int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4]))
    else:
        sink(int(sys.argv[2]))
