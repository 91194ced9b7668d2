"""The terminal modes the program sets while it runs (keypad transmit, Meta as Esc, the cursor colour,
kitty's keyboard mode): each set only where the terminal's answers call for it, and undone exactly as
often as set, the last set first, at every end. And a terminal that cannot position the cursor is
refused without a byte sent to it."""

import os
import re
import signal
import subprocess
import termios
import unittest

from harness import NEWEXP
from pty_terminal import PtyRun, entry_ready, terminal_env

# Each mode's set and undo strings as the program sends them to an xterm-256color terminal.
MODE_STRINGS = [
    (rb"\x1b\[\?1h\x1b=", "keypad on"),
    (rb"\x1b\[\?1l\x1b>", "keypad off"),
    (rb"\x1b\[\?1036h", "meta on"),
    (rb"\x1b\[\?1036l", "meta off"),
    (rb"\x1b\]12;rgb:aaaa/aaaa/aaaa\x1b\\", "colour grey"),
    (rb"\x1b\]12;(?!\?|rgb:aaaa/aaaa/aaaa\x1b)[!-~]+\x1b\\", "colour back"),
    (rb"\x1b\]112\x1b\\", "colour reset"),
    (rb"\x1b\[>5u", "kitty push"),
    (rb"\x1b\[<u", "kitty pop"),
]
MODE = re.compile(b"|".join(b"(" + pattern + b")" for pattern, _ in MODE_STRINGS))

def mode_events(output: bytes):
    """The mode strings in the output, in order, by name."""
    return [MODE_STRINGS[m.lastindex - 1][1] for m in MODE.finditer(output)]


class AnsweringTerminal(PtyRun):
    """A terminal that answers the program's queries as one kind of emulator does: `meta` is its
    answer to the Meta mode query (None: no answer), `colour` its cursor colour (None: no answer),
    `kitty` whether it has the keyboard protocol; with `silent` it answers nothing at all."""

    def __init__(self, meta=None, colour=None, kitty=False, silent=False, **kwargs):
        self.meta, self.colour, self.kitty = meta, colour, kitty
        super().__init__(answer_queries=not silent, **kwargs)

    def _replies(self):
        answer = b""
        if self.kitty:
            answer += b"\x1b[?0u"
        if self.meta is not None:
            answer += b"\x1b[?1036;%d$y" % self.meta
        if self.colour is not None:
            answer += b"\x1b]12;" + self.colour + b"\x1b\\"
        return answer


# (what, the terminal's answers, the modes set at start in order). The cursor colour is put back with
# OSC 112, the terminal's own default, except where the entry shows no OSC 112 (ms-terminal: Cs, and
# Cr cancelled): there the colour reported goes back.
TERMINALS = [
    ("xterm: Meta sets the eighth bit, a black cursor", dict(meta=2, colour=b"rgb:0000/0000/0000"),
     ["keypad on", "meta on", "colour grey"]),
    ("kitty: its keyboard protocol, Meta not a mode it knows, a light grey cursor",
     dict(meta=0, colour=b"rgb:cccc/cccc/cccc", kitty=True), ["keypad on", "kitty push"]),
    ("Meta already sent as Esc, a white cursor", dict(meta=1, colour=b"rgb:ffff/ffff/ffff"),
     ["keypad on", "colour grey"]),
    ("urxvt: device attributes only, no cursor colour", dict(meta=0), ["keypad on", "colour grey"]),
    ("a terminal that answers nothing", dict(silent=True), ["keypad on"]),
    ("Windows Terminal's entry: no OSC 112, a black cursor",
     dict(meta=0, colour=b"rgb:0000/0000/0000", term="ms-terminal"), ["colour grey"]),
]

UNDO = {"keypad on": "keypad off", "meta on": "meta off", "kitty push": "kitty pop"}


def colour_undo(answers):
    return "colour back" if answers.get("term") == "ms-terminal" else "colour reset"


def undone(modes, colour_back="colour reset"):
    """What undoes `modes`, the last set first."""
    return [UNDO.get(m, colour_back) for m in reversed(modes)]


