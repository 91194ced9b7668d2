"""Small terminals. The 80x25 screen on a terminal of 80x24 (tmux): a 24-row window on rows 1-24, or on
rows 2-25 while row 25 holds something or the cursor. A smaller terminal is asked to grow, and the
request stays whole whatever happens to the terminal meanwhile."""

import fcntl
import os
import shutil
import signal
import struct
import termios
import time
import unittest

from harness import Tmux
from pty_terminal import PtyRun, entry_ready, visible_text

TITLE = " " * 29 + "Tarvonel Exp Charts"
LABELS = "1       2       3       4       5       6       7       8       9       10"


REQUEST = "Please enlarge the terminal to at least 80x24 (it is 80x20)"


def wait_until(predicate, what, timeout=10.0):
    deadline = time.time() + timeout
    while time.time() < deadline:
        if predicate():
            return
        time.sleep(0.02)
    raise AssertionError(f"timed out waiting for {what}")


def process_state(pid):
    with open(f"/proc/{pid}/stat") as f:
        return f.read().rsplit(")", 1)[1].split()[0]


class InTmux(unittest.TestCase):
    size = (80, 24)

    def setUp(self):
        self.t = Tmux(width=self.size[0], height=self.size[1])
        self.addCleanup(self.remove_leftovers)
        self.addCleanup(self.t.close)

    def remove_leftovers(self):
        """What the killed tmux server leaves: its directory and its socket file."""
        shutil.rmtree(self.t.dir, ignore_errors=True)
        socket = os.path.join(os.environ.get("TMUX_TMPDIR", "/tmp"), f"tmux-{os.getuid()}", self.t.socket)
        if os.path.exists(socket):
            os.remove(socket)


class SmallWindow(InTmux):
    def full_chart(self):
        """Class 1, race 1, levels 2 to 50: the another-chart question ends up on row 24."""
        t = self.t
        t.start()
        t.wait_for_text(23, "Press any key to continue")
        t.text(" ")
        t.wait_for_text(17, "Enter Class:")
        for prompt_row, prompt, answer in [(17, "Enter Class:", "1"), (13, "Enter Race:", "1"),
                                           (14, "Enter level to begin at:", "2"),
                                           (15, "Enter level to end at:", "50")]:
            t.wait_for_text(prompt_row, prompt)
            t.text(answer)
            t.keys("Enter")
        return t.wait_for_text(24, "Another Chart? [Y/N]")

    def test_banner(self):
        t = self.t.start()
        rows = t.wait_for_text(23, "Press any key to continue")
        self.assertEqual(rows[0], TITLE)
        self.assertEqual(rows[2], " " * 33 + "Version 1.1")
        self.assertFalse(t.cursor()[2], "the cursor is hidden during the key wait")

    def test_full_chart_scrolls_rows_1_to_24(self):
        rows = self.full_chart()
        self.assertEqual(rows[0], "  29       14353120")
        self.assertEqual(rows[21], "  50       270145549")
        self.assertEqual(rows[22], "")
        self.assertEqual(self.t.cursor(), (24, 22, True))

    def test_ctrl_t_moves_the_window_to_rows_2_to_25_and_back(self):
        t = self.t
        t.start().to_class_prompt()
        t.keys("C-t")
        rows = t.wait_for_text(24, LABELS)
        self.assertEqual(rows[0], "[2] Witchunter")
        self.assertEqual(rows[15], "Enter Class:")
        self.assertEqual(t.cursor(), (16, 14, True))
        t.keys("C-t")
        rows = t.wait_for_text(1, "[1] Warrior")
        self.assertEqual(rows[16], "Enter Class:")
        self.assertEqual(rows[23], "")
        self.assertEqual(t.cursor(), (17, 14, True))

    def test_break_message_on_row_25(self):
        t = self.t
        self.full_chart()
        t.keys("C-c")
        rows = t.wait_for_text(24, "Hit any key to return to system")
        self.assertEqual(rows[22], "Another Chart? [Y/N] *Break*")
        self.assertEqual(rows[0], "  30       16506089")
        # The key that ends the program is taken once the break's pause is over: press until it ends.
        status = None
        for _ in range(30):
            if status is not None:
                break
            t.text("k")
            try:
                status = t.exit_status(timeout=0.5)
            except AssertionError:
                pass
        self.assertEqual(status, 0)
        before, after = t.modes()
        self.assertEqual(before, after)


