"""The program on a pseudo-terminal that a test plays: every byte it sends is kept, the test answers
its queries as a terminal would (or late, split, in pieces, twice, never), types, resizes and signals
it. The program runs either as the session leader that owns the terminal, or as a job of a stand-in
shell (job_shell.py) in a process group of its own, so that a stop really stops it; its standard
input is the terminal, or a pipe that the test feeds (slowly, if it likes). The test keeps the
terminal open after the end, to see what was left in its input."""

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
from pty_terminal import ALLOWED_SEQUENCES, SEQUENCE, terminal_env, unexpected_controls  # noqa: E402

JOB_SHELL = os.path.join(os.path.dirname(os.path.abspath(__file__)), "job_shell.py")
# How long the stand-in shell may take to start its job on a loaded machine, and how long the output
# of an ended program may take to come through: only a fault waits so long.
STARTED_BOUND = 30.0
OUTPUT_BOUND = 10.0
# Written on the terminal after the program's end: no program output holds a NUL byte.
END_MARK = b"\0end of the session\0"
QUERIES = b"\x1b[c"
STYLE_REPLY = b"\x1bP1$r2 q\x1b\\"
KEYBOARD_PROTOCOL_REPLY = b"\x1b[?0u"
DEVICE_ATTRIBUTES_REPLY = b"\x1b[?62;22c"
# A terminal that answers every query it is sent, as xterm does ("full" answers): each query and its
# answer. The device attributes come last.
FULL_ANSWERS = [
    (b"\x1bP$q q\x1b\\", STYLE_REPLY),
    (b"\x1b[>0q", b"\x1bP>|XTerm(379)\x1b\\"),
    (b"\x1b[?u", KEYBOARD_PROTOCOL_REPLY),
    (b"\x1b[?1036$p", b"\x1b[?1036;2$y"),
    (b"\x1b]12;?\x1b\\", b"\x1b]12;rgb:0000/0000/0000\x1b\\"),
    (b"\x1b[c", DEVICE_ATTRIBUTES_REPLY),
]
# What the program may send to a terminal of another kind than xterm's, besides xterm's own.
OTHER_SEQUENCES = {
    "ansi": [rb"\x1b\[0;10m", rb"\x1b\[J"],
    "linux": [rb"\x1b\[\?\d+c", rb"\x1b\[J"],
}
VT52 = re.compile(rb"\x1bY[\x20-\x7f]{2}|\x1b[ABCDHJK=>]")
CRASH_SIGNALS = {signal.SIGSEGV, signal.SIGBUS, signal.SIGFPE, signal.SIGILL, signal.SIGABRT}


def set_controlling_terminal():
    # Through standard output, which is the terminal in every session (standard input may be a pipe).
    fcntl.ioctl(1, termios.TIOCSCTTY, 0)


def model_size(rows, cols):
    """The size of the program's screen for a terminal of rows x cols."""
    return (rows if rows in (43, 50) else 25), (40 if cols == 40 else 80)


def least_terminal(model):
    """The least terminal that shows a screen of `model` (rows, cols): one with all of its rows, or, for
    the 80x25 screen, the 24-row window that terminals open with."""
    return (24, 80) if model == (25, 80) else model


def fits(rows, cols, model):
    least_rows, least_cols = least_terminal(model)
    return rows >= least_rows and cols >= least_cols


def size_request(rows, cols, model):
    """The whole request a terminal of rows x cols too small for the screen is to show, or None."""
    if fits(rows, cols, model):
        return None
    least_rows, least_cols = least_terminal(model)
    return f"Please enlarge the terminal to at least {least_cols}x{least_rows} (it is {cols}x{rows})".encode()


