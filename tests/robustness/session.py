"""The program on a pseudo-terminal that a test plays: every byte it sends is kept, the test answers
its queries as a terminal would (or late, split, twice, never), types, resizes and signals it. The
program runs either as the session leader that owns the terminal, or as a job of a stand-in shell
(job_shell.py) in a process group of its own, so that a stop really stops it."""

import fcntl
import os
import re
import select
import signal
import struct
import subprocess
import sys
import termios
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
from harness import NEWEXP  # noqa: E402
from pty_terminal import terminal_env, unexpected_controls  # noqa: E402

JOB_SHELL = os.path.join(os.path.dirname(os.path.abspath(__file__)), "job_shell.py")
QUERIES = b"\x1b[c"
STYLE_REPLY = b"\x1bP1$r2 q\x1b\\"
KEYBOARD_PROTOCOL_REPLY = b"\x1b[?0u"
DEVICE_ATTRIBUTES_REPLY = b"\x1b[?62;22c"
CRASH_SIGNALS = {signal.SIGSEGV, signal.SIGBUS, signal.SIGFPE, signal.SIGILL, signal.SIGABRT}


def set_controlling_terminal():
    # Through standard output, which is the terminal in every session (standard input may be a pipe).
    fcntl.ioctl(1, termios.TIOCSCTTY, 0)


def model_size(rows, cols):
    """The size of the program's screen for a terminal of rows x cols."""
    return (rows if rows in (43, 50) else 25), (40 if cols == 40 else 80)


def size_request(rows, cols, model):
    """What the program shows when the terminal is too small for its screen, or None."""
    model_rows, model_cols = model
    if rows >= model_rows and cols >= model_cols:
        return None
    if model == (25, 80) and rows == 24 and cols >= 80:
        return None  # shown through a 24-row window
    least_rows = 24 if model_cols == 80 else model_rows
    text = f"Please enlarge the terminal to at least {model_cols}x{least_rows} (it is {cols}x{rows})"
    return text[:cols].encode()


