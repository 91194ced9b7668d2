"""A signal at every terminal call of a whole session, from the first at start to the last at the
end: whenever it comes, the terminal is left as it was found. strace delivers the signal at the
n-th call of one kind (ioctl: the terminal's modes and size; write: the bytes sent to it)."""

import concurrent.futures
import os
import shutil
import signal
import tempfile
import time
import unittest

from session import Session, mode_faults

# How long the end may take after what ends the program, on a loaded machine: only a fault waits so long.
END_BOUND = 20.0


def press_until_the_end(s, keys=b"x"):
    """Types `keys` until the program has ended (a key that falls into the pause before the break's wait
    for a key is dropped)."""
    deadline = time.monotonic() + END_BOUND
    while not s.wait_end(0.25) and time.monotonic() < deadline:
        s.type(keys)


def short_session(strace):
    """A short session (banner, key, break, key) under strace: its exit status, what it left behind
    and its standard error."""
    s = Session(as_job=False, wrapper=["strace", "-qq", *strace, "--"])
    try:
        # Each key once its prompt shows (or after a while: a terminal call that failed may have
        # kept the prompt from the screen, and the program must still end).
        for expected, key in [(b"Press any key to continue", b" "), (b"Enter Class:", b"\x03"),
                              (b"Hit any key to return to system", None)]:
            s.wait_until(lambda: expected in s.output or s.ended(), 2)
            if s.ended():
                break
            if key:
                s.type(key)
        # A Ctrl-C too, for a program that is still at the entry (its prompt came late): it breaks, and
        # at the break's wait it is the key that ends the program.
        press_until_the_end(s, b"\x03x")
        if not s.ended():
            s.status = "still running"
        s.read_to_the_end()
        return s.status, faults_of(s), bytes(s.stderr)
    finally:
        s.close()


def faults_of(s):
    faults = []
    if s.status not in (0, -signal.SIGTERM):
        faults.append(f"exit status {s.status}")
    if s.mode_now() != s.mode_before:
        faults.append("stty settings changed")
    return faults + mode_faults(bytes(s.output))


def calls_in_a_session(call):
    with tempfile.TemporaryDirectory(prefix="newexp-strace-") as d:
        log = os.path.join(d, "log")
        status, faults, _ = short_session(["-o", log, "-e", f"trace={call}"])
        assert (status, faults) == (0, []), f"the session alone: {status} {faults}"
        with open(log) as f:
            return sum(1 for line in f if line.startswith(call + "("))


def signal_at(call, n):
    return short_session(["-o", "/dev/null", "-e", f"trace={call}", "-e", f"inject={call}:signal=SIGTERM:when={n}"])


def each_call(call, session, workers=4):
    """session(call, n) for every n-th call of a short session (a few calls more or fewer in one run
    are no matter: a run that the n-th call does not reach ends normally), a few at a time."""
    steps = range(1, calls_in_a_session(call) + 3)
    with concurrent.futures.ProcessPoolExecutor(max_workers=workers) as pool:
        return dict(zip(steps, pool.map(session, [call] * len(steps), steps)))


def step_through(call):
    """{n: faults} for a signal at each n-th call of the session."""
    return {n: faults for n, (_, faults, _) in each_call(call, signal_at).items() if faults}


@unittest.skipUnless(shutil.which("strace"), "needs strace")
class SignalAtEveryTerminalCall(unittest.TestCase):
    def test_sigterm_at_each_ioctl(self):
        self.assertEqual(step_through("ioctl"), {})

    def test_sigterm_at_each_write(self):
        self.assertEqual(step_through("write"), {})


if __name__ == "__main__":
    unittest.main()
