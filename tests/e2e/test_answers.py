"""The terminal's answers to the program's queries, on a pseudo-terminal the test plays: read in every
stream mode however late, split or repeated they come, so that none is left for the shell; taken only
for a query that was sent; and what they show of the terminal (the cursor styles)."""

import fcntl
import os
import re
import select
import signal
import struct
import subprocess
import termios
import time
import tty
import unittest

from harness import NEWEXP
from pty_terminal import PtyRun, entry_ready, terminal_env, unexpected_controls, visible_text
from test_terminal_modes import mode_events, undone

# What an xterm-like terminal answers to each query the program may send.
ANSWERS = {
    b"\x1bP$q q\x1b\\": b"\x1bP1$r2 q\x1b\\",
    b"\x1b[>0q": b"\x1bP>|XTerm(379)\x1b\\",
    b"\x1b[?u": b"\x1b[?0u",
    b"\x1b[?1036$p": b"\x1b[?1036;2$y",
    b"\x1b]12;?\x1b\\": b"\x1b]12;rgb:0000/0000/0000\x1b\\",
    b"\x1b[c": b"\x1b[?62;22c",
}
QUERY = re.compile(b"|".join(re.escape(q) for q in ANSWERS))
SESSION = [(b"Press any key to continue", b" "), (b"Enter Class:", b"1\r"), (b"Enter Race:", b"1\r"),
           (b"Enter level to begin at:", b"2\r"), (b"Enter level to end at:", b"3\r"),
           (b"Another Chart? [Y/N]", b"n\r")]
# Longer than the program's wait for late answers at its end (half a second from the queries).
PAUSE = 1.0


def schedule(answer, how, now):
    """When the terminal sends the pieces of its answers: [(time, bytes)]."""
    if how == "at once":
        return [(now, answer)]
    if how == "late":  # after the half second the program waits for them at its end
        return [(now + 0.7, answer)]
    if how == "in pieces":  # 5 ms apart, more than the Esc timeout in all
        return [(now + 0.005 * i, answer[at:at + 5]) for i, at in enumerate(range(0, len(answer), 5))]
    if how == "twice":
        return [(now, answer), (now + 0.1, answer)]
    return []  # never


# The stream modes with a terminal: which of standard input and output is a pipe.
STDIN_PIPE, BOTH_TERMINAL, STDOUT_PIPE = "standard input a pipe", "both the terminal", "standard output a pipe"


