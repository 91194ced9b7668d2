"""The program in real terminal emulators (xterm, rxvt-unicode, st, kitty, GNU screen inside xterm,
Alacritty, xfce4-terminal, mlterm), typed on with real X key events; the screen is read back from the
program's recorded output, the cursor from the window's pixels. Every test ends the program and finds
the terminal's modes as they were before it.

Run one emulator with `python3 -m unittest -k InKitty test_emulators`."""

import functools
import os
import re
import signal
import unittest

from cursors_drawn import CURSORS
from window_pixels import wait_for_cursor
from xsession import NEWEXP, TEXT_DUMP_KEYS, Session, missing_tools

# Keys typed after the program has ended and before it started, to see that every key mode that
# changes what they send (keypad transmit, cursor keys, Meta, kitty's keyboard flags) is put back.
PROBE_KEYS = ["Up", "KP_Home", "KP_Enter", "KP_Add", "alt+a", "Escape", "Insert", "Delete", "ctrl+Left"]


def keys_for(text):
    return ["space" if c == " " else c for c in text]


# (what, keys, the entry then shows), or (what, [(keys, shown), ...]) for a case of several steps. Each
# case starts on an empty line in overwrite mode and ends with a typed digit where it can, so that the
# awaited line is the final one; Ctrl-U erases the line between cases.
EDITING_CASES = [
    ("Home and Ins", ["5", "Home", "Insert", "2", "Insert"], "25"),
    ("Del", keys_for("123") + ["Home", "Delete", "9"], "93"),
    ("End and Backspace", keys_for("123") + ["Home", "End", "BackSpace", "4"], "124"),
    ("Left and Right", keys_for("13") + ["Left", "2", "Right", "4"], "12 4"),
    ("Ctrl-Left and Ctrl-Right", keys_for("12 34") + ["ctrl+Left", "9", "Home", "ctrl+Right", "8"], "12 84"),
    ("Ctrl-End", keys_for("1234") + ["Home", "Right", "ctrl+End", "9"], "19"),
    # A key right behind Esc would make Alt with that key: the next key waits for the erased line.
    ("Esc", [(keys_for("1234"), "1234"), (["Escape"], ""), (["7"], "7")]),
    ("Tab", ["1", "Tab", "2"], "1       2"),
]

# The same with the keypad, Num Lock off.
KEYPAD_CASES = [
    ("KP_Home and KP_Insert", keys_for("12") + ["KP_Home", "KP_Insert", "3", "KP_Insert"], "312"),
    ("KP_Delete", keys_for("123") + ["KP_Home", "KP_Delete", "9"], "93"),
    ("KP_Left, KP_Right and KP_End", keys_for("13") + ["KP_Left", "2", "KP_Right", "KP_Home", "KP_End", "4"],
     "12 4"),
    ("Ctrl+KP_End", keys_for("123") + ["KP_Home", "KP_Right", "ctrl+KP_End", "9"], "19"),
    ("operators", ["KP_Subtract", "KP_Add", "KP_Multiply", "KP_Divide", "1"], "-+*/1"),
    ("bell keys", ["1", "KP_Up", "KP_Down", "KP_Prior", "KP_Next", "KP_Begin", "2"], "12"),
    # Where the terminal sends the DEC keypad's codes (mlterm, urxvt), which its entry may name otherwise
    # (mlterm's ka1 is keypad 1): the keys printed on the keypad. Insert mode is left again at the end.
    ("the keypad's editing keys together",
     [(keys_for("95") + ["KP_Home", "KP_Delete", "KP_Insert"] + keys_for("12") +
       ["KP_End", "KP_Left", "KP_Left", "KP_Right", "KP_Up"], "125"),
      (["KP_Insert", "KP_End", "7"], "1257")]),
]

# Keypad cases an emulator cannot pass, with why.
KEYPAD_LIMITS = {
    # With keypad transmit on (its terminfo smkx, as curses programs send it), urxvt sends SS3 q for
    # KP_End with or without Ctrl: Ctrl+KP_End is taken for KP_End.
    "urxvt": {"Ctrl+KP_End"},
    # Alacritty sends a line feed for KP_Enter (a binding of its defaults), which is Ctrl-Enter: nothing.
    "alacritty": {"KP_Enter"},
}

PROMPT = "Enter Class:"
PROMPT_CURSOR = (17, len(PROMPT) + 2)  # on the empty line after the prompt and its space
# Where the emulator's own cursor is looked at, before the program and after it, on a cleared window.
OWN_CURSOR = (11, 41)
# What sets the cursor colour, or puts the terminal's own back.
COLOUR_SETTING = re.compile(rb"\x1b\]112(?:\x1b\\|\x07)|\x1b\]12;[^?\x1b\x07]+(?:\x1b\\|\x07)")
COLOUR_RESET = re.compile(rb"\x1b\]112(?:\x1b\\|\x07)")
LIGHT_GREY = b"\x1b]12;rgb:aaaa/aaaa/aaaa\x1b\\"


