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
import weakref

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
    rb"\x1b\[>0q",  # the terminal's name and version
    rb"\x1b\[>5u", rb"\x1b\[<u",  # the keyboard protocol on and off
    rb"\x1b7", rb"\x1b8",
    rb"\x1b\[\?1h\x1b=", rb"\x1b\[\?1l\x1b>",  # keypad transmit on and off (xterm's entry)
    rb"\x1b\[\?1036\$p", rb"\x1b\[\?1036[hl]",  # Meta sends Esc: the query, on and off
    rb"\x1b\]12;[!-~]+\x1b\\", rb"\x1b\]112\x1b\\",  # cursor colour: query, set, reset
]
ALLOWED = re.compile(b"|".join(ALLOWED_SEQUENCES))
# The variables by which terminals make themselves known to the programs they run: a test's terminal
# is the one it plays, not the one the tests were started in.
TERMINAL_MARKERS = ("KITTY_WINDOW_ID", "VTE_VERSION", "KONSOLE_VERSION", "TERM_PROGRAM", "TERM_PROGRAM_VERSION")


def terminal_env(term, env=None):
    """The environment of the program on a test's terminal: TERM, no other terminal's markers, and
    `env`."""
    full = dict(os.environ, TERM=term)
    for name in TERMINAL_MARKERS + ("NO87",):
        full.pop(name, None)
    full.update(env or {})
    return full
SEQUENCE = re.compile(rb"\x1b\[[0-?]*[ -/]*[@-~]|\x1bP.*?\x1b\\|\x1b[ -~]", re.S)