class Session:
    def __init__(self, as_job=True, rows=25, cols=80, replies="prompt", keyboard_protocol=True, rng=None,
                 env=None, stdin=None, controlling=True, preexec=None, wrapper=()):
        self.rng = rng
        self.rows, self.cols = rows, cols
        self.model = model_size(rows, cols)  # fixed at start
        self.replies, self.keyboard_protocol = replies, keyboard_protocol
        self.master, slave = os.openpty()
        self.slave_name = os.ttyname(slave)
        self.set_size(rows, cols, slave)
        os.set_blocking(self.master, False)
        self.mode_before = termios.tcgetattr(slave)
        self.output = bytearray()
        self.outbox = bytearray()
        self.scheduled = []  # (when, bytes) written to the terminal later
        self.held = bytearray()  # typed while a reply is on its way in pieces: comes after it
        self.reports = []
        self.stderr = bytearray()
        self.status = None
        self.as_job = as_job
        err_r, err_w = os.pipe()
        self.err = err_r
        os.set_blocking(err_r, False)
        full_env = terminal_env("xterm-256color", env)
        if wrapper:
            # LeakSanitizer cannot run under ptrace (strace); the sanitize build's other checks still do.
            asan = full_env.get("ASAN_OPTIONS", "")
            full_env["ASAN_OPTIONS"] = (asan + ":" if asan else "") + "detect_leaks=0"
        def child_setup():
            if controlling:
                set_controlling_terminal()
            if preexec:
                preexec()
        if as_job:
            cmd_r, self.commands = os.pipe()
            self.report_pipe, rep_w = os.pipe()
            os.set_blocking(self.report_pipe, False)
            self.proc = subprocess.Popen([sys.executable, JOB_SHELL, str(cmd_r), str(rep_w), NEWEXP],
                                         stdin=slave, stdout=slave, stderr=err_w, env=full_env,
                                         start_new_session=True, pass_fds=(cmd_r, rep_w), preexec_fn=preexec)
            os.close(cmd_r)
            os.close(rep_w)
            self.pid = int(self.wait_report("started").split()[1])
        else:
            self.commands = self.report_pipe = None
            self.proc = subprocess.Popen([*wrapper, NEWEXP], stdin=stdin if stdin is not None else slave, stdout=slave,
                                         stderr=err_w, env=full_env, start_new_session=True,
                                         preexec_fn=child_setup)
            self.pid = self.proc.pid
        os.close(slave)
        os.close(err_w)

    # The terminal's side.
    def set_size(self, rows, cols, fd=None):
        self.rows, self.cols = rows, cols
        fcntl.ioctl(self.master if fd is None else fd, termios.TIOCSWINSZ, struct.pack("HHHH", rows, cols, 0, 0))

    def mode_now(self):
        return termios.tcgetattr(self.master)

    def answer(self):
        parts = [STYLE_REPLY] + ([KEYBOARD_PROTOCOL_REPLY] if self.keyboard_protocol else []) + [DEVICE_ATTRIBUTES_REPLY]
        reply = b"".join(parts)
        now = time.monotonic()
        if self.replies == "prompt":
            self.outbox += reply
        elif self.replies == "late":
            self.scheduled.append((now + self.rng.uniform(0.05, 0.6), reply))
        elif self.replies == "split":
            cuts = sorted(self.rng.sample(range(1, len(reply)), 3))
            pieces = [reply[a:b] for a, b in zip([0] + cuts, cuts + [len(reply)])]
            for i, piece in enumerate(pieces):
                self.scheduled.append((now + 0.02 * i, piece))
        elif self.replies == "twice":
            self.outbox += reply
            self.scheduled.append((now + 0.1, reply))

    def pump(self, seconds=0.0):
        """Reads what the program sent and writes what is due, for about `seconds`."""
        deadline = time.monotonic() + seconds
        while True:
            now = time.monotonic()
            for when, data in [s for s in self.scheduled if s[0] <= now]:
                self.scheduled.remove((when, data))
                self.outbox += data
            if self.held and not self.scheduled:
                self.outbox += self.held
                self.held.clear()
            if self.outbox and self.master is not None:
                try:
                    n = os.write(self.master, self.outbox)
                    del self.outbox[:n]
                except (BlockingIOError, OSError):
                    pass
            wait = max(0.0, min(deadline - now, 0.01))
            watched = [fd for fd in (self.master, self.err, self.report_pipe) if fd is not None]
            ready, _, _ = select.select(watched, [], [], wait)
            if self.master is not None and self.master in ready:
                try:
                    chunk = os.read(self.master, 65536)
                except OSError:
                    chunk = b""
                if chunk:
                    before = len(self.output)
                    self.output += chunk
                    if QUERIES in self.output[max(0, before - 2):]:
                        self.answer()
            if self.err in ready:
                try:
                    self.stderr += os.read(self.err, 65536)
                except OSError:
                    pass
            if self.report_pipe is not None and self.report_pipe in ready:
                self.read_reports()
            if time.monotonic() >= deadline:
                return

    def read_reports(self):
        try:
            data = os.read(self.report_pipe, 65536).decode()
        except OSError:
            return
        for line in data.splitlines():
            self.reports.append(line)
            if line.startswith("exit "):
                self.status = int(line.split()[1])

    def type(self, data: bytes):
        """Keys typed: a terminal sends them before or after a reply, never inside one."""
        (self.held if self.scheduled else self.outbox).extend(data)
        self.pump()

    # Waiting on what is expected.
    def wait_until(self, predicate, timeout):
        deadline = time.monotonic() + timeout
        while not predicate():
            if time.monotonic() >= deadline:
                return False
            self.pump(0.01)
        return True

    def wait_report(self, word, timeout=5.0):
        start = len(self.reports)
        def seen():
            if self.report_pipe is not None and not self.reports[start:]:
                ready, _, _ = select.select([self.report_pipe], [], [], 0)
                if ready:
                    self.read_reports()
            return any(r.startswith(word) for r in self.reports[start:])
        if not self.wait_until(seen, timeout):
            raise AssertionError(f"no {word!r} from the shell; reports {self.reports}")
        return next(r for r in self.reports[start:] if r.startswith(word))

    def shows_since(self, start, text, timeout=0.5):
        return self.wait_until(lambda: text in self.output[start:], timeout)

    def ended(self):
        if self.as_job:
            return self.status is not None
        if self.proc.poll() is not None:
            self.status = self.proc.returncode
            return True
        return False

    def wait_end(self, timeout):
        return self.wait_until(self.ended, timeout)

    # The job's side.
    def shell(self, command):
        os.write(self.commands, (command + "\n").encode())

    def signal(self, sig):
        if self.as_job:
            self.shell(f"signal {int(sig)}")
        else:
            try:
                os.kill(self.pid, sig)
            except ProcessLookupError:
                pass

    def close(self):
        if self.proc.poll() is None:
            try:
                os.killpg(self.proc.pid, signal.SIGKILL)
            except (ProcessLookupError, PermissionError):
                pass
            try:
                os.kill(self.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
        self.proc.wait()
        for fd in (self.master, self.err, self.commands, self.report_pipe):
            if fd is not None:
                try:
                    os.close(fd)
                except OSError:
                    pass


# What a session must leave behind.
KITTY = re.compile(rb"\x1b\[>1u|\x1b\[<u")
# The other modes the program sets and undoes (xterm-256color's strings): (name, set, undone).
SET_MODES = [
    ("keypad transmit", rb"\x1b\[\?1h\x1b=", rb"\x1b\[\?1l\x1b>"),
    ("Meta as Esc", rb"\x1b\[\?1036h", rb"\x1b\[\?1036l"),
    ("cursor colour", rb"\x1b\]12;rgb:aaaa/aaaa/aaaa\x1b\\", rb"\x1b\]112\x1b\\|\x1b\]12;(?!\?|rgb:aaaa/aaaa/aaaa\x1b)[!-~]+\x1b\\"),
]
CURSOR_SHAPE = re.compile(rb"\x1b\[(\d) q")
CURSOR_SHOWN = re.compile(rb"\x1b\[\?25[hl]")
SCROLL_REGION = re.compile(rb"\x1b\[(?:\d+;\d+)?r")
ATTRIBUTES = re.compile(rb"\x1b\[[\d;]*m")


def mode_faults(output: bytes, reported_style=2):
    """How the terminal modes the program set were left: each fault as a short text."""
    faults = []
    depth = 0
    for m in KITTY.finditer(output):
        depth += 1 if m.group() == b"\x1b[>1u" else -1
        if depth < 0:
            faults.append("keyboard mode popped without a push")
            depth = 0
    if depth:
        faults.append(f"keyboard mode pushed {depth} more times than popped")
    for name, on, off in SET_MODES:
        depth = 0
        for m in re.finditer(b"(" + on + b")|" + off, output):
            depth += 1 if m.group(1) else -1
            if depth < 0:
                faults.append(f"{name} undone without being set")
                depth = 0
            elif depth > 1:
                faults.append(f"{name} set twice")
                depth = 1
        if depth:
            faults.append(f"{name} left set")
    shapes = CURSOR_SHAPE.findall(output)
    if shapes and int(shapes[-1]) not in (0, reported_style):
        faults.append(f"cursor shape left at {int(shapes[-1])}")
    shown = CURSOR_SHOWN.findall(output)
    if shown and shown[-1] != b"\x1b[?25h":
        faults.append("cursor left hidden")
    regions = SCROLL_REGION.findall(output)
    if regions and regions[-1] != b"\x1b[r":
        faults.append("scroll region left set")
    attributes = ATTRIBUTES.findall(output)
    if attributes and attributes[-1] != b"\x1b[0m":
        faults.append("attributes left set")
    return faults


def malformed(output: bytes):
    return unexpected_controls(bytes(output))
