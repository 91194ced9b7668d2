"""The Windows program under Wine: its unit tests, its redirected output byte for byte against the Linux
build's, and its console inside a tmux pane, where Wine's console shows a Windows console program in the
Unix terminal that it was started from."""

import os
import shlex
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "e2e"))
from harness import Tmux  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
NEWEXP_EXE = os.path.abspath(os.environ.get("NEWEXP_EXE") or os.path.join(HERE, "..", "..", "build-windows", "newexp.exe"))
CONSOLE_STATE_EXE = os.path.abspath(
    os.environ.get("CONSOLE_STATE_EXE") or os.path.join(HERE, "..", "..", "build-windows", "tests", "console_state.exe"))
UNIT_TESTS_EXE = os.path.abspath(
    os.environ.get("UNIT_TESTS_EXE") or os.path.join(HERE, "..", "..", "build-windows", "tests", "unit_tests.exe"))
NEWEXP_LINUX = os.path.abspath(os.environ.get("NEWEXP_LINUX") or os.path.join(HERE, "..", "..", "build", "newexp"))

WINE_ENV = {}
WORK = []
DESKTOP = []


def setUpModule():
    """One Wine prefix of its own for the whole module, made once, in a folder of the module's own with the
    HOME, XDG folders and TMPDIR that Wine's processes write to (its menus, MIME types and desktop entries,
    and its server's socket folder, which it leaves behind)."""
    work = tempfile.mkdtemp(prefix="newexp-wine-")
    WORK.append(work)
    home = os.path.join(work, "home")
    WINE_ENV.update({
        "WINEPREFIX": os.path.join(work, "prefix"),
        "TMPDIR": os.path.join(work, "tmp"),
        "HOME": home,
        "XDG_CONFIG_HOME": os.path.join(home, ".config"),
        "XDG_DATA_HOME": os.path.join(home, ".local", "share"),
        "XDG_CACHE_HOME": os.path.join(home, ".cache"),
        "XDG_STATE_HOME": os.path.join(home, ".local", "state"),
        # No menu entries or file types for the programs of the prefix at all.
        "WINEDLLOVERRIDES": "winemenubuilder.exe=d",
        "WINEDEBUG": "-all",
    })
    for folder in ("prefix", "tmp", "home"):
        os.mkdir(os.path.join(work, folder))
    try:
        # One server, and the services that wineboot starts, for every run. They are started with no pipe of
        # ours: a run's pipes would stay open for as long as they live.
        quiet = {"stdin": subprocess.DEVNULL, "stdout": subprocess.DEVNULL, "stderr": subprocess.DEVNULL}
        subprocess.run(["wineserver", "-p"], env=wine_env(), timeout=60, check=True, **quiet)
        subprocess.run(["wineboot", "-i"], env=wine_env(), timeout=240, check=True, **quiet)
        # The desktop process too, for good: started on demand by a console in a tmux pane, it would
        # inherit that pane's terminal and take the keys typed there.
        DESKTOP.append(subprocess.Popen(["wine", "explorer.exe", "/desktop"], env=wine_env(), **quiet))
    except BaseException:
        tearDownModule()
        raise


def tearDownModule():
    if not WORK:
        return
    quiet = {"stdin": subprocess.DEVNULL, "stdout": subprocess.DEVNULL, "stderr": subprocess.DEVNULL}
    subprocess.run(["wineserver", "-k"], env=wine_env(), timeout=60, check=False, **quiet)
    subprocess.run(["wineserver", "-w"], env=wine_env(), timeout=60, check=False, **quiet)
    for desktop in DESKTOP:
        desktop.wait(timeout=60)
    shutil.rmtree(WORK.pop(), ignore_errors=True)


def wine_env(extra=None):
    env = dict(os.environ)
    env.pop("NO87", None)
    env.update(WINE_ENV)
    env.update(extra or {})
    return env


def run_both(data: bytes, env=None):
    """The same redirected session on Windows (under Wine) and on Linux: (stdout, exit status) each."""
    windows = subprocess.run(["wine", NEWEXP_EXE], input=data, capture_output=True, env=wine_env(env), timeout=120)
    linux = subprocess.run([NEWEXP_LINUX], input=data, capture_output=True, env=wine_env(env), timeout=60)
    return (windows.stdout, windows.returncode), (linux.stdout, linux.returncode)


