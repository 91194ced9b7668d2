"""Randomized sessions on a pseudo-terminal: one seed gives one session (how the program runs, the
terminal's kind, size and how it answers, whether standard input is a pipe fed slowly, what is typed,
resized, signalled, and how the session ends) and the faults found after it, each as (check, text).

Run alone, it measures: `random_sessions.py [SESSIONS] [FIRST_SEED] [WORKERS]` prints how many of the
sessions ended clean, and the faults found by check."""

import concurrent.futures
import random
import signal
import sys

from session import (CRASH_SIGNALS, DEVICE_ATTRIBUTES_REPLY, Session, glyphs_past, malformed, mode_faults, size_request,
                     unasked_modes)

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


def random_size(rng):
    if rng.random() < 0.5:
        return rng.choice(SIZES)
    return rng.randint(1, 200), rng.randint(1, 500)


class Driver:
    """`variants`: besides the sessions of an xterm-compatible terminal with standard input on it (the
    only kind without), other terminals, a slow standard input pipe, every query answered, answers
    that trickle in or come after the program's wait for them, and answer-like bytes typed. They are
    drawn from a random source of their own, so that a seed's session is the same without them."""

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
        self.session = Session(as_job=self.as_job, rows=rows, cols=cols, replies=replies,
                               keyboard_protocol=rng.random() < 0.7, rng=rng, term=self.term,
                               full_answers=full_answers, pipe_input=self.pipe)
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
        erase = ERASE.get(self.term, b"\x1b[2J")
        if request is not None and not s.ended() and not s.shows_since(start, erase + request):
            self.fault("redraw", f"size request not redrawn after {why} at {s.cols}x{s.rows}")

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
        self.send(self.rng.choice([b"1\r", b"12\r", b"5", b"abc", b"y", b"\r", b"60\r", b"-1\r"]))

    def key(self):
        self.send(b"".join(self.rng.choice(KEYS) for _ in range(self.rng.randint(1, 4))))

    def truncated(self):
        self.send(self.rng.choice(TRUNCATED))

    def paste(self):
        alphabet = b"0123456789 abcdefxyz,.+-E\r"
        self.send(bytes(self.rng.choice(alphabet) for _ in range(self.rng.randint(1000, 4000))))

    def noise(self):
        choices = list(range(0x80, 0xA0)) + list(range(0xC0, 0x100)) + [0x00, 0x1B, 0x9B, 0x03]
        self.send(bytes(self.rng.choice(choices) for _ in range(self.rng.randint(1, 40))))

    def unasked(self):
        """Only once the terminal's own answers have come, if it is asked at all: before, the program
        cannot tell typed bytes from an answer, and takes them as one."""
        s = self.session
        answered = DEVICE_ATTRIBUTES_REPLY in b"".join(data for _, data in s.delivered) and not s.scheduled
        if self.term in ("vt52", "linux") or answered:
            s.type(self.v.choice(UNASKED))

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
    def end_of_input(self):
        """Standard input ends, after a break in it now and then."""
        if self.v.random() < 0.3:
            self.session.feed(b"\x03", self.v.uniform(0, 0.3))
        self.session.close_input(self.v.uniform(0, 0.6))
        return "the end of standard input"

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
            if self.pipe:
                s.feed(b" ", self.v.uniform(0, 1.2))  # past the banner, maybe after a long pause
            for _ in range(self.rng.randint(3, 12)):
                getattr(self, self.rng.choice(self.ACTIONS))()
                if self.v and self.v.random() < 0.15:
                    self.unasked()
                s.pump(self.rng.uniform(0, 0.03))
                if s.ended():
                    break
            ways = [self.end_by_break, lambda: self.end_by_signal(signal.SIGTERM),
                    lambda: self.end_by_signal(signal.SIGHUP)]
            if self.as_job:
                ways.append(self.end_by_killing_the_stopped_job)
            if self.pipe:
                ways[0] = self.end_of_input
            how = "its own end" if s.ended() else self.rng.choice(ways)()
            if not s.wait_end(3.0 + (2.5 if self.pipe else 0)):  # a slow pipe is fed to its end first
                self.fault("end", f"did not end within 3 s after {how}")
                return self.faults
            s.pump(0.02)
            self.check(how)
        finally:
            s.close()
        return self.faults

    def programs_segments(self):
        """The output less what came in the shell's time, in the pieces between."""
        kept, at = [], 0
        for start, end in self.shell_time:
            kept.append(bytes(self.session.output[at:start]))
            at = len(self.session.output) if end is None else end
        return kept + [bytes(self.session.output[at:])]

    def programs_output(self):
        return b"".join(self.programs_segments())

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
        left = s.answers_left()
        if left:
            self.fault("answers left", f"{left[:2]} in the terminal's input after {how} ({s.replies})")


def session_faults(seed):
    return seed, Driver(seed).run()


def run_sessions(seeds, workers=4, clean=None):
    """{check: [(seed, text), ...]} over the sessions of the seeds, a few sessions at a time; `clean`,
    a list, gets the seeds of the sessions without a fault."""
    found = {}
    with concurrent.futures.ProcessPoolExecutor(max_workers=workers) as pool:
        for seed, faults in pool.map(session_faults, seeds):
            for check, text in faults:
                found.setdefault(check, []).append((seed, text))
            if not faults and clean is not None:
                clean.append(seed)
    return found


def main():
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
