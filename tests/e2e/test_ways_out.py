"""Every way out leaves the terminal exactly as it was found (tmux, 80x25)."""

import os
import shlex
import signal
import tempfile
import unittest

from harness import NEWEXP, Tmux, process_state, send_signal, wait_until


class WaysOut(unittest.TestCase):
    def start(self, command=None):
        t = Tmux()
        self.addCleanup(t.close)
        t.start(command)
        return t

    def at_class_prompt(self):
        return self.start().to_class_prompt()

    def assert_restored(self, t, status):
        self.assertEqual(t.exit_status(), status)
        before, after = t.modes()
        self.assertEqual(before, after, "stty -g")
        t.wait_for(lambda rows: any("END" in r for r in rows), what="the shell after the program")
        self.assertTrue(t.cursor()[2], "cursor visible")
        self.assertEqual(t.scroll_region(), (1, 25))
        self.assertEqual(t.attributes_after_exit().replace("\x1b[39m", "").replace("\x1b[49m", "")
                         .replace("\x1b[0m", "").strip(), "END", "attributes reset")

    def test_answer_n(self):
        t = self.at_class_prompt()
        for line in ["1", "1", "2", "3", "n"]:
            t.text(line)
            t.keys("Enter")
        self.assert_restored(t, 0)

    def test_break(self):
        t = self.at_class_prompt()
        t.keys("C-c")
        t.wait_for_text(18, "Hit any key to return to system")
        t.press_until_exit(lambda: t.text("x"))
        self.assert_restored(t, 0)

    def test_end_of_input_at_the_key_wait(self):
        t = self.start(f"{shlex.quote(NEWEXP)} < /dev/null")
        self.assert_restored(t, 0)

    def test_input_past_end_of_file(self):
        with tempfile.NamedTemporaryFile("wb", suffix=".in", delete=False) as f:
            f.write(b"\n1\n")
        self.addCleanup(os.unlink, f.name)
        t = self.start(f"{shlex.quote(NEWEXP)} < {shlex.quote(f.name)}")
        self.assert_restored(t, 1)
        self.assertIn("Input past end of file", "\n".join(t.rows()))

    def test_terminating_signals(self):
        for sig in [signal.SIGTERM, signal.SIGHUP, signal.SIGSEGV, signal.SIGABRT]:
            with self.subTest(signal=sig.name):
                t = self.at_class_prompt()
                t.text("12")
                t.wait_for_text(17, "Enter Class: 12")
                os.kill(t.pid(), sig)
                self.assert_restored(t, 128 + sig)

    def test_a_closed_standard_output_ends_quietly_as_by_sigpipe(self):
        """`newexp | head -1` on the terminal: the terminal is put back, nothing is said, and the status is
        SIGPIPE's."""
        t = Tmux()
        self.addCleanup(t.close)
        err, first = os.path.join(t.dir, "err"), os.path.join(t.dir, "first")
        pipeline = f"{shlex.quote(NEWEXP)} 2> {shlex.quote(err)} | head -1 > {shlex.quote(first)}"
        go = shlex.quote(os.path.join(t.dir, "go"))
        # The screen goes to standard output, and the terminal shows only the program's start, cleared:
        # the program starts once the shell has shown something.
        t.start(f"printf GO; while [ ! -e {go} ]; do sleep 0.02; done; "
                f"bash -c {shlex.quote(pipeline + '; exit ${PIPESTATUS[0]}')}")
        open(os.path.join(t.dir, "go"), "w").close()
        t.wait_for(lambda rows: not any(r.strip() for r in rows), what="the terminal cleared")
        # Enter at the banner, then empty entries: each writes to the pipe, the first after head's end fails.
        t.press_until_exit(lambda: t.keys("Enter"))
        self.assert_restored(t, 128 + signal.SIGPIPE)
        with open(err, "rb") as f:
            self.assertEqual(f.read(), b"")
        with open(first, "rb") as f:
            self.assertEqual(f.read(), b" " * 29 + b"Tarvonel Exp Charts\r\n")

    def test_sigint_at_each_state(self):
        t = self.start()
        t.wait_for_text(23, "Press any key to continue")
        pid = t.pid()
        send_signal(pid, signal.SIGINT)  # the key wait: discarded
        t.text(" ")
        t.wait_for_text(17, "Enter Class:")
        t.text("1")
        t.keys("Enter")
        t.wait_for_text(13, "Enter Race:")
        send_signal(pid, signal.SIGINT)  # an entry: break
        t.wait_for_text(14, "Hit any key to return to system")
        self.assertEqual(t.rows()[12], "Enter Race: *Break*")
        t.press_until_exit(lambda: os.kill(pid, signal.SIGINT))  # the wait for a key: a key like any other
        self.assert_restored(t, 0)

    def test_stop_and_continue_restores_and_takes_the_terminal_again(self):
        t = self.at_class_prompt()
        t.text("4")
        t.wait_for_text(17, "Enter Class: 4")
        pid = t.pid()
        # Taking the terminal again draws the whole screen, the class menu with it. Here the shell runs
        # the program without job control, so the system drops the stop (an orphaned process group),
        # and the program takes the terminal again at once, as it would on SIGCONT.
        logged = t.log_output()
        redraws = lambda: logged().count(b"Mystic")
        os.kill(pid, signal.SIGTSTP)
        wait_until(lambda: process_state(pid) == "T" or redraws() > 0, "the program to stop")
        after_stop = redraws()
        os.kill(pid, signal.SIGCONT)
        wait_until(lambda: redraws() > after_stop, "the program to take the terminal again")
        t.text("2")
        t.wait_for_text(17, "Enter Class: 42")
        t.keys("C-u")
        t.text("1")
        t.keys("Enter")
        t.wait_for_text(13, "Enter Race:")