def comparable(answers):
    """Terminal answers with the cursor styles 0 and 1 (both a blinking block) made one: kitty reports
    its start-up cursor as 1 and the same cursor set again with 1 as 0."""
    style = answers.get("cursor_style", "")
    return dict(answers, cursor_style=re.sub(r"\$r[01] q", "$r1 q", style))


class Scenarios:
    """Mixed into one TestCase per emulator; `emulator` names it."""

    emulator = None

    def setUp(self):
        missing = missing_tools(self.emulator)
        if missing:
            self.skipTest("not installed: " + " ".join(missing))

    def session(self, steps=None, cols=80, rows=25):
        """The emulator running `steps(s)`, by default the program between two probes of the terminal."""
        s = Session(self.emulator, cols, rows)
        self.addCleanup(s.close)
        s.start(steps(s) if steps else [s.probe("before"), s.program(), s.probe("after")])
        return s

    def assert_modes_as_found(self, s, before="before", after="after", run=""):
        """After the program's end: the terminal mode (stty) and every mode the program sets (keypad
        transmit, cursor keys, Meta, kitty's keyboard flags, the cursor's style and colour, shown) as
        the terminal reported them before it."""
        stty_before, stty_after = s.modes(run)
        self.assertEqual(stty_before, stty_after, "stty -g")
        self.assertEqual(comparable(s.answers(before)), comparable(s.answers(after)),
                         "the terminal's answers to its queries")

    def end_as_found(self, s, screen, by_signal=False):
        """Ends the program with a break and a key, or with SIGTERM, whose handler puts the terminal back
        (the quicker end), and finds the terminal as it was before it."""
        if by_signal:
            os.kill(s.program_pid(), signal.SIGTERM)
            self.assertEqual(s.exit_status(), 128 + signal.SIGTERM)
        else:
            self.break_and_end(s, screen)
        self.assert_modes_as_found(s)

    def class_prompt(self, s, run=""):
        screen = s.screen(run)
        screen.wait_for_text(23, "Press any key to continue")
        s.key("x")
        screen.wait_for_text(17, PROMPT)
        return screen

    def run_cases(self, s, screen, cases):
        for what, *steps in cases:
            if len(steps) == 2:
                steps = [steps]
            else:
                steps = steps[0]
            with self.subTest(what):
                try:
                    for keys, shown in steps:
                        s.key(*keys)
                        screen.wait_for_text(17, f"{PROMPT} {shown}".rstrip(), timeout=4)
                finally:
                    s.key("ctrl+u")
                    screen.wait_for_text(17, PROMPT, timeout=5)

    def cross_check(self, s, screen):
        """Where the emulator dumps its window's text, it shows what the replayed output shows."""
        if self.emulator in TEXT_DUMP_KEYS:
            self.assertEqual(s.window_rows(), screen.rows(), "the window's own text against the replayed output")

    def break_and_end(self, s, screen, run=""):
        s.key("1", "2", "ctrl+c")
        screen.wait_for(lambda rows: "Hit any key to return to system" in rows, what="the break")
        self.assertEqual(s.press_until_exit("k", run=run), 0)

    def test_editing_keys(self):
        s = self.session()
        screen = self.class_prompt(s)
        self.run_cases(s, screen, EDITING_CASES)
        s.key("1", "2", "Left")
        screen.wait_for(lambda rows: rows[16] == f"{PROMPT} 12" and screen.cursor() == (17, 15, True),
                        what="the cursor on the 2 of 12")
        self.cross_check(s, screen)
        self.end_as_found(s, screen, by_signal=True)

    def test_keypad_keys(self):
        s = self.session()
        screen = self.class_prompt(s)
        limits = KEYPAD_LIMITS.get(self.emulator, set())
        self.run_cases(s, screen, [case for case in KEYPAD_CASES if case[0] not in limits])
        if "KP_Enter" in limits:
            s.key("3", "KP_Enter", "4")
            screen.wait_for_text(17, f"{PROMPT} 34")
        else:
            s.key("3", "KP_Enter")
            screen.wait_for_text(13, "Enter Race:")
        self.end_as_found(s, screen, by_signal=True)

    def test_bell_keys(self):
        s = self.session()
        screen = self.class_prompt(s)
        bells = s.output().count(b"\x07")
        s.key("1", "Up", "Next", "Down", "2")
        screen.wait_for_text(17, f"{PROMPT} 12")
        self.assertGreaterEqual(s.output().count(b"\x07") - bells, 3)
        self.end_as_found(s, screen, by_signal=True)

    def test_alt_letter_and_digit(self):
        s = self.session()
        screen = self.class_prompt(s)
        bells = s.output().count(b"\x07")
        s.key("1", "alt+a", "alt+1", "2")
        screen.wait_for_text(17, f"{PROMPT} 12", timeout=5)  # short: in screen it is a known failure
        self.assertGreaterEqual(s.output().count(b"\x07") - bells, 2)
        self.end_as_found(s, screen, by_signal=True)

    def test_break_puts_the_terminal_back(self):
        def steps(s):
            return [s.probe("before"), s.keys_step("keys_before", len(PROBE_KEYS)), s.program(),
                    s.probe("after"), s.keys_step("keys_after", len(PROBE_KEYS))]

        s = self.session(steps)
        keys_before = s.record_keys("keys_before", PROBE_KEYS)
        screen = self.class_prompt(s)
        s.key("1", "2", "ctrl+c")
        screen.wait_for_text(18, "Hit any key to return to system")
        self.assertEqual(screen.rows()[16], f"{PROMPT} 12*Break*")
        self.cross_check(s, screen)
        self.assertEqual(s.press_until_exit("k"), 0)
        self.assert_modes_as_found(s)
        self.assertEqual(keys_before, s.record_keys("keys_after", PROBE_KEYS), "what the keys send")
        shows = [m.group(1) for m in re.finditer(rb"\x1b\[\?25([hl])", s.output())]
        self.assertEqual(shows[-1:], [b"h"], "the cursor is shown at the end")

    def test_cursor_is_light_grey_while_the_program_runs(self):
        s = self.session()
        reported = s.answers("before")["cursor_colour"]
        screen = self.class_prompt(s)
        m = re.search(r"rgb:([0-9a-f]+)/([0-9a-f]+)/([0-9a-f]+)", reported)
        light_grey = m is not None and all(0x90 <= int(c[:2], 16) <= 0xE0 for c in m.groups())
        # Every emulator here answers the device attributes, so one that reports no cursor colour (urxvt,
        # screen, mlterm) gets the light grey too.
        set_at_start = [] if light_grey else [LIGHT_GREY]
        self.assertEqual(COLOUR_SETTING.findall(s.output()), set_at_start, f"the terminal reported {reported!r}")
        self.end_as_found(s, screen)
        if light_grey:
            self.assertEqual(COLOUR_SETTING.findall(s.output()), [], "nothing to put back")
            return
        # Put back once, by the terminal's own default (OSC 112) whatever it reported (Alacritty reports
        # black and draws light grey). Which colour the window shows then is for
        # test_own_cursor_after_the_end.
        *settings, back = COLOUR_SETTING.findall(s.output())
        self.assertEqual(settings, [LIGHT_GREY], "the light grey is set once")
        self.assertTrue(COLOUR_RESET.fullmatch(back), f"the cursor colour put back by {back!r}")

    def test_cursor_shapes(self):
        """The cursor as the window draws it: overwrite mode, insert mode, overwrite mode again."""
        drawn = CURSORS[self.emulator]
        s = self.session()
        screen = self.class_prompt(s)
        screen.wait_for(lambda rows: screen.cursor() == (*PROMPT_CURSOR, True), what="the cursor after the prompt")
        for key, mode, shape in [(None, "overwrite", drawn.overwrite), ("Insert", "insert", drawn.insert),
                                 ("Insert", "overwrite again", drawn.overwrite)]:
            with self.subTest(mode):
                if key:
                    s.key(key)
                wait_for_cursor(s, *PROMPT_CURSOR, shape, drawn.colour)
        self.end_as_found(s, screen, by_signal=True)

    def test_own_cursor_after_the_end(self):
        """The emulator's own cursor, shape and colour, on a cleared window before the program and after
        it."""
        drawn = CURSORS[self.emulator]
        cursor_at = f"clear; tput cup {OWN_CURSOR[0] - 1} {OWN_CURSOR[1] - 1}"

        def steps(s):
            return [s.probe("before"), f"{cursor_at}; touch {s.path('cleared_before')}", s.wait_step("go"),
                    s.program(), s.probe("after"), f"{cursor_at}; touch {s.path('cleared_after')}"]

        s = self.session(steps)
        s.wait_file("cleared_before")
        wait_for_cursor(s, *OWN_CURSOR, "block", drawn.own_colour)
        s.touch("go")
        self.end_as_found(s, self.class_prompt(s))
        s.wait_file("cleared_after")
        wait_for_cursor(s, *OWN_CURSOR, "block", drawn.own_colour)

    def test_window_after_the_end(self):
        """The window shows the program's last screen, and nothing the terminal did not take."""
        if self.emulator not in TEXT_DUMP_KEYS:
            self.skipTest("the emulator writes no dump of its window's text")
        # The probe after the program waits for the window's text: GNU screen shows a query it does not know.
        s = self.session(lambda s: [s.probe("before"), s.program(), s.wait_step("read"), s.probe("after")])
        screen = self.class_prompt(s)
        self.break_and_end(s, screen)
        self.cross_check(s, screen)
        s.touch("read")
        self.assert_modes_as_found(s)

    def test_default_window_of_80x24(self):
        s = self.session(cols=80, rows=24)
        screen = s.screen()
        screen.wait_for_text(23, "Press any key to continue")
        self.assertEqual(screen.rows()[0], " " * 29 + "Tarvonel Exp Charts")
        self.end_as_found(s, self.class_prompt(s), by_signal=True)


