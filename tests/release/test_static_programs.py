"""The release's static Linux programs where a user runs them: in an empty root (a folder holding nothing
but the program), on a pseudo-terminal (a tmux pane), the whole standard dialogue typed key by key and
every screen, the cursor and the exit status as the dynamic build gives them; the other CPUs' programs the
same way under qemu (the emulator in the root beside the program, with the host libraries it needs). Then
what the root may hold: a terminfo entry in any of the folders distributions use, TERMINFO and
TERMINFO_DIRS, and no locale at all, where UTF-8 comes from the name the environment asks for."""

import glob
import os
import shlex
import shutil
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "e2e"))
from harness import NEWEXP, VERSION, Tmux  # noqa: E402
from pty_terminal import PtyRun, entry_ready, visible_text  # noqa: E402

DIST = os.path.abspath(os.environ.get("NEWEXP_DIST") or os.path.join(HERE, "..", "..", "build-release", "dist"))
QEMU = {"aarch64": "qemu-aarch64", "armhf": "qemu-arm", "i686": "qemu-i386"}
KEYPAD_TRANSMIT = b"\x1b[?1h\x1b="  # smkx of xterm's entries: sent only where an entry was read

# The standard dialogue with the editing keys: (tmux keys, text typed, then the row that reads a text, and
# the cursor's row and column). Class 11, race 5, levels "4 4" (blanks inside a number are ignored) to 50,
# then N and Enter.
STANDARD = [
    ((), "", (23, "Press any key to continue"), None),
    (("F12",), "", (17, "Enter Class:"), (17, 14)),
    ((), "x14", (17, "Enter Class: x14"), (17, 17)),
    (("Home", "DC"), "", (17, "Enter Class: 14"), (17, 14)),
    (("End", "BSpace"), "", (17, "Enter Class: 1"), (17, 15)),
    (("Home", "IC"), "1", (17, "Enter Class: 11"), (17, 15)),
    (("Enter",), "", (13, "Enter Race:"), (13, 13)),
    ((), "9", (13, "Enter Race: 9"), (13, 14)),
    (("Escape",), "", (13, "Enter Race:"), (13, 13)),
    ((), "5", (13, "Enter Race: 5"), (13, 14)),
    (("Enter",), "", (14, "Enter level to begin at:"), (14, 26)),
    ((), "4 4", (14, "Enter level to begin at: 4 4"), (14, 29)),
    (("Enter",), "", (15, "Enter level to end at:"), (15, 24)),
    ((), "50", (15, "Enter level to end at: 50"), (15, 26)),
    (("Enter",), "", (24, "Another Chart? [Y/N]"), (24, 22)),
    ((), "n", (24, "Another Chart? [Y/N] n"), (24, 23)),
]
# An entry broken with Ctrl-C, then any key.
BREAK = [
    ((), "", (23, "Press any key to continue"), None),
    ((), " ", (17, "Enter Class:"), (17, 14)),
    ((), "12", (17, "Enter Class: 12"), (17, 16)),
    (("Left", "C-c"), "", (18, "Hit any key to return to system"), None),
]


def run_session(steps, command=None, env=None):
    """Types `steps` in a tmux pane running `command` (the dynamic build by default), then ends the
    program (Enter after N, a key after a break); returns each step's screen and cursor, the screen at the
    end and the exit status."""
    t = Tmux()
    try:
        t.start(command, env=env)
        seen = []
        for keys, text, (row, reads), cursor in steps:
            if keys:
                t.keys(*keys)
            if text:
                t.text(text)
            rows = t.wait_for(lambda rows: rows[row - 1] == reads and (cursor is None or t.cursor()[:2] == cursor),
                              what=f"row {row} to read {reads!r} with the cursor at {cursor}")
            seen.append((rows, t.cursor()))
        if steps is STANDARD:
            t.keys("Enter")
        else:
            t.press_until_exit(lambda: t.text("k"))
        status = t.exit_status()
        return seen, t.rows(), status
    finally:
        t.close()


def make_root(program, files=None, emulator=None):
    """An empty root holding the program as /newexp, the files {path in the root: file}, and `emulator`
    with the shared libraries it loads at their own paths. Returns its folder."""
    root = tempfile.mkdtemp(prefix="newexp-root-")
    shutil.copy(program, os.path.join(root, "newexp"))
    wanted = dict(files or {})
    if emulator:
        path = shutil.which(emulator)
        wanted[os.path.basename(path)] = path
        libraries = subprocess.run(["ldd", path], capture_output=True, text=True, check=True).stdout
        for library in (word for line in libraries.splitlines() for word in line.split() if word.startswith("/")):
            wanted[library.lstrip("/")] = os.path.realpath(library)
    for name, source in wanted.items():
        target = os.path.join(root, name)
        os.makedirs(os.path.dirname(target), exist_ok=True)
        try:
            os.link(source, target)
        except OSError:
            shutil.copy(source, target)
    return root


def in_root(root, emulator=None):
    """The command that runs the root's program in it."""
    return ["chroot", root, *([f"/{emulator}"] if emulator else []), "/newexp"]


def system_entry(name):
    """The host's compiled terminfo entry of `name`."""
    for folder in ("/etc/terminfo", "/lib/terminfo", "/usr/share/terminfo"):
        path = os.path.join(folder, name[0], name)
        if os.path.exists(path):
            return path
    raise unittest.SkipTest(f"no terminfo entry {name} on this machine (Debian package ncurses-base)")


