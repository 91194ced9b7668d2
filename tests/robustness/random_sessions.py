"""Randomized sessions on a pseudo-terminal: one seed gives one session (how the program runs, the
terminal's size and how it answers, what is typed, resized, signalled, and how the session ends)
and the faults found after it, each as (check, text)."""

import concurrent.futures
import random
import signal

from session import CRASH_SIGNALS, Session, malformed, mode_faults, size_request

SIZES = [(25, 80), (25, 80), (1, 1), (24, 80), (25, 79), (43, 80), (50, 132), (25, 40), (200, 500), (10, 30)]
KEYS = [b"\x1b[A", b"\x1b[B", b"\x1b[C", b"\x1b[D", b"\x1b[H", b"\x1b[F", b"\x1bOP", b"\x1bOQ", b"\x1b[15~",
        b"\x1b[2~", b"\x1b[3~", b"\x1b[1;5C", b"\x1b[99;5u", b"\x1b[3;5~", b"\x1b\x7f", b"\x1bx", b"\x7f", b"\x08",
        b"\t", b"\x1b", b"\x15", b"\x0b"]
TRUNCATED = [b"\x1b[", b"\x1b[1;", b"\x1bO", b"\x1b[15", b"\x1bP$q", b"\x1b[?62;"]


def random_size(rng):
    if rng.random() < 0.5:
        return rng.choice(SIZES)
    return rng.randint(1, 200), rng.randint(1, 500)


