"""The request to enlarge a terminal too small for the screen, for each screen the program adopts: it
names the least terminal that shows the screen, it stays while the terminal grows towards that size a
row or a column at a time, and the screen is back at exactly that size."""

import fcntl
import os
import re
import signal
import struct
import termios
import unittest

from pty_terminal import SEQUENCE, PtyRun, entry_ready

REQUEST = re.compile(rb"Please enlarge the terminal to at least (\d+)x(\d+) \(it is (\d+)x(\d+)\)")
BANNER_END = b"Press any key to continue"


def shown_text(data: bytes):
    """The text the program wrote, a blank where an escape sequence moved the cursor (between the lines
    of a request broken over several rows)."""
    return re.sub(rb"\s+", b" ", SEQUENCE.sub(b" ", data))


class SizeRequestForEachScreen(unittest.TestCase):
    # (the terminal the program starts on, the least terminal that shows the screen it adopts there)
    SCREENS = [((25, 80), (24, 80)), ((43, 80), (43, 80)), ((50, 80), (50, 80)), ((25, 40), (25, 40))]

    def resize(self, run, rows, cols):
        fcntl.ioctl(run.master, termios.TIOCSWINSZ, struct.pack("HHHH", rows, cols, 0, 0))
        os.kill(run.proc.pid, signal.SIGWINCH)

    def answer_to(self, run, rows, cols):
        """What the program shows after the resize to rows x cols: the request's text, or None for the
        screen drawn again."""
        mark = len(run.output)
        self.resize(run, rows, cols)
        it_is = b"(it is %dx%d)" % (cols, rows)
        out = run.wait_for(lambda out: it_is in shown_text(out) or BANNER_END in shown_text(out), since=mark)
        text = shown_text(out[mark:])
        return None if BANNER_END in text else REQUEST.search(text)

    def test_the_request_names_the_size_at_which_the_screen_comes_back(self):
        for start, least in self.SCREENS:
            with self.subTest(start=f"{start[1]}x{start[0]}"):
                run = PtyRun(rows=start[0], cols=start[1])
                self.addCleanup(PtyRun._end, run.proc)
                run.wait_for(BANNER_END)
                least_rows, least_cols = least
                rows, cols = least_rows - 3, least_cols - 3
                steps = [(rows, c) for c in range(cols, least_cols + 1)] + \
                        [(r, least_cols) for r in range(rows + 1, least_rows + 1)]
                for step_rows, step_cols in steps[:-1]:
                    request = self.answer_to(run, step_rows, step_cols)
                    self.assertIsNotNone(request, f"the screen drawn at {step_cols}x{step_rows}")
                    self.assertEqual((int(request[1]), int(request[2])), (least_cols, least_rows))
                self.assertIsNone(self.answer_to(run, *steps[-1]), f"the request stays at {least_cols}x{least_rows}")
                run.type(b" ", until=entry_ready(b"Enter Class:"))
                run.type(b"\x03", until=b"Hit any key to return to system")
                run.press_until_exit(b"k")
                self.assertEqual(run.finish(), 0)


if __name__ == "__main__":
    unittest.main()