def kill_program(sig):
    def end(test, s, run):
        test.class_prompt(s, run)
        os.kill(s.program_pid(), sig)
    return end


def answer_n(test, s, run):
    screen = test.class_prompt(s, run)
    for prompt, typed in [(PROMPT, "1"), ("Enter Race:", "1"), ("Enter level to begin at:", "2"),
                          ("Enter level to end at:", "3"), ("Another Chart? [Y/N]", "n")]:
        screen.wait_for(lambda rows: any(row.rstrip() == prompt for row in rows), what=repr(prompt))
        s.key(*keys_for(typed), "Return")


# Every way out: (what, the command, what ends it, the exit status). A closed standard output is the
# program's in `newexp | head -1`, where the screen goes to the pipe and Enter keeps the program writing.
WAYS_OUT = [
    ("the answer N", None, answer_n, 0),
    ("a break", None, lambda test, s, run: test.break_and_end(s, test.class_prompt(s, run), run), 0),
    ("SIGTERM", None, kill_program(signal.SIGTERM), 128 + signal.SIGTERM),
    ("SIGHUP", None, kill_program(signal.SIGHUP), 128 + signal.SIGHUP),
    ("a closed standard output", ["bash", "-c", '"$0" | head -1 > /dev/null; exit "${PIPESTATUS[0]}"', NEWEXP],
     lambda test, s, run: s.press_until_exit("Return", run=run), 128 + signal.SIGPIPE),
    ("the end of a redirected input", ["sh", "-c", 'exec "$0" < /dev/null', NEWEXP], lambda test, s, run: None, 0),
]