class Driver:
    def __init__(self, seed):
        self.seed = seed
        self.rng = rng = random.Random(seed)
        self.as_job = seed % 2 == 0
        rows, cols = rng.choice(SIZES) if rng.random() < 0.7 else random_size(rng)
        self.session = Session(as_job=self.as_job, rows=rows, cols=cols,
                               replies=rng.choice(["prompt", "late", "split", "twice", "never"]),
                               keyboard_protocol=rng.random() < 0.7, rng=rng)
        self.faults = []
        self.allowed_signals = {0}
        # Output from a stop to the fg that follows, or from a terminating signal on, where the line
        # discipline echoes what comes (typed keys, the terminal's late replies): not the program's.
        self.shell_time = []

    def fault(self, check, text):
        self.faults.append((check, text))

    def expect_redrawn(self, start, why):
        """After a continue or a resize: a terminal too small shows the request again."""
        s = self.session
        request = size_request(s.rows, s.cols, s.model)
        if request is not None and not s.ended() and not s.shows_since(start, b"\x1b[2J" + request):
            self.fault("redraw", f"size request not redrawn after {why} at {s.cols}x{s.rows}")

    # Actions.
    def text(self):
        self.session.type(self.rng.choice([b"1\r", b"12\r", b"5", b"abc", b"y", b"\r", b"60\r", b"-1\r"]))

    def key(self):
        self.session.type(b"".join(self.rng.choice(KEYS) for _ in range(self.rng.randint(1, 4))))

    def truncated(self):
        self.session.type(self.rng.choice(TRUNCATED))

    def paste(self):
        alphabet = b"0123456789 abcdefxyz,.+-E\r"
        self.session.type(bytes(self.rng.choice(alphabet) for _ in range(self.rng.randint(1000, 4000))))

    def noise(self):
        choices = list(range(0x80, 0xA0)) + list(range(0xC0, 0x100)) + [0x00, 0x1B, 0x9B, 0x03]
        self.session.type(bytes(self.rng.choice(choices) for _ in range(self.rng.randint(1, 40))))

    def resize(self):
        s = self.session
        start = len(s.output)
        if self.rng.random() < 0.3:  # a burst that ends at the size it had
            first = (s.rows, s.cols)
            for _ in range(self.rng.randint(2, 5)):
                s.set_size(*random_size(self.rng))
            s.set_size(*first)
            why = "a burst of resizes"
        else:
            size = random_size(self.rng)
            if size == (s.rows, s.cols):
                return  # no change, no signal
            s.set_size(*size)
            why = "a resize"
        self.expect_redrawn(start, why)

    def interrupt(self):
        self.session.signal(signal.SIGINT)

    def stray_continue(self):
        self.session.signal(signal.SIGCONT)

    def stop(self):
        s = self.session
        if not self.as_job:
            s.signal(signal.SIGTSTP)  # an orphaned group: the stop is not carried out
            return
        stopped_at = len(s.output)
        s.signal(signal.SIGTSTP)
        try:
            s.wait_report("stopped", 2.0)
        except AssertionError:
            if not s.ended():
                self.fault("stop", "SIGTSTP did not stop the job")
            return
        s.pump(self.rng.uniform(0, 0.05))
        if self.rng.random() < 0.4:
            count = len(s.reports)
            s.shell("bg")
            s.wait_until(lambda: len(s.reports) > count or s.ended(), 0.3)
            s.pump(0.02)
        start = len(s.output)
        s.shell("fg")
        s.pump(0.02)
        self.shell_time.append((stopped_at, len(s.output)))
        self.expect_redrawn(start, "a stop and fg")

    ACTIONS = ["text", "text", "key", "key", "truncated", "paste", "noise", "resize", "resize", "interrupt",
               "stray_continue", "stop", "stop"]

    # Ways out.
    def end_by_break(self):
        s = self.session
        start = len(s.output)
        if size_request(s.rows, s.cols, s.model) is not None:
            s.set_size(*s.model)
        for _ in range(3):
            s.type(b"\x03")
            if s.shows_since(start, b"Hit any key to return to system", 0.3) or s.ended():
                break
        for _ in range(12):  # the first keys may fall into the pause before the wait for a key
            if s.wait_end(0.25):
                break
            s.type(b"x")
        self.allowed_signals |= {1}
        return "break"

    def end_by_signal(self, sig):
        # What was typed and not yet read is echoed once the terminal is put back: not the program's.
        self.shell_time.append((len(self.session.output), None))
        self.session.signal(sig)
        self.allowed_signals |= {-sig}
        return sig.name

    def end_by_killing_the_stopped_job(self):
        s = self.session
        self.shell_time.append((len(s.output), None))
        s.signal(signal.SIGTSTP)
        try:
            s.wait_report("stopped", 2.0)
        except AssertionError:
            pass
        s.shell("kill")
        self.allowed_signals |= {-signal.SIGTERM}
        return "kill %1 of the stopped job"

    def run(self):
        s = self.session
        try:
            # Nothing before the program's first bytes: until then the line discipline echoes what is
            # typed and a SIGINT finds no handler yet.
            s.wait_until(lambda: s.output or s.ended(), 10)
            s.pump(self.rng.uniform(0, 0.05))
            for _ in range(self.rng.randint(3, 12)):
                getattr(self, self.rng.choice(self.ACTIONS))()
                s.pump(self.rng.uniform(0, 0.03))
                if s.ended():
                    break
            ways = [self.end_by_break, lambda: self.end_by_signal(signal.SIGTERM),
                    lambda: self.end_by_signal(signal.SIGHUP)]
            if self.as_job:
                ways.append(self.end_by_killing_the_stopped_job)
            how = "its own end" if s.ended() else self.rng.choice(ways)()
            if not s.wait_end(3.0):
                self.fault("end", f"did not end within 3 s after {how}")
                return self.faults
            s.pump(0.02)
            self.check(how)
        finally:
            s.close()
        return self.faults

    def programs_output(self):
        kept, at = bytearray(), 0
        for start, end in self.shell_time:
            kept += self.session.output[at:start]
            at = len(self.session.output) if end is None else end
        return kept + self.session.output[at:]

    def check(self, how):
        s = self.session
        status = s.status
        if -status in CRASH_SIGNALS or status not in self.allowed_signals | {0, 1}:
            self.fault("status", f"exit status {status} after {how}")
        if s.mode_now() != s.mode_before:
            self.fault("terminal mode", f"stty settings changed after {how}")
        for fault in mode_faults(bytes(s.output)):
            self.fault("modes", f"{fault} after {how}")
        bad = malformed(self.programs_output())
        if bad:
            self.fault("well formed", f"unexpected output {bad[:3]}")
        if s.stderr:
            self.fault("stderr", bytes(s.stderr[:200]).decode(errors="replace"))


def session_faults(seed):
    return seed, Driver(seed).run()


def run_sessions(seeds, workers=4):
    """{check: [(seed, text), ...]} over the sessions of the seeds, a few sessions at a time."""
    found = {}
    with concurrent.futures.ProcessPoolExecutor(max_workers=workers) as pool:
        for seed, faults in pool.map(session_faults, seeds):
            for check, text in faults:
                found.setdefault(check, []).append((seed, text))
    return found