def program(arch):
    path = os.path.join(DIST, f"newexp-{VERSION}-linux-{arch}")
    if not os.path.exists(path):
        raise unittest.SkipTest(f"{path} is not built (cmake --workflow --preset release)")
    return path


def setUpModule():
    if os.geteuid() != 0:
        raise unittest.SkipTest("an empty root needs chroot, which only root may use")


class DynamicBuild:
    """The dynamic build's sessions, once: what every static program must give."""
    sessions = {}

    @classmethod
    def of(cls, steps):
        key = id(steps)
        if key not in cls.sessions:
            cls.sessions[key] = run_session(steps)
        return cls.sessions[key]


class EmptyRoot(unittest.TestCase):
    def assert_as_the_dynamic_build(self, steps, command, env=None):
        expected_steps, expected_end, expected_status = DynamicBuild.of(steps)
        seen, end, status = run_session(steps, command, env)
        for (keys, text, _, _), (rows, cursor), (expected_rows, expected_cursor) in zip(steps, seen, expected_steps):
            self.assertEqual((rows, cursor), (expected_rows, expected_cursor), f"after {keys} {text!r}")
        self.assertEqual((end, status), (expected_end, expected_status))

    def root(self, *args, **kwargs):
        root = make_root(*args, **kwargs)
        self.addCleanup(shutil.rmtree, root)
        return root

    def test_the_x86_64_program_with_nothing_beside_it(self):
        root = self.root(program("x86_64"))
        for steps in (STANDARD, BREAK):
            with self.subTest(session="standard" if steps is STANDARD else "break"):
                self.assert_as_the_dynamic_build(steps, shlex.join(in_root(root)))

    def test_the_x86_64_program_with_the_xterm_entry(self):
        # tmux's TERM is not there: xterm's entry stands in, as in the dynamic build.
        root = self.root(program("x86_64"), {"usr/share/terminfo/x/xterm": system_entry("xterm")})
        self.assert_as_the_dynamic_build(STANDARD, shlex.join(in_root(root)))

    def test_the_other_cpus_under_qemu(self):
        for arch, emulator in QEMU.items():
            with self.subTest(arch=arch):
                if shutil.which(emulator) is None:
                    self.skipTest(f"{emulator} is missing (Debian package qemu-user)")
                root = self.root(program(arch), emulator=emulator)
                self.assert_as_the_dynamic_build(STANDARD, shlex.join(in_root(root, emulator)))


def start_in_root(root, env):
    """The root's program on a bare pseudo-terminal, up to the class prompt: the bytes it sent."""
    run = PtyRun(program=in_root(root), env=env)
    run.wait_for(b"Press any key to continue")
    run.type(b" ", until=entry_ready(b"Enter Class:"))
    return run


def end(run):
    run.type(b"\x03")
    run.press_until_exit(b" ")
    return run.finish()


class WhatTheRootHolds(unittest.TestCase):
    def test_the_terminfo_entry_in_every_folder_the_program_looks_in(self):
        entry = system_entry("xterm-256color")
        cases = [
            # (where the entry lies in the root, the environment, whether it is read)
            (None, {}, False),
            ("usr/share/terminfo", {}, True),  # Debian's, Fedora's, Arch's...
            ("lib/terminfo", {}, True),  # Debian's essential entries
            ("etc/terminfo", {}, True),  # Alpine's
            ("usr/lib/terminfo", {}, True),  # older systems'
            ("run/current-system/sw/share/terminfo", {}, True),  # NixOS
            ("home/user/terminfo", {"TERMINFO": "/home/user/terminfo"}, True),
            ("opt/terminfo", {"TERMINFO_DIRS": "/nowhere:/opt/terminfo"}, True),
        ]
        for folder, env, read in cases:
            with self.subTest(folder=folder, env=env):
                files = {f"{folder}/x/xterm-256color": entry} if folder else {}
                root = make_root(program("x86_64"), files)
                self.addCleanup(shutil.rmtree, root)
                run = start_in_root(root, {"HOME": "/home/user", **env})
                self.assertEqual(KEYPAD_TRANSMIT in run.output, read)
                self.assertEqual(end(run), 0)

    def test_utf8_from_the_name_of_a_locale_the_root_does_not_have(self):
        root = make_root(program("x86_64"))
        self.addCleanup(shutil.rmtree, root)
        for env, shown in [({"LANG": "en_US.UTF-8"}, "é"), ({"LC_ALL": "C.UTF-8"}, "é"), ({"LANG": "C"}, "??")]:
            with self.subTest(env=env):
                run = start_in_root(root, {"LC_ALL": "", "LC_CTYPE": "", "LANG": "", **env})
                since = len(run.output)
                run.type("é".encode(), until=lambda out: visible_text(out))
                self.assertEqual(visible_text(run.output[since:]).decode(), shown)
                self.assertEqual(end(run), 0)


class TheFiles(unittest.TestCase):
    def test_each_program_is_one_static_file(self):
        programs = sorted(glob.glob(os.path.join(DIST, f"newexp-{VERSION}-linux-*")))
        self.assertEqual([os.path.basename(p).rsplit("-", 1)[1] for p in programs],
                         ["aarch64", "armhf", "i686", "x86_64"])
        for path in programs:
            with self.subTest(program=os.path.basename(path)):
                kind = subprocess.run(["file", "-b", path], capture_output=True, text=True, check=True).stdout
                self.assertIn("statically linked", kind)
                self.assertIn("stripped", kind)
                self.assertNotIn("not stripped", kind)


if __name__ == "__main__":
    unittest.main()
