"""The command line: --help and --version print and end without touching the terminal, and so do the
charts of --chart (tests/e2e/test_chart_output.py tells the rest); anything else is refused; --version
names the release, and the banner keeps the program's own version."""

import os
import subprocess
import termios
import unittest

from harness import NEWEXP, VERSION, run_piped
from pty_terminal import PtyRun



def run(*arguments, stdin=b""):
    proc = subprocess.run([NEWEXP, *arguments], input=stdin, capture_output=True, timeout=20)
    return proc.stdout.decode(), proc.stderr.decode(), proc.returncode


class Arguments(unittest.TestCase):
    def test_help_and_version_print_to_standard_output(self):
        out, err, status = run("--help")
        self.assertEqual((err, status), ("", 0))
        self.assertTrue(out.startswith("Usage: newexp [--help | --version]\n"), out)
        self.assertIn("  --chart ", out)
        self.assertIn("man newexp", out)
        out, err, status = run("--version")
        self.assertEqual((out, err, status), (f"newexp {VERSION}\n", "", 0))

    def test_any_other_argument_is_refused(self):
        for argument in ["-h", "--verbose", "chart.txt", "", "--", "\x1b[2J"]:
            with self.subTest(argument=argument):
                out, err, status = run(argument, stdin=b"\n1\n1\n2\n2\nn\n")
                shown = argument.replace("\x1b", "\\x1B")
                self.assertEqual((out, err, status), ("", f"newexp: unknown argument '{shown}' (try --help)\n", 2))

    def test_a_full_standard_output_is_reported(self):
        with open("/dev/full", "wb") as full:
            proc = subprocess.run([NEWEXP, "--version"], stdout=full, stderr=subprocess.PIPE, timeout=20)
        self.assertEqual(proc.returncode, 1)
        self.assertEqual(proc.stderr, b"newexp: cannot write to standard output: No space left on device\n")

    def test_on_a_terminal_only_the_text_is_written_and_the_mode_stays(self):
        for arguments in [["--help"], ["--version"], ["--bogus"], ["--chart", "--class", "1", "--race", "1"]]:
            with self.subTest(arguments=arguments):
                run = PtyRun(arguments=arguments, answer_queries=False)
                before = termios.tcgetattr(run.master)
                status = run.finish(close=False)
                after = termios.tcgetattr(run.master)
                os.close(run.master)
                self.assertEqual(status, 2 if arguments == ["--bogus"] else 0)
                self.assertNotIn(b"\x1b", run.output)
                self.assertEqual(before, after)


class Version(unittest.TestCase):
    def test_the_banner_keeps_the_programs_own_version_whatever_the_releases(self):
        out, _, _ = run_piped(b"")
        self.assertEqual(out.split(b"\r\n")[2].strip().decode(), "Version 1.1")


if __name__ == "__main__":
    unittest.main()
