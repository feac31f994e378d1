"""A loopback SMTP server for the mail tests.

Usage: smtp_sink.py OUTDIR [--refuse]

Prints the port it listens on (127.0.0.1), then keeps every message it
accepts: the raw message as OUTDIR/message-N.eml, the envelope as
OUTDIR/envelope-N.txt and each attachment, decoded, as OUTDIR/N/<file name>.
With --refuse every message is refused with 554. Ends when stdin closes.
"""
import email
import email.policy
import os
import socket
import sys

from aiosmtpd.controller import Controller


class Sink:
    def __init__(self, folder, refuse):
        self.folder = folder
        self.refuse = refuse
        self.count = 0

    async def handle_DATA(self, server, session, envelope):
        if self.refuse:
            return "554 5.7.1 Message refused by policy"
        self.count += 1
        n = self.count
        with open(os.path.join(self.folder, "message-%d.eml" % n), "wb") as f:
            f.write(envelope.original_content or envelope.content)
        with open(os.path.join(self.folder, "envelope-%d.txt" % n), "w") as f:
            f.write("from=%s\n" % envelope.mail_from)
            for rcpt in envelope.rcpt_tos:
                f.write("to=%s\n" % rcpt)
        message = email.message_from_bytes(envelope.original_content or envelope.content, policy=email.policy.default)
        parts = os.path.join(self.folder, str(n))
        os.makedirs(parts, exist_ok=True)
        with open(os.path.join(self.folder, "subject-%d.txt" % n), "w", encoding="utf-8") as f:
            f.write(str(message["subject"]))
        for part in message.iter_attachments():
            name = os.path.basename(part.get_filename() or "unnamed")
            with open(os.path.join(parts, name), "wb") as f:
                f.write(part.get_payload(decode=True))
        return "250 2.0.0 OK"


def main():
    folder = sys.argv[1]
    refuse = "--refuse" in sys.argv[2:]
    probe = socket.socket()
    probe.bind(("127.0.0.1", 0))
    port = probe.getsockname()[1]
    probe.close()
    controller = Controller(Sink(folder, refuse), hostname="127.0.0.1", port=port)
    controller.start()
    print(port, flush=True)
    sys.stdin.read()
    controller.stop()


if __name__ == "__main__":
    main()
