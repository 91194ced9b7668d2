"""Randomized sessions on a pseudo-terminal: one seed gives one session (how the program runs, the
terminal's kind, size and how it answers, whether standard input is a pipe fed slowly, what is typed,
resized, signalled, and how the session ends) and the faults found after it, each as (check, text).

What it judges does not hang on timing: it waits on what it expects (the request to enlarge the
terminal, the screen drawn again, the end), and only a fault waits out a bound, which is generous
enough for a loaded machine of two cores. A seed's session takes the same steps whenever it runs, so
that a fault can be replayed.

Run alone, it measures: `random_sessions.py [SESSIONS] [FIRST_SEED] [WORKERS]` prints how many of the
sessions ended clean, and the faults found by check; `random_sessions.py replay SEED` runs the one
session of SEED and prints its steps and faults."""

import concurrent.futures
import fcntl
import random
import re
import signal
import struct
import sys
import termios
import time

from session import (CRASH_SIGNALS, DEVICE_ATTRIBUTES_REPLY, SEQUENCE, VT52, Session, fits, glyphs_past,
                     least_terminal, malformed, mode_faults, size_request, unasked_modes)

SIZES = [(25, 80), (25, 80), (1, 1), (24, 80), (25, 79), (43, 80), (50, 132), (25, 40), (200, 500), (10, 30)]
KEYS = [b"\x1b[A", b"\x1b[B", b"\x1b[C", b"\x1b[D", b"\x1b[H", b"\x1b[F", b"\x1bOP", b"\x1bOQ", b"\x1b[15~",
        b"\x1b[2~", b"\x1b[3~", b"\x1b[1;5C", b"\x1b[99;5u", b"\x1b[3;5~", b"\x1b\x7f", b"\x1bx", b"\x7f", b"\x08",
        b"\t", b"\x1b", b"\x15", b"\x0b"]
TRUNCATED = [b"\x1b[", b"\x1b[1;", b"\x1bO", b"\x1b[15", b"\x1bP$q", b"\x1b[?62;"]
# Answer-like bytes typed or pasted, or a terminal's late copies: no query waits for them.
UNASKED = [b"\x1b[?1u", b"\x1b[?1036;2$y", b"\x1b[?6c", b"\x1bP1$r4 q\x1b\\", b"\x1b]12;rgb:1111/1111/1111\x1b\\",
           b"\x1bP>|Other(1)\x1b\\", b"\x1b[?1;2c"]
# The terminals besides xterm's: one wider than the screen that wraps at once (automatic margins
# without xenl), a VT52 and the Linux console, which are asked nothing.
WIDE_SIZES = [(25, 100), (24, 100), (25, 132), (24, 81), (50, 200)]
ATTRIBUTES_OFF = {"ansi": b"\x1b[0;10m"}
ERASE = {"ansi": b"\x1b[J", "linux": b"\x1b[J", "vt52": b"\x1bJ"}
# Bounds, in seconds, that only a fault waits out: the program's answer to a resize or a continue, a
# stop, the end after its cause, and the longest the program may take on a loaded machine to read what
# the terminal sent while it reads the terminal.
REDRAW_BOUND = 10.0
STOP_BOUND = 10.0
END_BOUND = 20.0
READ_MARGIN = 1.0
# The program waits for the terminal's answers at least this long after asking.
ANSWER_WAIT = 0.5
# The end of a piece of output that the shell's time cut off: an escape sequence or a UTF-8 character
# begun and not finished.
CUT_SEQUENCE = re.compile(rb"(?:\x1b(?:\[[0-?]*[ -/]*|[P\]][^\x07\x1b]*)?|[\xc0-\xff][\x80-\xbf]*)\Z")


OPERATING_SYSTEM_COMMAND = re.compile(rb"\x1b\][^\x07\x1b]*(?:\x07|\x1b\\)?")


