"""What reaches the terminal: only the terminal layer's own sequences, whatever the input holds."""

import random
import unittest

from pty_terminal import ANY_OUTPUT, PtyRun, entry_ready, unexpected_controls


KEY_WAIT = b"Press any key to continue"
CLASS_PROMPT = entry_ready(b"Enter Class:")
HIT_ANY_KEY = b"Hit any key to return to system"


class NothingTypedReachesTheTerminalRaw(unittest.TestCase):
    def test_every_byte_value_in_entries_and_menus(self):
        # Every byte 0-255 inside entries (the break byte 3 last, so the whole line is echoed).
        every = bytes(b for b in range(256) if b not in (3, 10, 13))
        data = b" " + every + b"\r" + every[::-1] + b"\n1\n1\n2\n3\n" + every + b"\nn\n"
        run = PtyRun(stdin_data=data)
        status = run.finish()
        self.assertEqual(unexpected_controls(run.output), [])
        self.assertIn(status, (0, 1))

    def test_random_byte_strings(self):
        rng = random.Random(20261222)
        for _ in range(12):
            data = bytes(rng.randrange(256) for _ in range(rng.randrange(50, 2000)))
            run = PtyRun(stdin_data=data)
            run.finish()
            self.assertEqual(unexpected_controls(run.output), [], data[:60])

    def test_random_keys_typed_on_the_terminal(self):
        rng = random.Random(7)
        run = PtyRun()
        run.wait_for(KEY_WAIT)
        run.type(b" ", until=CLASS_PROMPT)
        for _ in range(30):
            chunk = bytes(rng.randrange(256) for _ in range(rng.randrange(1, 40)))
            run.type(chunk.replace(b"\x03", b"").replace(b"\r", b""))
        run.type(b"\x03", until=HIT_ANY_KEY)
        run.press_until_exit(b"k")
        run.finish()
        self.assertEqual(unexpected_controls(run.output), [])


class CursorShape(unittest.TestCase):
    def test_the_reported_shape_is_put_back_at_exit(self):
        run = PtyRun(answer_style=2)
        run.wait_for(KEY_WAIT)
        run.type(b" ", until=CLASS_PROMPT)
        run.type(b"1", until=b"1")
        self.assertIn(b"\x1b[3 q", run.output, "an underline while typing in overwrite mode")
        run.type(b"\x1b[2~", until=ANY_OUTPUT)  # Ins
        self.assertIn(b"\x1b[1 q", run.output, "a block in insert mode")
        run.type(b"\x03", until=HIT_ANY_KEY)
        run.press_until_exit(b"k")
        self.assertEqual(run.finish(), 0)
        tail = run.output[run.output.rindex(b"Hit any key"):]
        self.assertIn(b"\x1b[2 q", tail, "the style the terminal reported")
        self.assertTrue(tail.endswith(b"\x1b[?12l\x1b[?25h"), tail)

    def test_without_an_answer_the_default_shape_comes_back(self):
        run = PtyRun()
        run.wait_for(KEY_WAIT)
        run.type(b" ", until=CLASS_PROMPT)
        run.type(b"1", until=b"1")
        run.type(b"\x03", until=HIT_ANY_KEY)
        run.press_until_exit(b"k")
        self.assertEqual(run.finish(), 0)
        tail = run.output[run.output.rindex(b"Hit any key"):]
        self.assertIn(b"\x1b[0 q", tail)


class KeyboardProtocol(unittest.TestCase):
    def test_ctrl_pause_is_ctrl_break_where_the_terminal_reports_it(self):
        run = PtyRun(answer_keyboard_protocol=True)
        run.wait_for(KEY_WAIT)
        # The answer was typed before the key, so the program has read it when the key is taken.
        run.type(b" ", until=CLASS_PROMPT)
        self.assertIn(b"\x1b[>5u", run.output, "the CSI u key form is asked for")
        run.type(b"12", until=b"12")
        run.type(b"\x1b[57362;5u", until=HIT_ANY_KEY)  # Ctrl+Pause
        self.assertRegex(run.output, rb"12(\x1b\[[?0-9;]*[a-zA-Z])*\*Break\*")
        run.press_until_exit(b"\x1b[107u")  # k, in the CSI u form
        self.assertEqual(run.finish(), 0)
        self.assertIn(b"\x1b[<u", run.output[run.output.rindex(b"Hit any key"):], "and put back at the end")

    def test_terminals_that_do_not_answer_are_left_alone(self):
        run = PtyRun(answer_queries=False)
        run.wait_for(KEY_WAIT)
        run.type(b" ", until=CLASS_PROMPT)
        run.type(b"\x03", until=HIT_ANY_KEY)
        run.press_until_exit(b"k")
        run.finish()
        self.assertNotIn(b"\x1b[>5u", run.output)
        self.assertNotIn(b"\x1b[<u", run.output)


if __name__ == "__main__":
    unittest.main()
