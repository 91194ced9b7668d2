"""The 80x25 screen on a terminal of 80x24 (tmux): a 24-row window on rows 1-24, or on rows 2-25 while
row 25 holds something or the cursor."""

import os
import shutil
import unittest

from harness import Tmux

TITLE = " " * 29 + "Tarvonel Exp Charts"
LABELS = "1       2       3       4       5       6       7       8       9       10"


class SmallWindow(unittest.TestCase):
    def setUp(self):
        self.t = Tmux(width=80, height=24)
        self.addCleanup(self.remove_leftovers)
        self.addCleanup(self.t.close)

    def remove_leftovers(self):
        """What the killed tmux server leaves: its directory and its socket file."""
        shutil.rmtree(self.t.dir, ignore_errors=True)
        socket = os.path.join(os.environ.get("TMUX_TMPDIR", "/tmp"), f"tmux-{os.getuid()}", self.t.socket)
        if os.path.exists(socket):
            os.remove(socket)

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


if __name__ == "__main__":
    unittest.main()
