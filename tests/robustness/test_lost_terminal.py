"""A terminal that goes away, stops reading, or a job that is killed while stopped: the program ends
within a second, and puts back what can be put back."""

import os
import signal
import subprocess
import tempfile
import unittest

from session import Session, mode_faults

BANNER = b"Press any key to continue"


def ignore(*signals):
    def setup():
        for sig in signals:
            signal.signal(sig, signal.SIG_IGN)
    return setup


class Base(unittest.TestCase):
    def session(self, **options):
        s = Session(**options)
        self.addCleanup(s.close)
        self.assertTrue(s.shows_since(0, BANNER, 10), "the banner")
        return s

    def assert_ends_within_a_second(self, s, statuses):
        self.assertTrue(s.wait_end(1.0), "the program did not end within a second")
        self.assertIn(s.status, statuses)


class VanishedTerminal(Base):
    def close_master(self, s):
        os.close(s.master)
        s.master = None

    def test_controlling_terminal_closed_with_its_hangup(self):
        s = self.session(as_job=False)
        self.close_master(s)
        self.assert_ends_within_a_second(s, {-signal.SIGHUP})

    def test_other_terminal_closed_then_a_hangup(self):
        s = self.session(as_job=False, controlling=False)
        self.close_master(s)
        s.signal(signal.SIGHUP)
        self.assert_ends_within_a_second(s, {-signal.SIGHUP})

    def test_other_terminal_closed_without_a_hangup(self):
        s = self.session(as_job=False, controlling=False)
        self.close_master(s)
        self.assert_ends_within_a_second(s, {1})
        self.assertIn(b"newexp: ", bytes(s.stderr))

    def test_controlling_terminal_closed_with_the_hangup_ignored(self):
        s = self.session(as_job=False, preexec=ignore(signal.SIGHUP))
        self.close_master(s)
        self.assert_ends_within_a_second(s, {1})


class StalledTerminal(Base):
    def test_sigterm_ends_a_program_whose_terminal_does_not_read(self):
        s = self.session(as_job=False)
        # The terminal stops reading: its queue from the program is filled to the brim.
        slave = os.open(s.slave_name, os.O_WRONLY | os.O_NONBLOCK | os.O_NOCTTY)
        self.addCleanup(os.close, slave)
        for size in (4096, 256, 16, 1):
            try:
                while True:
                    os.write(slave, b"x" * size)
            except BlockingIOError:
                pass
        s.signal(signal.SIGTERM)
        try:
            status = s.proc.wait(timeout=1.0)
        except subprocess.TimeoutExpired:
            self.fail("the program did not end within a second")
        self.assertEqual(status, -signal.SIGTERM)


class StoppedJob(Base):
    def assert_put_back(self, s):
        s.read_to_the_end()
        self.assertEqual(s.mode_now(), s.mode_before, "stty settings")
        self.assertEqual(mode_faults(bytes(s.output)), [])

    def test_kill_of_the_stopped_job_ends_it(self):
        s = self.session(as_job=True)
        s.signal(signal.SIGTSTP)
        s.wait_report("stopped")
        s.shell("kill")
        self.assert_ends_within_a_second(s, {-signal.SIGTERM})
        self.assert_put_back(s)

    def test_kill_of_a_job_continued_in_the_background_and_stopped_again(self):
        s = self.session(as_job=True)
        s.signal(signal.SIGTSTP)
        s.wait_report("stopped")
        s.shell("bg")  # it takes the terminal again and is stopped for it
        s.wait_report("stopped")
        s.shell("kill")
        self.assert_ends_within_a_second(s, {-signal.SIGTERM})
        self.assert_put_back(s)

    def test_sigterm_while_stopped_then_fg(self):
        s = self.session(as_job=True)
        s.signal(signal.SIGTSTP)
        s.wait_report("stopped")
        s.signal(signal.SIGTERM)
        s.shell("fg")
        self.assert_ends_within_a_second(s, {-signal.SIGTERM})
        self.assert_put_back(s)


class LongRestore(Base):
    def test_a_long_cursor_show_string_is_sent_whole_by_a_terminating_signal(self):
        # A terminal whose entry shows the cursor with a long string (here, padded with resets).
        cnorm = "\\E[0m" * 150 + "\\E[?12l\\E[?25h"
        with tempfile.TemporaryDirectory(prefix="newexp-terminfo-") as d:
            source = os.path.join(d, "long.src")
            with open(source, "w") as f:
                f.write(f"long-cnorm|a terminal that shows its cursor at length,\n\tcnorm={cnorm}, use=xterm-256color,\n")
            subprocess.run(["tic", "-x", "-o", d, source], check=True, capture_output=True)
            s = self.session(as_job=False, env={"TERM": "long-cnorm", "TERMINFO": d})
            start = len(s.output)
            s.signal(signal.SIGTERM)
            self.assert_ends_within_a_second(s, {-signal.SIGTERM})
            s.read_to_the_end()
        sent = bytes(s.output[start:])
        self.assertTrue(sent.endswith(b"\x1b[0m" * 150 + b"\x1b[?12l\x1b[?25h"),
                        f"{len(sent)} bytes sent, ending {sent[-40:]!r}")


class IgnoredAtStart(Base):
    def test_a_terminating_signal_ignored_at_start_stays_ignored(self):
        for sig in (signal.SIGHUP, signal.SIGTERM):
            with self.subTest(signal=sig.name):
                s = self.session(as_job=False, preexec=ignore(sig))
                s.signal(sig)
                start = len(s.output)
                s.type(b" ")
                self.assertTrue(s.shows_since(start, b"Enter Class:", 5), "the program goes on")
                self.assertFalse(s.ended())

    def test_sigint_stays_the_break_key_when_ignored_at_start(self):
        s = self.session(as_job=False, preexec=ignore(signal.SIGINT))
        s.type(b" ")
        self.assertTrue(s.shows_since(0, b"Enter Class:", 5))
        s.signal(signal.SIGINT)
        self.assertTrue(s.shows_since(0, b"Hit any key to return to system", 5))


if __name__ == "__main__":
    unittest.main()