class OddTerminals(unittest.TestCase):
    def test_a_small_terminal_is_asked_to_grow_and_then_redrawn(self):
        t = Tmux(width=70, height=20)
        self.addCleanup(t.close)
        t.start()
        rows = t.wait_for(lambda rows: rows[0].startswith("Please enlarge"), what="the request")
        self.assertEqual(rows[0], "Please enlarge the terminal to at least 80x24 (it is 70x20)")
        t.resize(80, 25)
        t.wait_for_text(23, "Press any key to continue")
        self.assertEqual(t.rows()[0], " " * 29 + "Tarvonel Exp Charts")

    def test_a_large_terminal_shows_the_screen_at_the_top_left(self):
        t = Tmux(width=100, height=30)
        self.addCleanup(t.close)
        t.start()
        rows = t.wait_for_text(23, "Press any key to continue")
        self.assertEqual(rows[0], " " * 29 + "Tarvonel Exp Charts")
        t.text(" ")
        t.text("1")
        t.keys("Enter")
        t.text("1")
        t.keys("Enter")
        t.text("2")
        t.keys("Enter")
        t.text("50")
        t.keys("Enter")
        rows = t.wait_for_text(24, "Another Chart? [Y/N]")
        self.assertEqual(rows[24:], [""] * 6, "rows 25 and below stay blank")

    def test_unset_and_unknown_term(self):
        for command in [f"env -u TERM {shlex.quote(NEWEXP)}", f"env TERM=no-such-terminal {shlex.quote(NEWEXP)}"]:
            with self.subTest(command=command):
                t = Tmux()
                self.addCleanup(t.close)
                t.start(command)
                t.wait_for_text(23, "Press any key to continue")
                t.keys("F1")
                t.wait_for_text(17, "Enter Class:")
                t.text("7")
                t.keys("Left", "Home", "IC")
                t.text("1")
                t.wait_for_text(17, "Enter Class: 17")


if __name__ == "__main__":
    unittest.main()