class UnitTestsAsWindowsProgram(unittest.TestCase):
    def test_unit_tests_pass(self):
        run = subprocess.run(["wine", UNIT_TESTS_EXE], capture_output=True, env=wine_env(), timeout=300)
        self.assertEqual(run.returncode, 0, run.stdout.decode(errors="replace")[-4000:])
        self.assertIn(b"[  PASSED  ]", run.stdout)
        self.assertNotIn(b"[  FAILED  ]", run.stdout)


class RedirectedLikeLinux(unittest.TestCase):
    def assert_same(self, data: bytes, env=None):
        (win_out, win_status), (linux_out, linux_status) = run_both(data, env)
        self.assertGreater(len(linux_out), 0)
        self.assertEqual(win_out, linux_out)
        self.assertEqual(win_status, linux_status)
        return win_out

    def test_every_class_and_race_from_level_2_to_50(self):
        # One session answers Y after each chart, so one process makes all 165 charts.
        charts = [b"%d\r%d\r2\r50\r" % (c, r) for c in range(1, 16) for r in range(1, 12)]
        out = self.assert_same(b" " + b"Y\r".join(charts) + b"N\r")
        self.assertEqual(out.count(b"Level Experience"), 165)
        self.assertIn(b"  50       675363874 \r\n", out)  # Mystic with Human

    def test_refused_entries(self):
        # Each is refused at the class prompt and asked again; the last one is taken.
        refused = [b"", b"0", b"16", b"-3", b"-0", b"abc", b"3,4", b"1,", b"&", b"1E+40", b"99999999999", b".5",
                   b"2.5e-1", b"1d2", b"\xe9", b"1" * 300, b"\"7\"", b"7 x"]
        out = self.assert_same(b" " + b"".join(e + b"\r" for e in refused) + b"1\r1\r2\r3\rn\r")
        self.assertIn(b"Redo from start", out)
        self.assertIn(b"Overflow", out)
        self.assertEqual(out.count(b"Enter Class: "), len(refused) + 1)

    def test_number_entries(self):
        for typed in [b"15", b"1 5", b"&HF", b"&hf", b"&O17", b"&17", b"1.5e1", b"1.5E+1", b"150e-1", b"15!", b"15#",
                      b"15%", b"+15", b" 15 ", b"14.6", b"15.4999", b"1.5d1", b"\t15"]:
            with self.subTest(typed=typed):
                self.assert_same(b" " + typed + b"\r11\r50\r50\rn\r")

    def test_line_ends_and_bytes_a_text_mode_would_change(self):
        # LF and CR LF line ends, the byte 26 that ends a text-mode file, NUL and high bytes.
        for data in [b"\n1\n1\n2\n5\nn\n", b"\r\n1\r\n1\r\n2\r\n5\r\nn\r\n", b"\x1a1\x1a\r1\r2\r5\rn\r",
                     b"\x001\r1\x00\r2\r5\r\xfe\xffn\r"]:
            with self.subTest(data=data):
                self.assert_same(data)

    def test_ways_out(self):
        for data in [b"", b"x", b"x1\r", b"x12\x03", b"x1\r1\r2\r5\r\x03"]:
            with self.subTest(data=data):
                self.assert_same(data)

    def test_command_line(self):
        # Texts other than the program's own output are written as Windows text, with CR LF line ends.
        for arguments in [["--version"], ["--help"], ["--bogus"], ["-h", "x"], ["--all", "--race", "half-o"]]:
            with self.subTest(arguments=arguments):
                windows = subprocess.run(["wine", NEWEXP_EXE, *arguments], capture_output=True, env=wine_env(),
                                         timeout=60)
                linux = subprocess.run([NEWEXP_LINUX, *arguments], capture_output=True, timeout=60)
                self.assertEqual(windows.stdout.replace(b"\r\n", b"\n"), linux.stdout)
                self.assertEqual(windows.stderr.replace(b"\r\n", b"\n"), linux.stderr)
                self.assertEqual(windows.returncode, linux.returncode)

    def test_charts_on_the_command_line(self):
        # The charts are the same bytes as on Linux, line ends included: their own formats' line ends.
        charts = [["--all", "--format", f] for f in ("text", "csv", "json", "markdown")]
        for arguments in charts + [["--chart", "--class", "rang", "--race", "ELF", "--levels", "44-50"]]:
            with self.subTest(arguments=arguments):
                windows = subprocess.run(["wine", NEWEXP_EXE, *arguments], capture_output=True, env=wine_env(),
                                         timeout=60)
                linux = subprocess.run([NEWEXP_LINUX, *arguments], capture_output=True, timeout=60)
                self.assertGreater(len(linux.stdout), 0)
                self.assertEqual((windows.stdout, windows.stderr, windows.returncode),
                                 (linux.stdout, linux.stderr, linux.returncode))

    def test_no87_is_announced(self):
        self.assert_same(b"x1\r1\r2\r3\rn\r", env={"NO87": "  coprocessor not used"})