class Session:
    def __init__(self, as_job=True, rows=25, cols=80, replies="prompt", keyboard_protocol=True, rng=None,
                 env=None, stdin=None, controlling=True, preexec=None, wrapper=(), term="xterm-256color",
                 full_answers=False, pipe_input=False):
        self.rng = rng
        self.rows, self.cols = rows, cols
        self.model = model_size(rows, cols)  # fixed at start
        self.replies, self.keyboard_protocol = replies, keyboard_protocol
        self.term, self.full_answers = term, full_answers
        self.master, slave = os.openpty()
        self.slave_name = os.ttyname(slave)
        self.kept_slave = os.dup(slave)  # what is left in the terminal's input is read through it
        self.set_size(rows, cols, slave)
        os.set_blocking(self.master, False)
        # Keys typed into a loaded machine may reach the line discipline only after the program has put
        # the terminal back; an interrupt character among them would then discard the output still on
        # its way, the restoring bytes too (as on any terminal): with NOFLSH the test sees all of it.
        mode = termios.tcgetattr(slave)
        mode[3] |= termios.NOFLSH
        termios.tcsetattr(slave, termios.TCSANOW, mode)
        self.mode_before = termios.tcgetattr(slave)
        self.output = bytearray()
        self.outbox = bytearray()
        self.scheduled = []  # (when, bytes, first copy) written to the terminal later
        self.held = bytearray()  # typed while a reply is on its way in pieces: comes after it
        self.delivered = []  # (when, bytes) of the replies the terminal sent, first copies only
        self.copies = []  # (when, bytes) of the copies it sent again
        self.typed = []  # what was typed, which may hold the bytes of a piece of an answer too
        self.asked = None  # when the queries came
        self.end_time = None
        self.pipe_schedule = []  # (when, bytes) written to the standard input pipe later; None closes it
        self.pipe = None
        self.reports = []
        self.stderr = bytearray()
        self.status = None
        self.as_job = as_job
        # The program starts after this, asks the terminal after its start, and waits at least half a
        # second after asking for the answers.
        self.launched = time.monotonic()
        err_r, err_w = os.pipe()
        self.err = err_r
        os.set_blocking(err_r, False)
        full_env = terminal_env(term, env)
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
            self.pid = int(self.wait_report("started", STARTED_BOUND).split()[1])
        else:
            self.commands = self.report_pipe = None
            if pipe_input:
                stdin = subprocess.PIPE
            self.proc = subprocess.Popen([*wrapper, NEWEXP], stdin=stdin if stdin is not None else slave, stdout=slave,
                                         stderr=err_w, env=full_env, start_new_session=True,
                                         preexec_fn=child_setup)
            self.pid = self.proc.pid
            if pipe_input:
                self.pipe = self.proc.stdin.fileno()
                os.set_blocking(self.pipe, False)
        os.close(slave)
        os.close(err_w)

    # The terminal's side.
    def set_size(self, rows, cols, fd=None):
        self.rows, self.cols = rows, cols
        fcntl.ioctl(self.master if fd is None else fd, termios.TIOCSWINSZ, struct.pack("HHHH", rows, cols, 0, 0))

    def mode_now(self):
        return termios.tcgetattr(self.master)

    def reply(self, asked: bytes):
        """The terminal's answers to the queries in `asked`."""
        if self.full_answers:
            return b"".join(answer for query, answer in FULL_ANSWERS if query in asked)
        parts = [STYLE_REPLY] + ([KEYBOARD_PROTOCOL_REPLY] if self.keyboard_protocol else []) + [DEVICE_ATTRIBUTES_REPLY]
        return b"".join(parts)

    def answer(self, asked: bytes):
        reply = self.reply(asked)
        now = time.monotonic()
        self.asked = self.asked or now
        if self.replies == "prompt":
            self.scheduled.append((now, reply, True))
        elif self.replies == "late":
            self.scheduled.append((now + self.rng.uniform(0.05, 0.6), reply, True))
        elif self.replies == "slow":  # later than the program's wait for them at its end
            self.scheduled.append((now + self.rng.uniform(0.5, 0.9), reply, True))
        elif self.replies == "split":
            cuts = sorted(self.rng.sample(range(1, len(reply)), 3))
            pieces = [reply[a:b] for a, b in zip([0] + cuts, cuts + [len(reply)])]
            for i, piece in enumerate(pieces):
                self.scheduled.append((now + 0.02 * i, piece, True))
        elif self.replies == "pieces":  # a slow link: a few bytes at a time, 5 ms apart
            for i, at in enumerate(range(0, len(reply), 4)):
                self.scheduled.append((now + 0.005 * i, reply[at:at + 4], True))
        elif self.replies == "twice":
            self.scheduled.append((now, reply, True))
            self.scheduled.append((now + 0.1, reply, False))

    def pump(self, seconds=0.0):
        """Reads what the program sent and writes what is due, for about `seconds`."""
        deadline = time.monotonic() + seconds
        while True:
            now = time.monotonic()
            for item in [s for s in self.scheduled if s[0] <= now]:
                self.scheduled.remove(item)
                self.outbox += item[1]
                (self.delivered if item[2] else self.copies).append((now, item[1]))
            if self.held and not self.scheduled:
                self.outbox += self.held
                self.held.clear()
            self.feed_pipe(now)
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
                        start = self.output.rfind(QUERIES)
                        self.answer(bytes(self.output[max(0, start - 64):start + len(QUERIES)]))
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
        self.typed.append(data)
        (self.held if self.scheduled else self.outbox).extend(data)
        self.pump()

    # The standard input pipe.
    def feed(self, data: bytes, after=0.0):
        """Writes `data` to standard input `after` seconds after what is scheduled before it."""
        last = self.pipe_schedule[-1][0] if self.pipe_schedule else time.monotonic()
        self.pipe_schedule.append((max(last, time.monotonic()) + after, data))
        self.pump()

    def close_input(self, after=0.0):
        self.feed(None, after)

    def feed_pipe(self, now):
        while self.pipe is not None and self.pipe_schedule and self.pipe_schedule[0][0] <= now:
            data = self.pipe_schedule[0][1]
            if data is None:
                self.proc.stdin.close()
                self.proc.stdin = None
                self.pipe = None
                break
            try:
                n = os.write(self.pipe, data)
            except BlockingIOError:
                return  # the program reads no more for now
            except OSError:  # the program has ended
                self.pipe_schedule.clear()
                return
            if n < len(data):
                self.pipe_schedule[0] = (self.pipe_schedule[0][0], data[n:])
                return
            self.pipe_schedule.pop(0)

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
            done = self.status is not None
        elif self.proc.poll() is not None:
            self.status = self.proc.returncode
            done = True
        else:
            done = False
        if done and self.end_time is None:
            self.end_time = time.monotonic()
        return done

    def left_in_input(self):
        """What the terminal's input holds after the end (read in raw mode, so that a line begun shows
        too; TCSANOW, since a flush would empty it)."""
        mode = termios.tcgetattr(self.kept_slave)
        mode[3] &= ~(termios.ICANON | termios.ECHO)
        mode[6][termios.VMIN], mode[6][termios.VTIME] = 0, 0
        termios.tcsetattr(self.kept_slave, termios.TCSANOW, mode)
        os.set_blocking(self.kept_slave, False)
        left = b""
        try:
            while True:
                chunk = os.read(self.kept_slave, 65536)
                if not chunk:
                    return left
                left += chunk
        except (BlockingIOError, OSError):
            return left

    def answers_left(self, judged_before, paused=()):
        """The terminal's answers still in its input after the end that the program had to read: those
        it sent (first copies) before `judged_before`, the moment up to which the program certainly read
        what came. An answer sent in one of the `paused` intervals (start, end or None), while the
        program did not read the terminal (a stopped job, or one in the background), counts from the
        interval's end."""
        if self.end_time is None:
            return []
        left = self.left_in_input()

        def readable_at(when):
            for start, end in paused:
                if start <= when and (end is None or when < end):
                    return float("inf") if end is None else end
            return when
        # A copy sent again need not be read: once every answer has come, the terminal's input is left
        # alone.
        late = [data for when, data in self.delivered if readable_at(when) >= judged_before]
        late += [data for _, data in self.copies]

        def unexplained(data):
            """Copies of `data` left that neither a late answer, nor one sent again, nor what was typed may
            hold."""
            return left.count(data) - late.count(data) - sum(typed.count(data) for typed in self.typed)
        # A piece of a few bytes could be anything typed: only pieces that can only be answers count.
        return [data for when, data in self.delivered
                if len(data) >= 4 and readable_at(when) < judged_before and unexplained(data) > 0]

    def wait_end(self, timeout):
        return self.wait_until(self.ended, timeout)

    def read_to_the_end(self, timeout=OUTPUT_BOUND):
        """After the end: reads all that the program sent. A mark written on the terminal behind it comes
        after its last byte (on a loaded machine those can take a while to come through); the mark is
        left out of the output."""
        start = len(self.output)
        os.write(self.kept_slave, END_MARK)
        self.wait_until(lambda: END_MARK in self.output[start:], timeout)
        at = self.output.find(END_MARK, start)
        if at >= 0:
            del self.output[at:at + len(END_MARK)]

    # The job's side.
    def shell(self, command):
        try:
            os.write(self.commands, (command + "\n").encode())
        except BrokenPipeError:
            pass  # the stand-in shell has ended with its job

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
        if self.proc.stdin is not None:
            try:
                self.proc.stdin.close()
            except OSError:
                pass
            self.proc.stdin = None
        for fd in (self.master, self.err, self.commands, self.report_pipe, self.kept_slave):
            if fd is not None:
                try:
                    os.close(fd)
                except OSError:
                    pass


