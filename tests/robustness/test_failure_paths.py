"""System calls that fail: each failure gets a defined recovery, or a clear message on standard error
and exit status 1, and the terminal is left as it was found. strace makes the calls fail."""

import functools
import shutil
import subprocess
import unittest

from session import NEWEXP, Session, mode_faults
from test_start_end_windows import END_BOUND, each_call, press_until_the_end, short_session


def sanitized_build():
    """The sanitize build's runtime makes write() calls of its own (to a pipe of its own, to test memory),
    so there the n-th write is not always the program's."""
    with open(NEWEXP, "rb") as program:
        return b"__asan_init" in program.read()


def traced(*strace):
    return ["strace", "-qq", "-o", "/dev/null", *strace, "--"]


@unittest.skipUnless(shutil.which("strace"), "needs strace")
class FailurePaths(unittest.TestCase):
    def session(self, strace, **options):
        s = Session(as_job=False, wrapper=traced(*strace), **options)
        self.addCleanup(s.close)
        return s

    def assert_failed_clearly(self, s, message):
        self.assertTrue(s.wait_end(END_BOUND), "the program did not end")
        self.assertEqual(s.status, 1)
        s.read_to_the_end()
        self.assertIn(message, bytes(s.stderr))
        self.assertEqual(s.mode_now(), s.mode_before, "stty settings")
        self.assertEqual(mode_faults(bytes(s.output)), [])

    def test_no_signal_pipe(self):
        s = self.session(["-e", "trace=pipe,pipe2", "-e", "inject=pipe,pipe2:error=EMFILE"])
        self.assert_failed_clearly(s, b"newexp: cannot make the signal pipe: Too many open files\n")
        self.assertEqual(bytes(s.output), b"", "nothing sent to the terminal")

    def test_terminal_check_of_standard_input_fails(self):
        # The second ioctl is isatty() of standard input, which is the terminal standard output is:
        # still the keyboard, not a redirection whose keys the reader of the answers would take.
        s = self.session(["-e", "trace=ioctl", "-e", "inject=ioctl:error=EIO:when=2"])
        for prompt, key in [(b"Press any key to continue", b" "), (b"Enter Class:", b"1\r"),
                            (b"Enter Race:", b"\x03")]:
            self.assertTrue(s.wait_until(lambda: prompt in s.output, END_BOUND), prompt)
            s.type(key)
        self.assertTrue(s.wait_until(lambda: b"Hit any key to return to system" in s.output, END_BOUND))
        press_until_the_end(s)
        s.read_to_the_end()
        self.assertEqual(s.status, 0)
        self.assertEqual(s.mode_now(), s.mode_before, "stty settings")
        self.assertEqual(mode_faults(bytes(s.output)), [])

    def test_poll_of_redirected_input_fails(self):
        s = self.session(["-e", "trace=poll,ppoll", "-e", "inject=poll,ppoll:error=ENOMEM"],
                         stdin=subprocess.PIPE)
        self.assert_failed_clearly(s, b"newexp: ")

    def test_poll_of_the_keyboard_fails(self):
        s = self.session(["-e", "trace=poll,ppoll", "-e", "inject=poll,ppoll:error=ENOMEM:when=4+"])
        s.type(b" ")
        self.assert_failed_clearly(s, b"newexp: ")


def fail_at(call, n, error):
    return short_session(["-o", "/dev/null", "-e", f"trace={call}", "-e", f"inject={call}:error={error}:when={n}"])


def failing_each(call, error):
    """{n: faults} for the n-th `call` of a short session failing with `error`. An end with status 0
    leaves the terminal as it was found; an end with status 1 says why (the terminal may be gone,
    so what it was left with is not asked)."""
    found = {}
    for n, (status, faults, stderr) in each_call(call, functools.partial(fail_at, error=error)).items():
        if status == 1:
            faults = [] if b"newexp: " in stderr else ["status 1 without a message"]
        elif status != 0:
            faults.append(f"exit status {status}")
        if faults:
            found[n] = faults
    return found


@unittest.skipUnless(shutil.which("strace"), "needs strace")
class EachTerminalCallFailing(unittest.TestCase):
    def test_each_ioctl_failing(self):
        self.assertEqual(failing_each("ioctl", "EIO"), {})

    @unittest.skipIf(sanitized_build(), "the sanitizer runtime's own writes would fail too")
    def test_each_write_failing(self):
        self.assertEqual(failing_each("write", "EIO"), {})


if __name__ == "__main__":
    unittest.main()
