"""Only the terminal's own language: what the program sends to a terminal with a terminfo entry comes
from that entry, and what the entry lacks is done without."""

import re
import unittest

from pty_terminal import PtyRun

# Everything a VT52 understands of what may be sent: cursor address, the moves, home, the erases and
# the keypad modes.
VT52_SEQUENCES = re.compile(rb"\x1bY[\x20-\x7f]{2}|\x1b[ABCDHJK=>]")
VT52_CLEAR = b"\x1bH\x1bJ"


def foreign_escapes(data, allowed):
    found = []
    i = data.find(b"\x1b")
    while i != -1:
        m = allowed.match(data, i)
        found += [] if m else [data[i:i + 10]]
        i = data.find(b"\x1b", m.end() if m else i + 1)
    return found


def standard_session(term):
    """Any key, class 1, race 1, levels 2 to 50 (a chart that scrolls), N: the output and exit status. The
    prompts are looked for in the bytes themselves: a VT52's cursor addresses hold printable characters."""
    run = PtyRun(term=term)
    start = 0
    for awaited, keys in [(b"Press any key to continue", b" "), (b"Enter Class:", b"1\r"), (b"Enter Race:", b"1\r"),
                          (b"Enter level to begin at:", b"2\r"), (b"Enter level to end at:", b"50\r"),
                          (b"Another Chart? [Y/N]", b"n\r")]:
        run.wait_for(lambda out: awaited in out, since=start)
        start = run.output.index(awaited, start) + len(awaited)
        run.type(keys)
    return run.output, run.finish()


class TerminalLanguage(unittest.TestCase):
    def test_a_vt52_is_drawn_in_its_own_sequences(self):
        output, status = standard_session("vt52")
        self.assertEqual(status, 0)
        self.assertIn(b"Another Chart? [Y/N]", output)
        drawing = output[output.index(VT52_CLEAR):]
        self.assertEqual(foreign_escapes(drawing, VT52_SEQUENCES), [])
        controls = {b for b in drawing if b < 0x20 and b not in b"\r\n\b\a\x1b"}
        self.assertEqual(controls, set())

    def test_nothing_but_its_own_sequences_reaches_a_vt52(self):
        output, _ = standard_session("vt52")
        self.assertEqual(foreign_escapes(output, VT52_SEQUENCES), [])

    def test_what_an_entry_lacks_is_left_out(self):
        cases = [
            # (TERM, what must not be sent)
            ("vt100", [rb"\x1b\[[0-9;]*3[0-7][;m]", rb"\x1b\[\d q", rb"\x1b\[\?25[lh]"]),  # no colours, shapes, civis
            ("screen", [rb"\x1b\[\d q", rb"\x1b\[2J"]),  # no cursor shapes; its clear is CSI H CSI J
        ]
        for term, absent in cases:
            with self.subTest(term=term):
                output, status = standard_session(term)
                self.assertEqual(status, 0)
                self.assertIn(b"Another Chart? [Y/N]", output)
                for pattern in absent:
                    self.assertIsNone(re.search(pattern, output), pattern)


if __name__ == "__main__":
    unittest.main()