# What a session must leave behind. kitty's keyboard mode is pushed with its flags and popped.
KITTY = re.compile(rb"\x1b\[>\d*u|\x1b\[<\d*u")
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


def mode_faults(output: bytes, reported_style=2, attributes_off=b"\x1b[0m"):
    """How the terminal modes the program set were left: each fault as a short text."""
    faults = []
    depth = 0
    for m in KITTY.finditer(output):
        depth += 1 if m.group().startswith(b"\x1b[>") else -1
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
    if attributes and attributes[-1] != attributes_off:
        faults.append("attributes left set")
    return faults


def malformed(output: bytes, term="xterm-256color"):
    if term == "vt52":
        found, i = [], output.find(b"\x1b")
        while i != -1:
            m = VT52.match(output, i)
            found += [] if m else [bytes(output[i:i + 10])]
            i = output.find(b"\x1b", m.end() if m else i + 1)
        return found
    allowed = re.compile(b"|".join(ALLOWED_SEQUENCES + OTHER_SEQUENCES.get(term, [])))
    return unexpected_controls(bytes(output), allowed)


# Mode strings the program sends only to a terminal that answered for them.
ASKED_FOR = [(rb"\x1b\[>\d*u", "keyboard protocol"), (rb"\x1b\[\?1036h", "Meta as Esc"),
             (rb"\x1b\]12;rgb:aaaa", "cursor colour"), (rb"\x1b\]112", "cursor colour reset")]


