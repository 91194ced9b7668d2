"""The program with standard input and output redirected."""

import os
import signal
import subprocess
import unittest

from harness import NEWEXP, run_piped, transcript

CLASSES = ["[1] Warrior", "[2] Witchunter", "[3] Paladin", "[4] Cleric", "[5] Priest", "[6] Missionary",
           "[7] Ninja", "[8] Thief", "[9] Bard", "[10] Gypsy", "[11] Warlock", "[12] Mage", "[13] Druid",
           "[14] Ranger", "[15] Mystic"]
RACES = ["[1] Human", "[2] Dwarf", "[3] Gnome", "[4] Halfling", "[5] Elf", "[6] Half-Elf", "[7] Dark-Elf",
         "[8] Half-Orc", "[9] Goblin", "[10] Half-Ogre", "[11] Kang"]


def banner_lines(stdout: bytes):
    return stdout.split(b"\r\n")[:6]


class WholeSession(unittest.TestCase):
    def test_one_chart_byte_for_byte(self):
        out, err, status = run_piped(b"\n1\n1\n2\n5\nn\n")
        banner = b"\r\n".join(banner_lines(out)[:5]) + b"\r\n"
        self.assertTrue(banner.startswith(b" " * 29 + b"Tarvonel Exp Charts\r\n\r\n" + b" " * 33 + b"Version 1.1\r\n"))
        expected = banner + transcript(
            ["Press any key to continue"] + CLASSES + ["", "Enter Class: 1"] + RACES +
            ["", "Enter Race: 1", "Enter level to begin at: 2", "Enter level to end at: 5", "",
             "Level Experience", "-----   ----------",
             "  2        1000 ", "  3        2000 ", "  4        3670 ", "  5        6719 ",
             "", "Another Chart? [Y/N] n"])
        self.assertEqual(out, expected)
        self.assertEqual(err, b"")
        self.assertEqual(status, 0)

    def test_refusals_and_messages(self):
        out, _, status = run_piped(b"\n0\n16\n-3\n15\n0\n12\n11\n1\n51\n20\n10\n1\n20\nyes\nx\n\nN\n")
        text = out.decode()
        self.assertIn("Enter Class: 0\r\nEnter Class: 16\r\nEnter Class: -3\r\nEnter Class: 15\r\n", text)
        self.assertIn("Enter Race: 0\r\nEnter Race: 12\r\nEnter Race: 11\r\n", text)
        self.assertIn("Enter level to begin at: 1\r\nLevel must be greater than 1 and less than 51\r\n"
                      "Enter level to begin at: 51\r\nLevel must be greater than 1 and less than 51\r\n"
                      "Enter level to begin at: 20\r\n", text)
        self.assertIn("Enter level to end at: 10\r\nEnding Level must be greater than starting level\r\n"
                      "Enter level to end at: 1\r\nLevel must be greater than 1 and less than 51\r\n"
                      "Enter level to end at: 20\r\n", text)
        # Class 15 with race 11: (250 + 5) x 10 at level 20.
        self.assertIn("\r\n  20       6308597 \r\n\r\nAnother Chart? [Y/N] yes\r\nAnother Chart? [Y/N] x\r\n"
                      "Another Chart? [Y/N] \r\nAnother Chart? [Y/N] N\r\n", text)
        self.assertTrue(text.endswith("Another Chart? [Y/N] N\r\n"))
        self.assertEqual(status, 0)

    def test_another_chart_starts_at_the_class_menu(self):
        out, _, status = run_piped(b"\n1\n1\n2\n2\ny\n8\n8\n50\n50\nn\n")
        text = out.decode()
        self.assertEqual(text.count("Press any key to continue"), 1)
        self.assertEqual(text.count("[15] Mystic"), 2)
        self.assertIn("  50       202609162 \r\n", text)  # Thief, Half-Orc: factor 750
        self.assertEqual(status, 0)


class LineEnds(unittest.TestCase):
    def test_lf_crlf_and_cr_files_give_the_same_transcript(self):
        lf, _, _ = run_piped(b"\n1\n1\n2\n5\nn\n")
        crlf, _, _ = run_piped(b"\r\n1\r\n1\r\n2\r\n5\r\nn\r\n")
        cr, _, _ = run_piped(b"\r1\r1\r2\r5\rn\r")
        self.assertEqual(lf, crlf)
        self.assertEqual(lf, cr)

    def test_a_blank_line_is_an_empty_entry(self):
        out, _, _ = run_piped(b"\n\n\r\n1\n1\n2\n2\nn\n")
        self.assertIn(b"Enter Class: \r\nEnter Class: \r\nEnter Class: 1\r\n", out)


class NumberEntries(unittest.TestCase):
    def test_number_forms_are_accepted(self):
        for typed in [b"1 5", b"&HF", b"1.5e1", b"15!", b"&O17", b"+15", b" 15 "]:
            with self.subTest(typed=typed):
                out, _, _ = run_piped(b"\n" + typed + b"\n1\n50\n50\nn\n")
                # Mystic (250) with Human (0): 2500 x 270145.55 (held a little below) at level 50.
                self.assertIn(b"  50       675363874 \r\n", out)

    def test_overflow_and_type_mismatch_ask_again(self):
        out, _, status = run_piped(b"\n1e39\n5.5%\n5x\n1\n1\n2\n2\nn\n")
        self.assertIn(b"Enter Class: 1e39\r\n\r\nOverflow\r\nRedo from start\r\n"
                      b"Enter Class: 5.5%\r\n\r\nType mismatch\r\nRedo from start\r\n"
                      b"Enter Class: 5x\r\n\r\nRedo from start\r\nEnter Class: 1\r\n", out)
        self.assertEqual(status, 0)