class EveryWayOut:
    """The program ended each way out, one run after the other in the same window: after each, the
    terminal as it was before it. (mlterm lost the end of the restore after OSC 112 ended by BEL, and
    kept Alt sending Esc.)"""

    def test_every_way_out_leaves_the_modes_as_found(self):
        def steps(s):
            out = [s.probe("probe0")]
            for n, (_, command, _, _) in enumerate(WAYS_OUT, 1):
                out += [s.program(command, run=f"run{n}"), s.probe(f"probe{n}")]
            return out

        s = self.session(steps)
        for n, (what, _, end, status) in enumerate(WAYS_OUT, 1):
            with self.subTest(what):
                end(self, s, f"run{n}")
                self.assertEqual(s.exit_status(run=f"run{n}"), status)
                self.assert_modes_as_found(s, f"probe{n - 1}", f"probe{n}", run=f"run{n}")


# What each emulator does not do yet, with what the test waits for.
KNOWN_FAILURES = {
    "xterm": {},
    "urxvt": {
        "test_own_cursor_after_the_end": "urxvt ignores OSC 112 (and an empty OSC 12): its cursor stays light "
                                         "grey after the program",
    },
    "mlterm": {
        "test_cursor_shapes": "mlterm ignores OSC 12 and draws its underline and bar cursors in the cell's "
                              "default colour, black on the screen's black: in overwrite mode no cursor shows",
    },
    "screen": {
        # screen answers the Meta mode query for itself (not at all), and the xterm around it is not
        # asked: that would take DCS passthrough, which only screen understands and which it would
        # carry on to whatever terminal it is attached to next. A known limitation: in screen, set
        # xterm's metaSendsEscape resource.
        "test_alt_letter_and_digit": "Meta sent as an Esc prefix by the xterm around screen",
    },
}


def expected_failure(test):
    # A wrapper of its own: the mark goes on the function, which the other emulators share.
    @functools.wraps(test)
    def wrapper(self):
        return test(self)

    return unittest.expectedFailure(wrapper)


def emulator_case(name, *more):
    attributes = {"emulator": name}
    for method in KNOWN_FAILURES.get(name, {}):
        attributes[method] = expected_failure(getattr(Scenarios, method))
    return type("In" + name.capitalize(), (*more, Scenarios, unittest.TestCase), attributes)


InXterm = emulator_case("xterm")
InUrxvt = emulator_case("urxvt")
InSt = emulator_case("st")
InKitty = emulator_case("kitty")
InScreen = emulator_case("screen")
InAlacritty = emulator_case("alacritty")
InXfce4 = emulator_case("xfce4")
InMlterm = emulator_case("mlterm", EveryWayOut)

if __name__ == "__main__":
    unittest.main()