def key_until_ended(pane, timeout=20.0):
    """Presses a key until the program has ended: the break sequence waits for a key only after a
    pause that discards keys typed during it."""
    status = os.path.join(pane.dir, "status")
    deadline = time.time() + timeout
    while not os.path.exists(status) and time.time() < deadline:
        pane.text("x")
        for _ in range(10):
            if os.path.exists(status):
                break
            time.sleep(0.02)


def start_in_tmux(command):
    tmux = Tmux()
    try:
        tmux.start(command, env=WINE_ENV)
    except BaseException:
        tmux.close()
        shutil.rmtree(tmux.dir, ignore_errors=True)
        raise
    return tmux


class WineConsoleInTmux(unittest.TestCase):
    """The same keys to the Windows program under Wine's console and to the Linux build in tmux give the
    same screens. Home and End go as ESC [ H and ESC [ F, which Wine's console knows; tmux's own ESC [ 1 ~
    and ESC [ 4 ~ reach the program as keys without a virtual-key code."""

    def setUp(self):
        self.panes = []

    def tearDown(self):
        for pane in self.panes:
            pane.close()
            shutil.rmtree(pane.dir, ignore_errors=True)

    def both(self):
        # Wine's console leaves the terminal's signal keys on: Ctrl-C is a SIGINT to the pane's process
        # group, which Wine hands to the program as its Ctrl-C event. The pane's shell catches it too
        # (a handler, which the program does not inherit), so that it lives on to record the status.
        windows = start_in_tmux("trap : INT; wine " + shlex.quote(NEWEXP_EXE))
        self.panes.append(windows)
        linux = start_in_tmux(shlex.quote(NEWEXP_LINUX))
        self.panes.append(linux)
        return windows, linux

    def same_screen(self, windows, linux, row, text):
        """The Linux pane reaches `text` on `row` (any row for 0), and then both show the same screen with
        the cursor in one place."""
        if row:
            expected = linux.wait_for_text(row, text)
        else:
            expected = linux.wait_for(lambda rows: any(r.startswith(text) for r in rows), what=repr(text))
        windows.wait_for(lambda rows: rows == expected, what="the Linux build's screen:\n" + "\n".join(expected))
        # A hidden cursor stays where the program last showed it; the Linux terminal's follows the text.
        row, col, visible = linux.cursor()
        wanted = (row, col, True) if visible else (False,)
        windows.wait_for(lambda _: windows.cursor()[0 if visible else 2:] == wanted, what=f"the cursor as {wanted}")

    def each(self, panes, action):
        for pane in panes:
            action(pane)

    def test_banner_and_an_entry_edited_with_the_keys_wine_passes_on(self):
        windows, linux = self.both()
        self.same_screen(windows, linux, 23, "Press any key to continue")
        self.assertEqual(windows.rows()[0], " " * 29 + "Tarvonel Exp Charts")
        self.each((windows, linux), lambda p: p.text("a"))
        self.same_screen(windows, linux, 17, "Enter Class:")
        self.each((windows, linux), lambda p: p.text("12345"))
        self.each((windows, linux), lambda p: p.keys("Left", "Left", "BSpace"))
        self.each((windows, linux), lambda p: p.raw(b"\x1b[H"))  # Home
        self.each((windows, linux), lambda p: p.keys("IC"))
        self.each((windows, linux), lambda p: p.text("9"))
        self.each((windows, linux), lambda p: p.raw(b"\x1b[F"))  # End
        self.each((windows, linux), lambda p: p.keys("C-Left", "DC", "F1"))
        self.same_screen(windows, linux, 17, "Enter Class: 1245")
        self.each((windows, linux), lambda p: p.keys("Escape"))
        self.same_screen(windows, linux, 17, "Enter Class:")

    def test_a_chart_then_n(self):
        windows, linux = self.both()
        self.each((windows, linux), lambda p: p.to_class_prompt())
        for entry, prompt in [("15", "Enter Race:"), ("11", "Enter level to begin at:"),
                              ("2", "Enter level to end at:"), ("30", "Another Chart? [Y/N]")]:
            self.each((windows, linux), lambda p: (p.text(entry), p.keys("Enter")))
            self.same_screen(windows, linux, 0, prompt)
        self.assertTrue(any(r.startswith("  30  ") for r in windows.rows()))
        self.each((windows, linux), lambda p: (p.text("n"), p.keys("Enter")))
        self.assertEqual(windows.exit_status(timeout=20), 0)
        self.assertEqual(linux.exit_status(), 0)
        self.assertEqual(windows.modes()[0], windows.modes()[1])

    def test_ctrl_c_ends_the_key_wait_and_breaks_an_entry(self):
        windows, linux = self.both()
        self.same_screen(windows, linux, 23, "Press any key to continue")
        self.each((windows, linux), lambda p: p.keys("C-c"))
        self.same_screen(windows, linux, 17, "Enter Class:")
        self.each((windows, linux), lambda p: p.text("12"))
        self.same_screen(windows, linux, 17, "Enter Class: 12")
        self.each((windows, linux), lambda p: p.keys("C-c"))
        self.same_screen(windows, linux, 18, "Hit any key to return to system")
        self.assertEqual(windows.rows()[16], "Enter Class: 12*Break*")
        self.each((windows, linux), key_until_ended)
        self.assertEqual(windows.exit_status(), 0)
        self.assertEqual(linux.exit_status(), 0)
        self.assertEqual(windows.modes()[0], windows.modes()[1])
        self.assertEqual(windows.rows()[16], "Enter Class: 12*Break*")



