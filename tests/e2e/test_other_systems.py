"""What a system other than the build's own gives the program: a terminfo entry in a folder of
TERMINFO_DIRS, and a locale whose files are not there (as a static program finds the locales of another C
library). The static release programs meet both in an empty root (tests/release)."""

import os
import re
import subprocess
import tempfile
import unittest

from harness import require
from pty_terminal import PtyRun, entry_ready, visible_text

COLOUR = re.compile(rb"\x1b\[[0-9;]*3[0-7][;m]")


def typed_at_the_class_prompt(keys: bytes, term="xterm-256color", env=None, ready=entry_ready(b"Enter Class:")):
    """What the program shows for `keys` typed at "Enter Class:" once `ready` is seen, and the output before
    them."""
    run = PtyRun(term=term, env=env)
    run.wait_for(b"Press any key to continue")
    run.type(b" ", until=ready)
    before = run.output
    run.type(keys, until=lambda out: visible_text(out))
    shown = visible_text(run.output[len(before):])
    run.type(b"\x03")  # Ctrl-C: "*Break*", then any key ends it
    run.press_until_exit(b" ")
    return shown, before, run.finish()


class CharacterSet(unittest.TestCase):
    def test_utf8_from_the_locale_or_from_the_name_the_environment_asks_for(self):
        # No system has the locale xx_XX: it cannot be set, and the C locale stands in for it.
        cases = [
            ({"LANG": "C.UTF-8"}, "é"),  # a locale the machine has
            ({"LANG": "xx_XX.UTF-8"}, "é"),
            ({"LC_CTYPE": "xx_XX.utf8", "LANG": "C"}, "é"),  # LC_CTYPE comes before LANG
            ({"LC_ALL": "C", "LANG": "xx_XX.UTF-8"}, "??"),  # LC_ALL before both: C asked for
            ({"LANG": "xx_XX.ISO-8859-1"}, "??"),
            ({"LANG": "C"}, "??"),
        ]
        for env, shown in cases:
            with self.subTest(env=env):
                full = {"LC_ALL": "", "LC_CTYPE": "", "LANG": "", **env}
                out, _, status = typed_at_the_class_prompt("é".encode(), env=full)
                self.assertEqual((out.decode(), status), (shown, 0))


class TerminfoFolders(unittest.TestCase):
    def test_an_entry_in_a_folder_of_terminfo_dirs_is_the_one_used(self):
        require("tic", "ncurses-bin")
        with tempfile.TemporaryDirectory(prefix="newexp-terminfo-dirs-") as folder:
            source = os.path.join(folder, "entry.src")
            with open(source, "w") as f:
                f.write("newexp-plain|a terminal without colours,\n\tuse=vt100,\n")
            subprocess.run(["tic", "-o", folder, source], check=True, capture_output=True)
            # Without a cursor-show string the entry's start shows by its prompt alone.
            _, found, status = typed_at_the_class_prompt(b"1", term="newexp-plain", ready=b"Enter Class:",
                                                         env={"TERMINFO_DIRS": f"/nonexistent:{folder}"})
            self.assertEqual(status, 0)
            self.assertIsNone(COLOUR.search(found), "vt100's entry has no colours")
        # Without the folder the name is unknown and xterm's entry, which has colours, stands in.
        _, fallback, _ = typed_at_the_class_prompt(b"1", term="newexp-plain", ready=b"Enter Class:")
        self.assertIsNotNone(COLOUR.search(fallback))


if __name__ == "__main__":
    unittest.main()