class SizeRequest(InTmux):
    size = (80, 20)

    def request_shown(self):
        t = self.t.start()
        return t.wait_for(lambda rows: rows[0] == REQUEST and not any(rows[1:]), what="the request alone")

    def test_redrawn_after_a_stop_and_continue(self):
        t = self.t
        self.request_shown()
        pid = t.pid()
        # SIGSTOP: a job of a shell without job control is in an orphaned group, which SIGTSTP does not
        # stop. The continue is the same.
        os.kill(pid, signal.SIGSTOP)
        wait_until(lambda: process_state(pid) == "T", "the program to stop")
        # What a shell writes meanwhile ("Stopped", the fg command line).
        tty = t.tmux("display-message", "-p", "#{pane_tty}").stdout.strip()
        with open(tty, "w") as f:
            f.write("\r\n[1]+  Stopped   newexp\r\n$ fg\r\n")
        t.wait_for(lambda rows: any("Stopped" in r for r in rows), what="the shell's lines")
        os.kill(pid, signal.SIGCONT)
        t.wait_for(lambda rows: rows[0] == REQUEST and not any(rows[1:]), what="the request alone again")


class OnAPty(unittest.TestCase):
    """The program on a bare pseudo-terminal, where the test sees every byte it sends."""

    def setUp(self):
        self.run_ = PtyRun()
        self.run_.wait_for(b"Press any key to continue")

    def set_size(self, rows, cols=80, signal_it=True):
        fcntl.ioctl(self.run_.master, termios.TIOCSWINSZ, struct.pack("HHHH", rows, cols, 0, 0))
        if signal_it:
            os.kill(self.run_.proc.pid, signal.SIGWINCH)

    def keys_taken_and_idle(self):
        """The program has read every byte typed and sleeps again: it has done all it would do with them."""
        pid = self.run_.proc.pid
        slave = os.open(os.readlink(f"/proc/{pid}/fd/0"), os.O_RDWR | os.O_NOCTTY)
        try:
            unread = struct.unpack("i", fcntl.ioctl(slave, termios.FIONREAD, b"\0" * 4))[0]
        finally:
            os.close(slave)
        return unread == 0 and process_state(pid) == "S"

    def end(self):
        """A break at an entry, and the key that ends the program."""
        self.run_.type(b"\x03", until=b"Hit any key to return to system")
        self.run_.press_until_exit(b"k")
        self.assertEqual(self.run_.finish(), 0)

    def test_the_request_is_redrawn_after_resizes_that_end_at_its_size(self):
        run = self.run_
        mark = len(run.output)
        self.set_size(20)
        run.wait_for(REQUEST.encode(), since=mark)
        mark = len(run.output)
        # Narrower (which cuts the line on a real terminal) and back before the program looks.
        self.set_size(20, cols=20, signal_it=False)
        self.set_size(20)
        run.wait_for(REQUEST.encode(), since=mark)
        mark = len(run.output)
        self.set_size(25)
        run.wait_for(b"Press any key to continue", since=mark)
        run.type(b" ", until=entry_ready(b"Enter Class:"))
        self.end()

    def test_keys_typed_meanwhile_act_on_the_redrawn_screen(self):
        run = self.run_
        mark = len(run.output)
        self.set_size(20)
        run.wait_for(b"Please enlarge", since=mark)
        run.type(b" 1\r")  # past the banner and the class menu, typed blind
        wait_until(lambda: self.keys_taken_and_idle(), "the program to read the keys and wait again")
        mark = len(run.output)
        self.set_size(25)
        run.wait_for(entry_ready(b"Enter Race:"), since=mark)
        after = visible_text(run.output[mark:])
        # The screen the keys were typed at is drawn first, then each one acts on it in turn.
        self.assertNotEqual(after.find(b"Press any key to continue"), -1)
        self.assertLess(after.find(b"Press any key to continue"), after.find(b"Enter Class:"))
        self.end()


if __name__ == "__main__":
    unittest.main()