class AnsweringPty:
    """The program on a pseudo-terminal whose slave the test keeps open, so that what is left in the
    terminal's input after the end can be read; one of its standard streams may be a pipe."""

    def __init__(self, how, mode, term="xterm-256color"):
        self.how, self.mode = how, mode
        self.master, self.slave = os.openpty()
        fcntl.ioctl(self.slave, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
        self.proc = subprocess.Popen([NEWEXP], stdin=subprocess.PIPE if mode == STDIN_PIPE else self.slave,
                                     stdout=subprocess.PIPE if mode == STDOUT_PIPE else self.slave,
                                     stderr=subprocess.PIPE, env=terminal_env(term), start_new_session=True)
        if mode == STDOUT_PIPE:
            os.set_blocking(self.proc.stdout.fileno(), False)
        self.output = b""  # what reaches the terminal
        self.pending = []
        self.answered = 0

    def close(self):
        if self.proc.poll() is None:
            self.proc.kill()
        self.proc.wait()
        for stream in (self.proc.stdin, self.proc.stdout, self.proc.stderr):
            if stream is not None and not stream.closed:
                stream.close()
        for fd in (self.master, self.slave):
            try:
                os.close(fd)
            except OSError:
                pass

    def pump(self, seconds):
        """Plays the terminal for `seconds`: reads what the program sends, answers its queries."""
        deadline = time.monotonic() + seconds
        while True:
            now = time.monotonic()
            for when, data in [p for p in self.pending if p[0] <= now]:
                self.pending.remove((when, data))
                os.write(self.master, data)
            wait = min([deadline - now] + [when - now for when, _ in self.pending])
            watched = [self.master] + ([self.proc.stdout] if self.mode == STDOUT_PIPE else [])
            ready, _, _ = select.select(watched, [], [], max(0.0, min(wait, 0.05)))
            if self.proc.stdout in ready:
                self.proc.stdout.read()  # what is printed there
            if self.master in ready:
                try:
                    chunk = os.read(self.master, 65536)
                except OSError:
                    chunk = b""
                self.output += chunk
                while self.output.count(b"\x1b[c") > self.answered:
                    self.answered += 1
                    asked = QUERY.findall(self.output.split(b"\x1b[c")[self.answered - 1] + b"\x1b[c")
                    answer = b"".join(ANSWERS[q] for q in asked)
                    self.pending += schedule(answer, self.how, time.monotonic())
            if time.monotonic() >= deadline:
                return

    def shown(self):
        return visible_text(self.output)

    def wait_for(self, text, since, timeout=10.0):
        deadline = time.monotonic() + timeout
        while text not in self.shown()[since:]:
            if time.monotonic() > deadline:
                raise AssertionError(f"no {text!r}; the output ends with {self.shown()[-200:]!r}")
            self.pump(0.02)

    def run_session(self):
        self.pump(PAUSE)  # the input comes after a pause
        if self.mode == STDIN_PIPE:
            self.proc.stdin.write(b"".join(keys for _, keys in SESSION).replace(b"\r", b"\n"))
            self.proc.stdin.close()
        elif self.mode == STDOUT_PIPE:  # the prompts wait in the pipe's buffer: the keys are typed ahead
            os.write(self.master, b"".join(keys for _, keys in SESSION))
        else:
            since = 0
            for prompt, keys in SESSION:
                self.wait_for(prompt, since)
                since = self.shown().index(prompt, since) + len(prompt)
                os.write(self.master, keys)
        deadline = time.monotonic() + 10
        while self.proc.poll() is None and time.monotonic() < deadline:
            self.pump(0.02)
        self.pump(0)
        status = self.proc.wait(1)
        self.stderr = self.proc.stderr.read()
        return status

    def left_in_input(self):
        """What the terminal's input holds after the end: the line discipline in raw mode, so that a
        line begun shows too."""
        tty.setraw(self.slave, termios.TCSANOW)  # not TCSAFLUSH, which would empty it
        os.set_blocking(self.slave, False)
        left = b""
        try:
            while True:
                left += os.read(self.slave, 4096)
        except BlockingIOError:
            return left


class NothingLeftForTheShell(unittest.TestCase):
    def test_every_stream_mode_however_the_terminal_answers(self):
        for mode in (STDIN_PIPE, BOTH_TERMINAL, STDOUT_PIPE):
            for how in ("at once", "late", "in pieces", "twice", "never"):
                with self.subTest(mode, answers=how):
                    stdin_pipe = mode == STDIN_PIPE
                    run = AnsweringPty(how, mode)
                    self.addCleanup(run.close)
                    self.assertEqual(run.run_session(), 0)
                    self.assertEqual(run.stderr, b"")
                    self.assertEqual(run.left_in_input(), b"", "answers left in the terminal's input")
                    self.assertEqual(unexpected_controls(run.output), [])
                    modes = mode_events(run.output)
                    if how == "never":
                        expected = ["keypad on"]
                    elif stdin_pipe:  # the keys are not read: nothing is asked about them
                        expected = ["keypad on", "colour grey"]
                    else:
                        expected = ["keypad on", "kitty push", "meta on", "colour grey"]
                    self.assertEqual(modes, expected + undone(expected))
                    asked_about_keys = b"\x1b[?u" in run.output or b"\x1b[?1036$p" in run.output
                    self.assertEqual(asked_about_keys, not stdin_pipe)


class UnaskedAnswers(unittest.TestCase):
    """A terminal that is asked nothing gets nothing but its own sequences, whatever arrives: answer-like
    bytes typed or pasted are keys, which name no key here."""

    def session(self, term, typed):
        run = PtyRun(term=term)
        self.addCleanup(PtyRun._end, run.proc)
        run.wait_for(lambda out: b"Press any key to continue" in out)
        run.type(b" ")
        run.wait_for(lambda out: b"Enter Class:" in out)
        run.type(typed + b"1\r")
        run.wait_for(lambda out: b"Enter Race:" in out)
        run.type(b"\x03")
        run.wait_for(lambda out: b"Hit any key to return to system" in out)
        run.press_until_exit(b"k")
        self.assertEqual(run.finish(), 0)
        self.assertNotIn(b"Redo from start", run.output, "the bytes were typed into the entry")
        return run.output

    def test_vt52_gets_no_mode_string(self):
        output = self.session("vt52", b"\x1b[?1u\x1b[?1036;2$y\x1b[?62;22c")
        for mode in (b"\x1b[>", b"\x1b[?1036h", b"\x1b]12", b"\x1b]112"):
            self.assertNotIn(mode, output)

    def test_linux_console_gets_no_cursor_colour(self):
        output = self.session("linux", b"\x1b[?6c\x1b]12;rgb:0000/0000/0000\x1b\\\x1b[?1u")
        for mode in (b"\x1b]12", b"\x1b]112", b"\x1b[>", b"\x1b[?1036h"):
            self.assertNotIn(mode, output)


CURSOR_STYLE = re.compile(rb"\x1b\[(\d) q")


class CursorStyles(unittest.TestCase):
    """Terminfo first; where the entry has no cursor styles (Ss), the terminal's answer to the cursor
    style request, its version answer, or else its TERM and the variables it sets show them."""

    CASES = [
        # (what, TERM, PtyRun's answers, environment, styles shown, the style put back at the end)
        ("the entry has Ss", "xterm-256color", {}, {}, True, 0),
        ("the cursor style answer", "xterm-xfree86", dict(answer_style=2), {}, True, 2),
        ("the version answer", "xterm-xfree86", dict(answer_version=b"XTerm(379)"), {}, True, 0),
        ("the TERM of rxvt-unicode", "rxvt-unicode-256color", {}, {}, True, 0),
        ("the variable VTE sets", "xterm-xfree86", {}, {"VTE_VERSION": "6800"}, True, 0),
        ("a version answer of another terminal outweighs a variable", "xterm-xfree86",
         dict(answer_version=b"Other 1.0"), {"KITTY_WINDOW_ID": "1"}, False, None),
        ("a terminal that proves nothing", "xterm-xfree86", {}, {}, False, None),
        ("GNU screen, inside kitty", "screen", {}, {"KITTY_WINDOW_ID": "1"}, False, None),
    ]

    def test_each_way_of_learning_them(self):
        for what, term, answers, env, shown, put_back in self.CASES:
            with self.subTest(what):
                run = PtyRun(term=term, env=env, **answers)
                self.addCleanup(PtyRun._end, run.proc)
                run.wait_for(b"Press any key to continue")
                run.type(b" ", until=entry_ready(b"Enter Class:"))
                run.type(b"1", until=lambda out: out.endswith(b"1") or b"1\x1b[" in out)
                run.type(b"\x1b[2~")  # Ins: insert mode
                run.type(b"2", until=lambda out: b"2" in visible_text(out))
                run.type(b"\x03", until=b"Hit any key to return to system")
                run.press_until_exit(b"k")
                self.assertEqual(run.finish(), 0)
                styles = [int(s) for s in CURSOR_STYLE.findall(run.output)]
                if shown:
                    self.assertIn(3, styles, "an underline in overwrite mode")
                    self.assertIn(1, styles, "a block in insert mode")
                    self.assertEqual(styles[-1], put_back, "the style at the end")
                else:
                    self.assertEqual(styles, [])


class SizeRequestOnATerminalThatWrapsAtOnce(unittest.TestCase):
    def set_size(self, run, rows, cols):
        fcntl.ioctl(run.master, termios.TIOCSWINSZ, struct.pack("HHHH", rows, cols, 0, 0))
        os.kill(run.proc.pid, signal.SIGWINCH)

    def test_the_last_cell_of_the_last_row_is_never_written(self):
        # TERM=ansi: automatic margins without xenl. On one row, the request stops a column short.
        run = PtyRun(term="ansi", answer_queries=False)
        self.addCleanup(PtyRun._end, run.proc)
        run.wait_for(b"Press any key to continue")
        mark = len(run.output)
        self.set_size(run, 1, 30)
        run.wait_for(b"Please enlarge", since=mark)
        back = len(run.output)
        self.set_size(run, 25, 80)  # the screen drawn again bounds what the request wrote
        run.wait_for(b"Press any key to continue", since=back)
        request = visible_text(run.output[mark:run.output.index(b"Press any key to continue", back)])
        self.assertIn(b"Please enlarge the terminal t", request)
        self.assertNotIn(b"Please enlarge the terminal to", request, "30 columns: the 30th stays empty")


if __name__ == "__main__":
    unittest.main()