class ModesSetAndUndone(unittest.TestCase):
    def start(self, **answers):
        run = AnsweringTerminal(**answers)
        self.addCleanup(self.end, run)
        run.wait_for(b"Press any key to continue")
        return run

    @staticmethod
    def end(run):
        """A test that fails half-way leaves no program and no open terminal behind."""
        if run.proc.poll() is None:
            run.proc.kill()
            run.proc.wait()
        try:
            os.close(run.master)
        except OSError:  # closed by finish()
            pass

    def to_class_prompt(self, run):
        run.type(b" ", until=entry_ready(b"Enter Class:"))

    def assert_modes(self, run, modes, colour_back, how):
        """The modes were set in order, each once, once the answers came, and undone at the end."""
        events = mode_events(run.output)
        self.assertEqual(events, modes + undone(modes, colour_back), how)

    def test_each_kind_of_terminal_at_a_normal_end(self):
        for what, answers, modes in TERMINALS:
            with self.subTest(what):
                run = self.start(**answers)
                self.to_class_prompt(run)
                run.type(b"\x03", until=b"Hit any key to return to system")
                run.press_until_exit(b"k")
                self.assertEqual(run.finish(), 0)
                self.assert_modes(run, modes, colour_undo(answers), "at a normal end")
                if "colour back" in undone(modes, colour_undo(answers)):
                    self.assertIn(b"\x1b]12;" + answers["colour"] + b"\x1b\\", run.output,
                                  "the reported colour is put back as reported")

    def test_each_kind_of_terminal_ended_by_a_signal(self):
        for what, answers, modes in TERMINALS:
            with self.subTest(what):
                run = self.start(**answers)
                self.to_class_prompt(run)
                # A continue that no stop came before changes nothing, then SIGTERM at the key wait.
                run.proc.send_signal(signal.SIGCONT)
                run.proc.send_signal(signal.SIGWINCH)
                run.type(b"1", until=lambda out: out.endswith(b"1"))
                run.proc.send_signal(signal.SIGTERM)
                self.assertEqual(run.finish(), -signal.SIGTERM)
                self.assert_modes(run, modes, colour_undo(answers), "ended by SIGTERM")

    def test_answers_repeated_set_nothing_twice(self):
        run = self.start(meta=2, colour=b"rgb:0000/0000/0000", kitty=True)
        self.to_class_prompt(run)
        # The same answers again, late: a terminal's echo, or a second reply.
        run.type(b"\x1b[?1036;2$y\x1b]12;rgb:1111/1111/1111\x1b\\\x1b[?0u\x1b[?62;22c")
        run.type(b"1", until=lambda out: out.endswith(b"1"))
        run.type(b"\x03", until=b"Hit any key to return to system")
        run.press_until_exit(b"k")
        self.assertEqual(run.finish(), 0)
        # Set as the answers come: the keyboard protocol's first.
        self.assert_modes(run, ["keypad on", "kitty push", "meta on", "colour grey"], "colour reset", "answers twice")


class TerminalThatCannotPositionTheCursor(unittest.TestCase):
    """TERM=dumb and the like: a line on standard error, status 1, and the terminal untouched."""

    def run_on(self, term, stdin_tty=True, stdout_tty=True):
        master, slave = os.openpty()
        self.addCleanup(os.close, master)
        before = termios.tcgetattr(slave)
        env = terminal_env(term)
        proc = subprocess.run([NEWEXP], stdin=slave if stdin_tty else subprocess.DEVNULL,
                              stdout=slave if stdout_tty else subprocess.PIPE, stderr=subprocess.PIPE, env=env,
                              timeout=10)
        after = termios.tcgetattr(slave)
        os.close(slave)
        sent = b""
        os.set_blocking(master, False)
        try:
            sent = os.read(master, 4096)
        except OSError:  # nothing was written: a pty with nothing in it reads as EAGAIN or EIO
            pass
        return proc, before, after, sent

    def test_refused(self):
        for term, stdin_tty, stdout_tty in [("dumb", True, True), ("dumb", False, True), ("dumb", True, False)]:
            with self.subTest(term=term, stdin_tty=stdin_tty, stdout_tty=stdout_tty):
                proc, before, after, sent = self.run_on(term, stdin_tty, stdout_tty)
                self.assertEqual(proc.returncode, 1)
                lines = proc.stderr.decode().splitlines()
                self.assertEqual(len(lines), 1, proc.stderr)
                self.assertRegex(lines[0], r"^newexp: .*TERM=dumb.*cannot position the cursor.*redirect")
                self.assertEqual(sent, b"", "nothing sent to the terminal")
                self.assertEqual(before, after, "the terminal's mode")
                if not stdout_tty:
                    self.assertEqual(proc.stdout, b"")

    def test_both_streams_redirected_run_without_the_terminal(self):
        env = dict(os.environ, TERM="dumb")
        env.pop("NO87", None)
        proc = subprocess.run([NEWEXP], input=b" \n1\n1\n2\n3\nn\n", capture_output=True, env=env, timeout=10)
        self.assertEqual(proc.returncode, 0, proc.stderr)
        self.assertIn(b"Enter Class:", proc.stdout)


if __name__ == "__main__":
    unittest.main()