class ConsoleKeptOnEveryWayOut(unittest.TestCase):
    """The program runs under a helper that sets the console's modes, cursor and attribute to values of
    its own, and after the program's end reports whether they are as it set them."""

    KEPT = "input mode kept, output mode kept, cursor kept, attribute kept"

    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="newexp-wine-input-")
        self.pane = None

    def tearDown(self):
        if self.pane:
            self.pane.close()
            shutil.rmtree(self.pane.dir, ignore_errors=True)
        shutil.rmtree(self.dir, ignore_errors=True)

    def run_to_the_end(self, stdin=None, keys=()):
        command = "trap : INT; wine " + shlex.quote(CONSOLE_STATE_EXE)
        if stdin is not None:
            path = os.path.join(self.dir, "input")
            with open(path, "wb") as f:
                f.write(stdin)
            command += " --stdin " + shlex.quote("Z:" + path.replace("/", "\\"))
        self.pane = start_in_tmux(command + " " + shlex.quote(NEWEXP_EXE))
        for key in keys:
            key(self.pane)
        self.pane.exit_status(timeout=20)
        rows = self.pane.wait_for(lambda rows: any(r.startswith("status ") for r in rows), what="the report")
        return next(r for r in rows if r.startswith("status "))

    def test_the_answer_n(self):
        # The entries are typed ahead: the console keeps them until the program reads them.
        keys = [lambda p: p.wait_for_text(23, "Press any key to continue"), lambda p: p.text(" ")]
        keys += [lambda p, entry=entry: (p.text(entry), p.keys("Enter")) for entry in ["1", "1", "2", "3", "n"]]
        self.assertEqual(self.run_to_the_end(keys=keys), "status 0: " + self.KEPT)

    def test_a_break_in_an_entry(self):
        keys = [lambda p: p.wait_for_text(23, "Press any key to continue"), lambda p: p.text(" "),
                lambda p: p.wait_for_text(17, "Enter Class:"), lambda p: p.text("1"), lambda p: p.keys("C-c"),
                lambda p: p.wait_for_text(18, "Hit any key to return to system"), key_until_ended]
        self.assertEqual(self.run_to_the_end(keys=keys), "status 0: " + self.KEPT)

    def test_redirected_input_ends(self):
        # At the key wait (the end of the run), and within an entry (a fatal error).
        for data in [b"", b"x1\r"]:
            with self.subTest(data=data):
                _, (_, linux_status) = run_both(data)
                self.assertEqual(self.run_to_the_end(stdin=data), f"status {linux_status}: " + self.KEPT)
                self.pane.close()
                shutil.rmtree(self.pane.dir, ignore_errors=True)
                self.pane = None


if __name__ == "__main__":
    unittest.main()