def shown_text(data: bytes, term):
    """The text that `data` shows, a blank where an escape sequence moves the cursor (between the lines of
    a request broken over rows), blanks run together."""
    data = OPERATING_SYSTEM_COMMAND.sub(b" ", data)
    return re.sub(rb"\s+", b" ", (VT52 if term == "vt52" else SEQUENCE).sub(b" ", data)).strip()


def random_size(rng):
    if rng.random() < 0.5:
        return rng.choice(SIZES)
    return rng.randint(1, 200), rng.randint(1, 500)


class Driver:
    """`variants`: besides the sessions of an xterm-compatible terminal with standard input on it (the
    only kind without), other terminals, a slow standard input pipe, every query answered, answers
    that trickle in or come after the program's wait for them, and answer-like bytes typed. They are
    drawn from a random source of their own, so that a seed's session is the same without them.

    Every random choice of a step is drawn before the step looks at what the program did, so that a
    seed takes the same steps however fast the program answers."""

    def __init__(self, seed, variants=True):
        self.seed = seed
        self.rng = rng = random.Random(seed)
        self.v = random.Random(f"variant {seed}") if variants else None
        self.as_job = seed % 2 == 0
        self.term, self.pipe, full_answers, self.fixed_size = "xterm-256color", False, False, False
        if self.v:
            kind = self.v.random()
            self.term = "ansi" if kind < 0.1 else "vt52" if kind < 0.2 else "linux" if kind < 0.3 else self.term
            self.pipe = self.v.random() < 0.3
            full_answers = self.v.random() < 0.6
        if self.pipe:
            self.as_job = False  # the stand-in shell gives its job the terminal as standard input
        rows, cols = rng.choice(SIZES) if rng.random() < 0.7 else random_size(rng)
        replies = rng.choice(["prompt", "late", "split", "twice", "never"])
        if self.v and self.v.random() < 0.3:
            replies = self.v.choice(["pieces", "slow"])
        if self.term == "ansi":
            rows, cols = self.v.choice(WIDE_SIZES)
            self.fixed_size = True  # what reached which column is followed on one width
        keyboard_protocol = rng.random() < 0.7
        self.steps = [f"{self.term} {cols}x{rows}, {'a job' if self.as_job else 'a session leader'}, "
                      f"replies {replies}{', every query answered' if full_answers else ''}"
                      f"{', standard input a pipe' if self.pipe else ''}"]
        self.session = Session(as_job=self.as_job, rows=rows, cols=cols, replies=replies,
                               keyboard_protocol=keyboard_protocol, rng=rng, term=self.term,
                               full_answers=full_answers, pipe_input=self.pipe)
        self.faults = []
        self.allowed_signals = {0}
        # Output from a stop to the fg that follows, or from a terminating signal on, where the line
        # discipline echoes what comes (typed keys, the terminal's late replies): not the program's.
        self.shell_time = []
        # While the job is stopped or in the background it does not read the terminal: (from, to or None).
        self.paused = []
        self.ending_signal_at = None

    def fault(self, check, text):
        self.faults.append((check, text))

    def describe(self):
        return "; ".join(self.steps)

    # What the program shows after a resize or a continue.
    def request_start(self):
        """The first letters of the request on this terminal, before a line may break."""
        cols = self.session.cols
        return b"Please enlarge" if cols > 14 else b"Please" if cols > 6 else b"Please"[:max(1, cols - 1)]

    def redraws(self, start):
        """Each erase of the terminal since `start`, with what it begins: "request", "screen", or None
        while what follows it could still be either."""
        out, erase = self.session.output, ERASE.get(self.term, b"\x1b[2J")
        found, at = [], out.find(erase, start)
        while at != -1:
            after = shown_text(bytes(out[at + len(erase):at + len(erase) + 400]), self.term)
            begun = self.request_start()
            kind = "request" if after.startswith(begun) else None if begun.startswith(after) else "screen"
            found.append((at + len(erase), kind))
            at = out.find(erase, at + 1)
        return found

    def judged_request(self):
        """What the request must say on this terminal: all of it where it has the room, else its start."""
        s = self.session
        whole = size_request(s.rows, s.cols, s.model)
        return whole if s.cols > len(whole) or (s.rows >= 3 and s.cols >= 20) else self.request_start()

    def expect_shown(self, start, why):
        """After a continue or a resize: on a terminal too small for the screen, the request, naming the
        least terminal that shows it; on one that shows it, the screen drawn again."""
        s = self.session
        size = f"{s.cols}x{s.rows}"
        least = "x".join(map(str, reversed(least_terminal(s.model))))
        if not fits(s.rows, s.cols, s.model):
            expected = self.judged_request()
            def shown():
                return any(shown_text(bytes(s.output[at:at + 400]), self.term).startswith(expected)
                           for at, _ in self.redraws(start))
            if not s.wait_until(lambda: shown() or s.ended(), REDRAW_BOUND) and not s.ended():
                last = self.redraws(start)[-1:]
                got = shown_text(bytes(s.output[last[0][0]:last[0][0] + 200]), self.term) if last else b"nothing"
                self.fault("redraw", f"after {why} at {size} (the screen needs {least}): not {expected!r} but {got!r}")
            return
        def drawn():
            found = self.redraws(start)
            return bool(found) and found[-1][1] == "screen"
        if not s.wait_until(lambda: drawn() or s.ended(), REDRAW_BOUND) and not s.ended():
            found = self.redraws(start)
            if not found or found[-1][1] == "request":
                what = "the request" if found else "nothing"
                self.fault("redraw", f"{what} instead of the screen after {why} at {size} (the screen needs {least})")

    # Actions.
    def send(self, data):
        """Typed on the terminal; where standard input is a pipe, mostly written to the pipe instead,
        after a pause that may outlast the program's wait for the terminal's answers."""
        if self.pipe and self.v.random() < 0.6:
            pause = self.v.uniform(0.6, 1.2) if self.v.random() < 0.2 else self.v.uniform(0, 0.1)
            self.session.feed(data.replace(b"\r", b"\n") if self.v.random() < 0.5 else data, pause)
        else:
            self.session.type(data)

    def text(self):
        data = self.rng.choice([b"1\r", b"12\r", b"5", b"abc", b"y", b"\r", b"60\r", b"-1\r"])
        self.steps.append(f"text {data!r}")
        self.send(data)

    def key(self):
        data = b"".join(self.rng.choice(KEYS) for _ in range(self.rng.randint(1, 4)))
        self.steps.append(f"keys {data!r}")
        self.send(data)

    def truncated(self):
        data = self.rng.choice(TRUNCATED)
        self.steps.append(f"a sequence cut short {data!r}")
        self.send(data)

    def paste(self):
        alphabet = b"0123456789 abcdefxyz,.+-E\r"
        data = bytes(self.rng.choice(alphabet) for _ in range(self.rng.randint(1000, 4000)))
        self.steps.append(f"a paste of {len(data)} bytes")
        self.send(data)

    def noise(self):
        choices = list(range(0x80, 0xA0)) + list(range(0xC0, 0x100)) + [0x00, 0x1B, 0x9B, 0x03]
        data = bytes(self.rng.choice(choices) for _ in range(self.rng.randint(1, 40)))
        self.steps.append(f"noise {data!r}")
        self.send(data)

    def unasked(self):
        """Only once the terminal's own answers have come, if it is asked at all: before, the program
        cannot tell typed bytes from an answer, and takes them as one."""
        s = self.session
        data = self.v.choice(UNASKED)
        answered = DEVICE_ATTRIBUTES_REPLY in b"".join(data for _, data in s.delivered) and not s.scheduled
        if self.term in ("vt52", "linux") or answered:
            self.steps.append(f"an answer nothing asked for {data!r}")
            s.type(data)

    def resize(self):
        if self.fixed_size:
            return
        s = self.session
        start = len(s.output)
        if self.rng.random() < 0.3:  # a burst that ends at the size it had
            first = (s.rows, s.cols)
            for _ in range(self.rng.randint(2, 5)):
                s.set_size(*random_size(self.rng))
            s.set_size(*first)
            why = f"a burst of resizes back to {first[1]}x{first[0]}"
        else:
            size = random_size(self.rng)
            if size == (s.rows, s.cols):
                return  # no change, no signal
            s.set_size(*size)
            why = f"a resize to {size[1]}x{size[0]}"
        self.steps.append(why)
        self.expect_shown(start, why)

    def grow_to_least(self):
        """On a terminal too small for the screen: a row or a column short of the size the screen needs,
        where the request stays, then that size, where the screen is back."""
        short = self.v.choice([(1, 0), (0, 1), (0, 0)])
        s = self.session
        if self.fixed_size or fits(s.rows, s.cols, s.model):
            return
        least_rows, least_cols = least_terminal(s.model)
        for rows, cols in [(least_rows - short[0], least_cols - short[1]), (least_rows, least_cols)]:
            if (rows, cols) == (s.rows, s.cols) or rows < 1 or cols < 1:
                continue
            start = len(s.output)
            s.set_size(rows, cols)
            why = f"a resize to {cols}x{rows}"
            self.steps.append(why)
            self.expect_shown(start, why)

    def interrupt(self):
        self.steps.append("SIGINT")
        self.session.signal(signal.SIGINT)

    def stray_continue(self):
        self.steps.append("a stray SIGCONT")
        self.session.signal(signal.SIGCONT)

    def stop(self):
        s = self.session
        if not self.as_job:
            self.steps.append("SIGTSTP (not carried out: an orphaned group)")
            s.signal(signal.SIGTSTP)
            return
        stopped_for, to_background = self.rng.uniform(0, 0.05), self.rng.random() < 0.4
        self.steps.append("a stop, " + ("bg and fg" if to_background else "fg"))
        stopped_at, stop_sent = len(s.output), time.monotonic()
        s.signal(signal.SIGTSTP)
        try:
            s.wait_report("stopped", STOP_BOUND)
        except AssertionError:
            if not s.ended():
                self.fault("stop", "SIGTSTP did not stop the job")
            return
        s.pump(stopped_for)
        if to_background:
            count = len(s.reports)
            s.shell("bg")
            s.wait_until(lambda: len(s.reports) > count or s.ended(), 0.3)
            s.pump(0.02)
        start = len(s.output)
        s.shell("fg")
        self.paused.append((stop_sent, time.monotonic()))
        self.shell_time.append((stopped_at, start))
        self.expect_shown(start, "a stop and fg")

    ACTIONS = ["text", "text", "key", "key", "truncated", "paste", "noise", "resize", "resize", "interrupt",
               "stray_continue", "stop", "stop"]

    # Ways out.
    def end_of_input(self):
        """Standard input ends, after a break in it now and then."""
        if self.v.random() < 0.3:
            self.session.feed(b"\x03", self.v.uniform(0, 0.3))
        self.session.close_input(self.v.uniform(0, 0.6))
        return "the end of standard input"

    def taken_and_idle(self):
        """The program has read everything typed and sleeps: it has done what it would with it."""
        s = self.session
        try:
            with open(f"/proc/{s.pid}/stat") as f:
                state = f.read().rsplit(")", 1)[1].split()[0]
            unread = struct.unpack("i", fcntl.ioctl(s.kept_slave, termios.FIONREAD, b"\0" * 4))[0]
        except OSError:
            return True
        return unread == 0 and not s.outbox and not s.held and state == "S"

    def end_by_break(self):
        """Ctrl-C until the break's "Hit any key" (a Ctrl-C at the banner's key wait is a key), then a
        key until the end (a key typed in the pause before the wait for one is dropped)."""
        s = self.session
        if not fits(s.rows, s.cols, s.model):
            start = len(s.output)
            s.set_size(*least_terminal(s.model))
            self.expect_shown(start, "the resize before the break")
        start = len(s.output)
        for _ in range(4):
            s.type(b"\x03")
            s.wait_until(lambda: b"Hit any key to return to system" in s.output[start:] or s.ended()
                         or self.taken_and_idle(), END_BOUND)
            if b"Hit any key to return to system" in s.output[start:] or s.ended():
                break
        deadline = time.monotonic() + END_BOUND
        while not s.wait_end(0.25) and time.monotonic() < deadline:
            s.type(b"x")
        self.allowed_signals |= {1}
        return "break"

    def end_by_signal(self, sig):
        # What was typed and not yet read is echoed once the terminal is put back: not the program's.
        self.shell_time.append((len(self.session.output), None))
        self.ending_signal_at = time.monotonic()
        self.session.signal(sig)
        self.allowed_signals |= {-sig}
        return sig.name

    def end_by_killing_the_stopped_job(self):
        s = self.session
        self.shell_time.append((len(s.output), None))
        self.ending_signal_at = time.monotonic()
        self.paused.append((self.ending_signal_at, None))
        s.signal(signal.SIGTSTP)
        try:
            s.wait_report("stopped", STOP_BOUND)
        except AssertionError:
            pass
        s.shell("kill")
        self.allowed_signals |= {-signal.SIGTERM}
        return "kill %1 of the stopped job"

    def run(self):
        s = self.session
        try:
            # Nothing before the program's first bytes: until then the line discipline echoes what is
            # typed and a SIGINT finds no handler yet. A terminal that is asked answers first (and
            # draws the random times of its answers before any step does).
            asked = self.term not in ("vt52", "linux")
            s.wait_until(lambda: (s.asked is not None if asked else bool(s.output)) or s.ended(), END_BOUND)
            s.pump(self.rng.uniform(0, 0.05))
            if self.pipe:
                s.feed(b" ", self.v.uniform(0, 1.2))  # past the banner, maybe after a long pause
            for _ in range(self.rng.randint(3, 12)):
                getattr(self, self.rng.choice(self.ACTIONS))()
                if self.v and self.v.random() < 0.15:
                    self.unasked()
                if self.v and self.v.random() < 0.1:
                    self.grow_to_least()
                s.pump(self.rng.uniform(0, 0.03))
                if s.ended():
                    break
            ways = [self.end_by_break, lambda: self.end_by_signal(signal.SIGTERM),
                    lambda: self.end_by_signal(signal.SIGHUP)]
            if self.as_job:
                ways.append(self.end_by_killing_the_stopped_job)
            if self.pipe:
                ways[0] = self.end_of_input
            way = self.rng.choice(ways)
            how = "its own end" if s.ended() else way()
            self.steps.append(f"the end: {how}")
            if not s.wait_end(END_BOUND):
                self.fault("end", f"did not end within {END_BOUND:.0f} s after {how}")
                return self.faults
            s.read_to_the_end()
            self.check(how)
        finally:
            s.close()
        return self.faults

    def programs_segments(self):
        """The program's own output, in the pieces between the shell's times (from a stop to the fg that
        follows, or from a terminating signal on), where the shell writes and the line discipline echoes
        what comes: keys typed before may reach it only then on a loaded machine. A piece that a stop
        or a signal cut short loses the sequence or character begun at its end. After an fg the program
        takes the terminal and then writes its modes, so its piece begins at the first escape sequence:
        the shell's lines and the echo, which shows Esc as "^[", hold none. A program that ends by itself
        ends with the sequences that put the terminal back: what follows them is echo too."""
        out = bytes(self.session.output)
        pieces, at = [], 0
        for start, end in self.shell_time:
            pieces.append(CUT_SEQUENCE.sub(b"", out[at:start]))
            if end is None:
                return pieces
            at = out.find(b"\x1b", end)
            if at < 0:
                return pieces
        rest = out[at:]
        last = rest.rfind(b"\x1b")
        if last >= 0:
            sequence = (VT52 if self.term == "vt52" else SEQUENCE).match(rest, last)
            rest = rest[:sequence.end() if sequence else last]
        return pieces + [rest]

    def programs_output(self):
        return b"".join(self.programs_segments())

    def answers_judged_before(self):
        """Up to when the program certainly read what the terminal sent: a program that ends by itself
        reads the answers that came before its end and waits for them from its start at least
        ANSWER_WAIT; one ended by a signal reads them until then."""
        s = self.session
        if self.ending_signal_at is not None:
            return self.ending_signal_at - READ_MARGIN
        return max(s.launched + ANSWER_WAIT, s.end_time - READ_MARGIN)

    def check(self, how):
        s = self.session
        status = s.status
        if -status in CRASH_SIGNALS or status not in self.allowed_signals | {0, 1}:
            self.fault("status", f"exit status {status} after {how}")
        if s.mode_now() != s.mode_before:
            self.fault("terminal mode", f"stty settings changed after {how}")
        for fault in mode_faults(bytes(s.output), attributes_off=ATTRIBUTES_OFF.get(self.term, b"\x1b[0m")):
            self.fault("modes", f"{fault} after {how}")
        asked = self.term not in ("vt52", "linux")
        for name in unasked_modes(bytes(s.output), keys_read=not self.pipe, asked=asked):
            self.fault("unasked", f"{name} set on {self.term}{' with a pipe' if self.pipe else ''}")
        bad = malformed(self.programs_output(), self.term)
        if bad:
            self.fault("well formed", f"unexpected output {bad[:3]}")
        if self.term == "ansi":
            past = glyphs_past(self.programs_segments(), s.cols)
            if past:
                self.fault("margins", f"glyphs in columns {sorted(set(past))[:5]} at {s.cols}x{s.rows}")
        if s.stderr:
            self.fault("stderr", bytes(s.stderr[:200]).decode(errors="replace"))
        left = s.answers_left(self.answers_judged_before(), self.paused)
        if left:
            self.fault("answers left", f"{left[:2]} in the terminal's input after {how} ({s.replies})")


