"""The program on a real terminal: tmux, 80x25."""

import unittest

from harness import Tmux


class TerminalSession(unittest.TestCase):
    def setUp(self):
        self.term = Tmux()
        self.addCleanup(self.term.close)

    def test_banner_menus_chart_and_clean_exit(self):
        t = self.term.start()
        rows = t.wait_for_text(23, "Press any key to continue")
        self.assertEqual(rows[0], " " * 29 + "Tarvonel Exp Charts")
        self.assertEqual(rows[1], "")
        self.assertEqual(rows[2], " " * 33 + "Version 1.1")
        self.assertEqual(rows[3], "")
        self.assertTrue(rows[4].strip())
        self.assertFalse(t.cursor()[2], "the cursor is hidden during the key wait")

        t.text("x")
        rows = t.wait_for_text(17, "Enter Class:")
        self.assertEqual(rows[0], "[1] Warrior")
        self.assertEqual(rows[14], "[15] Mystic")
        self.assertEqual(rows[15], "")
        self.assertEqual(t.cursor(), (17, 14, True))

        t.text("1")
        t.keys("Enter")
        rows = t.wait_for_text(13, "Enter Race:")
        self.assertEqual(rows[0], "[1] Human")
        self.assertEqual(rows[10], "[11] Kang")
        self.assertEqual(rows[11], "")

        t.text("1")
        t.keys("Enter")
        t.wait_for_text(14, "Enter level to begin at:")
        t.text("2")
        t.keys("Enter")
        t.wait_for_text(15, "Enter level to end at:")
        t.text("50")
        t.keys("Enter")
        rows = t.wait_for_text(24, "Another Chart? [Y/N]")
        self.assertEqual(rows[20], "  49       234909179")
        self.assertEqual(rows[21], "  50       270145549")
        self.assertEqual(rows[22], "")
        self.assertEqual(rows[24], "", "row 25 never scrolls")
        self.assertEqual(rows[0], "  29       14353120")

        t.text("n")
        t.keys("Enter")
        self.assertEqual(t.exit_status(), 0)
        before, after = t.modes()
        self.assertEqual(before, after, "the terminal mode is restored")
        # The screen was cleared and the cursor left at row 1, column 1, where the shell goes on.
        rows = t.wait_for(lambda rows: rows[0] == "END", what="the shell after the program")
        self.assertEqual(rows, ["END"] + [""] * 24)


if __name__ == "__main__":
    unittest.main()