def unexpected_controls(data: bytes, allowed=ALLOWED):
    """Escape sequences and control characters in `data` that the terminal layer does not send (to an
    xterm-compatible terminal, or as `allowed` says)."""
    found = []
    i = 0
    while i < len(data):
        b = data[i]
        if b == 0x1B:
            m = allowed.match(data, i)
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
    """The program with its standard output (and, unless given, its input) on a pseudo-terminal.

    By default the test answers the program's queries as a terminal that knows neither the cursor-style
    report nor the keyboard protocol would: with its device attributes only. `answer_style` and
    `answer_version` add the answers to the cursor style and version requests. `answer_queries=False`
    plays a terminal that never answers, which the program waits out at its end."""

    def __init__(self, stdin_data=None, term="xterm-256color", answer_style=None, answer_keyboard_protocol=False,
                 answer_queries=True, arguments=(), answer_version=None, env=None, cols=80, rows=25,
                 program=None):
        self.master, slave = os.openpty()
        fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", rows, cols, 0, 0))
        env = terminal_env(term, env)
        stdin = subprocess.PIPE if stdin_data is not None else slave
        # `program`: the command that runs the program, where it is not the build's (a release's, say).
        self.proc = subprocess.Popen([*(program or [NEWEXP]), *arguments], stdin=stdin, stdout=slave, stderr=slave, env=env,
                                     start_new_session=True, pass_fds=())
        os.close(slave)
        self.answer_queries = answer_queries
        self.answer_style = answer_style
        self.answer_keyboard_protocol = answer_keyboard_protocol
        self.answer_version = answer_version
        self.output = b""
        self.closed = False
        self._queries_seen = 0
        # A test that fails half-way leaves no program behind.
        weakref.finalize(self, PtyRun._end, self.proc)
        if stdin_data is not None:
            self.proc.stdin.write(stdin_data)
            self.proc.stdin.close()

    @staticmethod
    def _end(proc):
        if proc.poll() is None:
            proc.kill()
            proc.wait()

    def _answer(self):
        """Answers each device-attributes query, which the program sends after its other queries."""
        while self.output.count(b"\x1b[c") > self._queries_seen:
            self._queries_seen += 1
            if self.answer_queries:
                self._write(self._replies() + b"\x1b[?62;22c")

    def _replies(self) -> bytes:
        """What the terminal answers to the queries before the device attributes."""
        answer = b""
        if self.answer_style is not None:
            answer += b"\x1bP1$r%d q\x1b\\" % self.answer_style
        if self.answer_version is not None:
            answer += b"\x1bP>|" + self.answer_version + b"\x1b\\"
        if self.answer_keyboard_protocol:
            answer += b"\x1b[?0u"
        return answer

    def _write(self, data: bytes):
        while data:
            try:
                written = os.write(self.master, data)
            except OSError:  # the program has ended and closed the terminal
                return
            data = data[written:]

    def read(self, timeout=0.0):
        """Reads what the program has sent, waiting at most `timeout` seconds for the first of it; answers
        the queries in it. False once the program has closed the terminal."""
        if self.closed:
            return False
        ready, _, _ = select.select([self.master], [], [], timeout)
        if ready:
            try:
                chunk = os.read(self.master, 65536)
            except OSError:  # EIO: every process has closed the terminal and all it sent has been read
                chunk = b""
            if not chunk:
                self.closed = True
                return False
            self.output += chunk
            self._answer()
        return True

    def wait_for(self, expected, since=0, timeout=10.0):
        """Reads until the output from offset `since` on holds `expected`: bytes of text (escape sequences
        left out), or a function of the output from there. Returns the output."""
        found = expected if callable(expected) else (lambda out: expected in visible_text(out))
        deadline = time.monotonic() + timeout
        while not found(self.output[since:]):
            left = deadline - time.monotonic()
            if left <= 0 or not self.read(min(left, 0.1)) and not found(self.output[since:]):
                raise AssertionError(f"timed out waiting for {expected!r}; the output ends with "
                                     f"{self.output[-300:]!r}")
        return self.output

    def type(self, data: bytes, until=None, timeout=10.0):
        """Types `data`; then, if `until` is given, waits for it in what the program sends from here on
        (`ANY_OUTPUT`: the program's answer to the key, whatever it is)."""
        since = len(self.output)
        self._write(data)
        self.read()
        if until is not None:
            self.wait_for(until, since, timeout)

    def press_until_exit(self, data: bytes, timeout=10.0):
        """Types `data` until the program has ended: a key typed while it discards its type-ahead (the
        short pause after "Hit any key to return to system") is lost, and nothing on the screen tells when
        that pause is over."""
        deadline = time.monotonic() + timeout
        wait = 0.1
        while self.proc.poll() is None and time.monotonic() < deadline:
            self._write(data)
            give_up = min(deadline, time.monotonic() + wait)
            while self.proc.poll() is None and time.monotonic() < give_up:
                self.read(0.02)
            wait = min(wait * 2, 1.0)

    def finish(self, timeout=10, close=True):
        """Reads everything until the program has ended and closed the terminal; returns its exit status.
        `close=False` leaves the terminal open for the caller to look at and close."""
        deadline = time.monotonic() + timeout
        while not self.closed and time.monotonic() < deadline:
            self.read(0.1)
        try:
            status = self.proc.wait(max(0.0, deadline - time.monotonic()))
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()
            raise AssertionError("the program did not end")
        finally:
            if close:
                os.close(self.master)
        return status


def entry_ready(prompt: bytes):
    """For `type(until=...)`: the prompt is written and the cursor shown behind it, so that the entry
    takes the keys typed from here on."""
    def ready(out: bytes):
        text, offsets = bytearray(), []
        at = 0
        for m in SEQUENCE.finditer(out):
            text += out[at:m.start()]
            offsets += range(at, m.start())
            at = m.end()
        text += out[at:]
        offsets += range(at, len(out))
        found = bytes(text).find(prompt)
        return found >= 0 and b"\x1b[?25h" in out[offsets[found + len(prompt) - 1] + 1:]
    return ready


def visible_text(data: bytes):
    """`data` less its escape sequences: the text the program wrote."""
    return SEQUENCE.sub(b"", data)


def ANY_OUTPUT(out: bytes):
    """For `type(until=...)`: the program has sent something in answer."""
    return len(out) > 0
