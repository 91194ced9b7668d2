"""Keys from a real terminal: the key wait, the editor's keys and the break keys (tmux, 80x25)."""

import signal
import unittest

from harness import Tmux, send_signal


class KeyWait(unittest.TestCase):
    def start(self, term="tmux-256color"):
        t = Tmux(term=term)
        self.addCleanup(t.close)
        t.start()
        t.wait_for_text(23, "Press any key to continue")
        return t

    def test_extended_keys_end_the_key_wait(self):
        for key in ["F1", "Up", "M-a", "C-c"]:
            with self.subTest(key=key):
                t = self.start()
                t.keys(key)
                t.wait_for_text(17, "Enter Class:")

    def test_sigint_at_the_key_wait_changes_nothing(self):
        t = self.start()
        send_signal(t.pid(), signal.SIGINT)
        self.assertEqual(t.rows()[22], "Press any key to continue")
        t.text("z")
        t.wait_for_text(17, "Enter Class:")


class BreakKeys(unittest.TestCase):
    def entry_with_12(self):
        t = Tmux()
        self.addCleanup(t.close)
        t.start().to_class_prompt()
        t.text("12")
        t.wait_for_text(17, "Enter Class: 12")
        return t

    def check_break_ends(self, t):
        t.wait_for_text(18, "Hit any key to return to system")
        self.assertEqual(t.rows()[16], "Enter Class: 12*Break*")
        t.press_until_exit(lambda: t.text("k"))
        self.assertEqual(t.exit_status(), 0)
        rows = t.rows()
        self.assertEqual(rows[0], "[1] Warrior", "the screen is not cleared")
        self.assertEqual(rows[17], "Hit any key to return to system")
        before, after = t.modes()
        self.assertEqual(before, after)

    def test_ctrl_c_in_an_entry(self):
        t = self.entry_with_12()
        t.keys("Home")
        t.keys("C-c")
        self.check_break_ends(t)

    def test_sigint_in_an_entry(self):
        t = self.entry_with_12()
        send_signal(t.pid(), signal.SIGINT)
        self.check_break_ends(t)


class EditorKeys(unittest.TestCase):
    def setUp(self):
        self.t = Tmux()
        self.addCleanup(self.t.close)
        self.t.start().to_class_prompt()

    def test_typing_past_column_80_and_left_back_over_the_edge(self):
        t = self.t
        t.text("a" * 67 + "bcd")
        t.wait_for_text(18, "bcd")
        self.assertEqual(t.cursor(), (18, 4, True))
        for _ in range(4):
            t.keys("Left")
        t.wait_for(lambda rows: t.cursor() == (17, 80, True), what="the cursor in column 80 of row 17")
        t.text("X")
        t.wait_for_text(17, "Enter Class: " + "a" * 66 + "X")

    def test_entry_ending_in_column_80_leaves_a_blank_row(self):
        t = self.t
        t.text("0" + " " * 66)  # class 0 is refused: the prompt comes again
        t.wait_for(lambda rows: t.cursor() == (18, 1, True), what="the cursor on the next row")
        t.keys("Enter")
        rows = t.wait_for_text(19, "Enter Class:")
        self.assertEqual(rows[17], "")

    def test_ctrl_t_label_row_survives_the_menu_clear(self):
        t = self.t
        t.keys("C-t")
        rows = t.wait_for(lambda rows: rows[24].startswith("1       2"), what="the key label row")
        self.assertEqual(rows[24], "1       2       3       4       5       6       7       8       9       10")
        t.text("1")
        t.keys("Enter")
        rows = t.wait_for_text(13, "Enter Race:")
        self.assertTrue(rows[24].startswith("1       2"))
        t.keys("C-t")
        t.wait_for_text(25, "")

    def test_bell_keys_change_nothing(self):
        t = self.t
        t.text("12")
        for key in ["Up", "PPage", "M-a", "F1", "Down"]:
            t.keys(key)
        t.text("3")
        t.wait_for_text(17, "Enter Class: 123")
        self.assertEqual(t.cursor(), (17, 17, True))

    def test_insert_mode_and_home(self):
        t = self.t
        t.text("5")
        t.keys("Home")
        t.keys("IC")
        t.text("1")
        t.wait_for_text(17, "Enter Class: 15")
        t.keys("Enter")
        t.wait_for_text(13, "Enter Race:")


class OtherTerminals(unittest.TestCase):
    """The same keys through other TERM settings inside tmux (tmux translates for the program)."""

    def test_keys_with_term_screen_and_xterm(self):
        for term in ["screen", "xterm-256color"]:
            with self.subTest(term=term):
                t = Tmux(term=term)
                self.addCleanup(t.close)
                t.start()
                t.wait_for_text(23, "Press any key to continue")
                t.keys("F12")
                t.wait_for_text(17, "Enter Class:")
                t.text("abc")
                t.keys("Home", "Right", "DC", "End")
                t.text("9")
                t.wait_for_text(17, "Enter Class: ac9")


if __name__ == "__main__":
    unittest.main()
