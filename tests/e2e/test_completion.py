"""The bash completion installed with the program, sourced in a bash of the test's own with a HOME of its
own that it leaves empty: it completes an option, a class or race from the start of its name in any case,
and a format, and offers the very options, names and formats that the program takes."""

import os
import re
import shlex
import shutil
import subprocess
import tempfile
import unittest

from harness import NEWEXP, ROOT, Tmux, run_piped

COMPLETION = os.path.join(ROOT, "completion", "newexp.bash")

# Sets the words of a command line as bash gives them to a completion function (COMP_WORDS, the cursor in
# the last one), runs the function that `complete` has for newexp, and prints what it offers.
COMPLETE = """source "$1"; shift
function=$(complete -p newexp | sed -n 's/.* -F \\([^ ]*\\) .*/\\1/p')
COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); COMP_LINE="$*"; COMP_POINT=${#COMP_LINE}
"$function" newexp "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
printf '%s\\n' "${COMPREPLY[@]}"
"""


class Completion(unittest.TestCase):
    def setUp(self):
        if shutil.which("bash") is None:
            self.skipTest("bash is missing (Debian package bash)")
        self.home = tempfile.mkdtemp(prefix="newexp-completion-")
        self.addCleanup(shutil.rmtree, self.home)
        # After the test's own cleanups, which end its interactive bash.
        self.addCleanup(lambda: self.assertEqual(os.listdir(self.home), [], "what the test's bash left in HOME"))

    def offered(self, *words):
        env = {"PATH": os.environ["PATH"], "HOME": self.home, "LANG": "C.UTF-8"}
        done = subprocess.run(["bash", "--norc", "--noprofile", "-c", COMPLETE, "bash", COMPLETION, *words],
                              capture_output=True, text=True, env=env, timeout=20)
        self.assertEqual((done.returncode, done.stderr), (0, ""))
        return done.stdout.split()

    def test_options_names_in_any_case_and_formats(self):
        cases = [
            (["newexp", "--c"], ["--chart", "--class"]),
            (["newexp", "--chart", "--cl"], ["--class"]),
            (["newexp", "--chart", "--class", "rang"], ["Ranger"]),
            (["newexp", "--chart", "--class", "W"], ["Warrior", "Witchunter", "Warlock"]),
            (["newexp", "--chart", "--class", "Ranger", "--race", "HALF-O"], ["Half-Orc", "Half-Ogre"]),
            (["newexp", "--all", "--format", "j"], ["json"]),
            (["newexp", "--all", "--format", "M"], ["markdown"]),
            (["newexp", "--all", "--class", "=", "myst"], ["Mystic"]),  # --class=myst, as bash splits it
            (["newexp", "--all", "--format", "="], ["text", "csv", "json", "markdown"]),  # --format=
            (["newexp", "--all", "--levels", ""], []),
            (["newexp", "--all", "--class", "knight"], []),
        ]
        for words, offered in cases:
            with self.subTest(words=words):
                self.assertEqual(self.offered(*words), offered)

    def test_what_it_offers_is_what_the_program_takes(self):
        help_text = subprocess.run([NEWEXP, "--help"], capture_output=True, text=True, check=True).stdout
        self.assertEqual(self.offered("newexp", ""), re.findall(r"^  (--[a-z]+)", help_text, re.M))
        out, _, _ = run_piped(b" 1\n")  # both menus, then the end of the input
        menus = re.findall(r"^\[\d+\] (\S+)\r$", out.decode(), re.M)
        self.assertEqual(self.offered("newexp", "--class", ""), menus[:15])
        self.assertEqual(self.offered("newexp", "--race", ""), menus[15:])
        refused = subprocess.run([NEWEXP, "--all", "--format", "?"], capture_output=True, text=True).stderr
        self.assertEqual(", ".join(self.offered("newexp", "--format", "")),
                         refused.split("the formats are ")[1].strip())

    def test_tab_completes_in_an_interactive_bash(self):
        term = Tmux()
        self.addCleanup(term.close)
        env = {"TERM": "$TERM", "PATH": os.environ["PATH"], "HOME": self.home, "HISTFILE": "/dev/null", "PS1": "$ "}
        command = "env -i " + " ".join(f'{k}="{v}"' for k, v in env.items()) + " bash --norc --noprofile -i"
        term.start(command)
        term.text(f"source {shlex.quote(COMPLETION)}; clear\n")
        term.wait_for(lambda rows: rows[0] == "$", what="a cleared prompt")
        term.text("newexp --cl")
        term.keys("Tab")
        term.text("ra")
        term.keys("Tab")
        term.tmux("send-keys", "-l", "--", "--format=cs")
        term.keys("Tab")
        term.wait_for(lambda rows: rows[0] == "$ newexp --class Ranger --format=csv",
                      what="the completed command line")