class BreakFromInput(unittest.TestCase):
    def test_byte_3_in_an_entry_writes_break_and_ends(self):
        out, _, status = run_piped(b"\n12\x03\n1\n")
        self.assertTrue(out.endswith(b"\r\nEnter Class: *Break*"), out[-40:])
        self.assertEqual(status, 0)

    def test_byte_3_at_the_key_wait_is_an_ordinary_key(self):
        out, _, _ = run_piped(b"\x031\n1\n2\n2\nn\n")
        self.assertIn(b"Enter Class: 1\r\n", out)


class EndsOfInput(unittest.TestCase):
    def test_empty_input_ends_the_key_wait_quietly(self):
        out, err, status = run_piped(b"")
        self.assertTrue(out.endswith(b"Press any key to continue\r\n"))
        self.assertEqual((err, status), (b"", 0))

    def test_input_ending_in_an_entry_is_a_fatal_error(self):
        out, _, status = run_piped(b"\n1\n1\n2")
        self.assertTrue(out.endswith(b"Enter Race: 1\r\nEnter level to begin at: \r\n"
                                     b"Input past end of file\r\n"), out[-120:])
        self.assertEqual(status, 1)


# Charts enough that the program is still writing when a reader of its first line has gone.
MANY_CHARTS = b"\n" + b"1\n1\n2\n50\ny\n" * 200 + b"1\n1\n2\n50\nn\n"


class BrokenStreams(unittest.TestCase):
    def test_a_closed_standard_output_ends_quietly_as_by_sigpipe(self):
        with self.subTest("newexp | head -1"):
            proc = subprocess.run(["bash", "-c", '"$0" | head -1; exit "${PIPESTATUS[0]}"', NEWEXP],
                                  input=MANY_CHARTS, capture_output=True, timeout=20)
            self.assertEqual((proc.returncode, proc.stderr), (128 + signal.SIGPIPE, b""))
            self.assertEqual(proc.stdout, b" " * 29 + b"Tarvonel Exp Charts\r\n")
        with self.subTest("newexp --all | head -1"):  # more charts than a pipe holds
            proc = subprocess.run(["bash", "-c", '"$0" --all | head -1; exit "${PIPESTATUS[0]}"', NEWEXP],
                                  capture_output=True, timeout=20)
            self.assertEqual((proc.returncode, proc.stderr), (128 + signal.SIGPIPE, b""))
            self.assertEqual(proc.stdout, b"Warrior (class 1), Human (race 1)\n")
        with self.subTest("a pipe that nobody reads"):
            reader, writer = os.pipe()
            os.close(reader)  # the first write fails with EPIPE
            proc = subprocess.run([NEWEXP], input=MANY_CHARTS, stdout=writer, stderr=subprocess.PIPE, timeout=20)
            os.close(writer)
            self.assertEqual((proc.returncode, proc.stderr), (-signal.SIGPIPE, b""))

    def test_other_write_errors_end_with_a_message(self):
        with self.subTest("a full disk"), open("/dev/full", "wb") as full:
            proc = subprocess.run([NEWEXP], input=b"\n1\n1\n2\n50\nn\n", stdout=full, stderr=subprocess.PIPE,
                                  timeout=20)
            self.assertEqual((proc.returncode, proc.stderr),
                             (1, b"newexp: cannot write to standard output: No space left on device\n"))
        for arguments, given in (("", MANY_CHARTS), ("--all", b"")):
            with self.subTest("a closed pipe where SIGPIPE was ignored at the start", arguments=arguments):
                proc = subprocess.run(["bash", "-c", f'trap "" PIPE; "$0" {arguments} | head -1 > /dev/null; '
                                       'exit "${PIPESTATUS[0]}"', NEWEXP], input=given, capture_output=True, timeout=20)
                self.assertEqual((proc.returncode, proc.stderr),
                                 (1, b"newexp: cannot write to standard output: Broken pipe\n"))

    def test_a_directory_as_standard_input_ends_with_a_message(self):
        directory = os.open(os.path.dirname(NEWEXP), os.O_RDONLY | os.O_DIRECTORY)
        self.addCleanup(os.close, directory)
        proc = subprocess.run([NEWEXP], stdin=directory, capture_output=True, timeout=20)
        self.assertEqual(proc.returncode, 1)
        self.assertEqual(proc.stderr, b"newexp: cannot read standard input: Is a directory\n")
        self.assertTrue(proc.stdout.endswith(b"Press any key to continue\r\n"))

    def test_a_stream_closed_at_start_ends_with_a_message(self):
        for redirect, message in (("<&-", b"newexp: cannot read standard input: Bad file descriptor\n"),
                                  (">&-", b"newexp: cannot write to standard output: Bad file descriptor\n")):
            with self.subTest(redirect=redirect):
                proc = subprocess.run(["sh", "-c", f'exec "$0" {redirect}', NEWEXP], input=b"\n1\n",
                                      capture_output=True, timeout=20)
                self.assertEqual((proc.returncode, proc.stderr), (1, message))


class Environment(unittest.TestCase):
    def test_no87_value_is_written_first(self):
        out, _, _ = run_piped(b"", env={"NO87": "   coprocessor off"})
        self.assertTrue(out.startswith(b"coprocessor off\r\n" + b" " * 29 + b"Tarvonel"))
        out, _, _ = run_piped(b"", env={"NO87": "   "})
        self.assertTrue(out.startswith(b" " * 29 + b"Tarvonel"))


if __name__ == "__main__":
    unittest.main()
