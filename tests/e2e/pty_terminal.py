"""The program's screen on a bare pseudo-terminal, with a test playing the terminal: it sees every byte
the program sends and may answer the program's queries."""

import fcntl
import os
import re
import select
import struct
import subprocess
import termios
import time

from harness import NEWEXP

# Every sequence the terminal layer itself may send (xterm-compatible terminals).
ALLOWED_SEQUENCES = [
    rb"\x1b\[\d+;\d+H",        # cursor position
    rb"\x1b\[H",
    rb"\x1b\[\d+;\d+r", rb"\x1b\[r",  # scroll region
    rb"\x1b\[K", rb"\x1b\[2J",
    rb"\x1b\[\d*[ABCD]",       # relative moves
    rb"\x1b\[0;37;40m", rb"\x1b\[0m",
    rb"\x1b\[\?25[hl]", rb"\x1b\[\?12l",  # cursor shown / hidden (and xterm's blink reset)
    rb"\x1b\[\d q",            # cursor shape
    rb"\x1bP\$q q\x1b\\", rb"\x1b\[\?u", rb"\x1b\[c",  # the queries: cursor style, keyboard protocol
    rb"\x1b\[>1u", rb"\x1b\[<u",  # the keyboard protocol on and off
    rb"\x1b7", rb"\x1b8",
]
ALLOWED = re.compile(b"|".join(ALLOWED_SEQUENCES))


def unexpected_controls(data: bytes):
    """Escape sequences and control characters in `data` that the terminal layer does not send."""
    found = []
    i = 0
    while i < len(data):
        b = data[i]
        if b == 0x1B:
            m = ALLOWED.match(data, i)
            if m:
                i = m.end()
                continue
            found.append(data[i:i + 12])
            i += 1
            continue
        if b < 0x20 and b not in (0x0D, 0x0A, 0x08, 0x07):
            found.append(data[i:i + 1])
        i += 1
    # C1 controls never appear: every byte above 127 belongs to a UTF-8 character outside U+0080-U+009F.
    text = data.decode("utf-8", errors="replace")
    found += [c.encode() for c in text if 0x80 <= ord(c) <= 0x9F or c == "\ufffd"]
    return found


class PtyRun:
    """The program with its standard output (and, unless given, its input) on a pseudo-terminal."""

    def __init__(self, stdin_data=None, term="xterm-256color", answer_style=None, answer_keyboard_protocol=False):
        self.master, slave = os.openpty()
        fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
        env = dict(os.environ, TERM=term)
        env.pop("NO87", None)
        stdin = subprocess.PIPE if stdin_data is not None else slave
        self.proc = subprocess.Popen([NEWEXP], stdin=stdin, stdout=slave, stderr=slave, env=env,
                                     start_new_session=True, pass_fds=())
        os.close(slave)
        self.answer_style = answer_style
        self.answer_keyboard_protocol = answer_keyboard_protocol
        self.output = b""
        if stdin_data is not None:
            self.proc.stdin.write(stdin_data)
            self.proc.stdin.close()

    def pump(self, seconds):
        deadline = time.time() + seconds
        while time.time() < deadline:
            ready, _, _ = select.select([self.master], [], [], max(0.0, deadline - time.time()))
            if not ready:
                break
            try:
                chunk = os.read(self.master, 65536)
            except OSError:
                break
            if not chunk:
                break
            self.output += chunk
            if b"\x1b[c" in chunk:
                answer = b""
                if self.answer_style is not None:
                    answer += b"\x1bP1$r%d q\x1b\\" % self.answer_style
                if self.answer_keyboard_protocol:
                    answer += b"\x1b[?0u"
                if answer:
                    os.write(self.master, answer + b"\x1b[?62;22c")
        return self.output

    def type(self, data: bytes, settle=0.2):
        os.write(self.master, data)
        self.pump(settle)

    def finish(self, timeout=10):
        deadline = time.time() + timeout
        while self.proc.poll() is None and time.time() < deadline:
            self.pump(0.1)
        self.pump(0.2)
        status = self.proc.poll()
        if status is None:
            self.proc.kill()
            raise AssertionError("the program did not end")
        os.close(self.master)
        return status