def session_faults(seed):
    driver = Driver(seed)
    faults = driver.run()
    return seed, faults, driver.describe() if faults else None


def replay_hint(seed):
    return f"replay: NEWEXP=build/newexp python3 tests/robustness/random_sessions.py replay {seed}"


def run_sessions(seeds, workers=4, clean=None, described=None):
    """{check: [(seed, text), ...]} over the sessions of the seeds, a few sessions at a time; `clean`,
    a list, gets the seeds of the sessions without a fault, and `described`, a dictionary, the steps
    of each session with one."""
    found = {}
    with concurrent.futures.ProcessPoolExecutor(max_workers=workers) as pool:
        for seed, faults, description in pool.map(session_faults, seeds):
            for check, text in faults:
                found.setdefault(check, []).append((seed, text))
            if not faults and clean is not None:
                clean.append(seed)
            if faults and described is not None:
                described[seed] = description
    return found


def replay(seed):
    driver = Driver(seed)
    faults = driver.run()
    print(f"seed {seed}: {driver.describe()}")
    for check, text in faults:
        print(f"  {check}: {text}")
    print("  clean" if not faults else f"  {len(faults)} faults")


def main():
    if sys.argv[1:2] == ["replay"]:
        replay(int(sys.argv[2]))
        return
    sessions = int(sys.argv[1]) if len(sys.argv) > 1 else 1000
    first = int(sys.argv[2]) if len(sys.argv) > 2 else 0
    workers = int(sys.argv[3]) if len(sys.argv) > 3 else 4
    clean = []
    found = run_sessions(range(first, first + sessions), workers, clean)
    print(f"{len(clean)}/{sessions} sessions clean (seeds {first} to {first + sessions - 1})")
    for check, faults in sorted(found.items()):
        print(f"  {check}: {len(faults)} sessions, e.g. " + "; ".join(f"seed {s}: {t}" for s, t in faults[:3]))


if __name__ == "__main__":
    main()