def unasked_modes(output: bytes, keys_read=True, asked=True):
    """The modes set that nothing asked for: none at all on a terminal that is asked nothing, and no
    keyboard mode where the keys are not read."""
    names = []
    for pattern, name in ASKED_FOR:
        if re.search(pattern, output) and (not asked or (not keys_read and name in ("keyboard protocol", "Meta as Esc"))):
            names.append(name)
    return names


def glyphs_past(segments, cols, last=80):
    """The columns past `last` that glyphs were written in, on a terminal of `cols` columns with
    automatic margins and no xenl (TERM=ansi): a glyph in its last column moves the cursor on at once.
    Each of the `segments` of output starts where the cursor is not known (after what the shell
    wrote), until the program places it."""
    found = []
    csi = re.compile(rb"\x1b\[([0-9;?]*)([ -/]*)([@-~])")
    for output in segments:
        col, saved, i = None, None, 0
        while i < len(output):
            b = output[i]
            if b == 0x1B:
                m = csi.match(output, i)
                if m:
                    params = [int(p) if p.isdigit() else 0 for p in m.group(1).split(b";")] if m.group(1) else []
                    final = m.group(3)
                    if final in (b"H", b"f"):
                        col = params[1] if len(params) > 1 and params[1] else 1
                    elif final == b"C" and col is not None:
                        col += params[0] if params and params[0] else 1
                    elif final == b"D" and col is not None:
                        col = max(1, col - (params[0] if params and params[0] else 1))
                    elif final == b"r":
                        col = 1
                    elif final == b"s":
                        saved = col
                    elif final == b"u" and not params:
                        col = saved
                    i = m.end()
                    continue
                if output[i + 1:i + 2] == b"7":
                    saved = col
                elif output[i + 1:i + 2] == b"8":
                    col = saved
                i += 2
                continue
            if b == 0x0D:
                col = 1
            elif b == 0x08 and col is not None:
                col = max(1, col - 1)
            elif b >= 0x20 and not 0x80 <= b <= 0xBF and col is not None:  # a glyph (ASCII, or UTF-8's first byte)
                if col > last:
                    found.append(col)
                col = 1 if col >= cols else col + 1
            i += 1
    return found
