"""The WebAssembly program, run by Node.js with both standard streams redirected, against the native
build: the same sessions give the same standard output, standard error and exit status, byte for byte.
The digits of every chart come from the WebAssembly build's own number formatting (its C library's
printf in place of std::to_chars), so every class x race chart from level 2 to 50 is compared."""

import os
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "cross"))
import compare_sessions  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.join(HERE, "..", "..")
NODE = os.environ.get("NEWEXP_NODE") or "node"
NODE_PROGRAM = os.path.abspath(os.environ.get("NEWEXP_NODE_PROGRAM") or os.path.join(ROOT, "build-web", "newexp-node.js"))
NATIVE = os.path.abspath(os.environ.get("NEWEXP_LINUX") or os.path.join(ROOT, "build", "newexp"))
JOBS = min(8, os.cpu_count() or 1)

# The sessions of the Windows build's tests (tests/windows/test_wine.py): entries refused at the class
# prompt, number entries at it, line ends and bytes a text mode would change, and the ways out.
REFUSED = [b"", b"0", b"16", b"-3", b"-0", b"abc", b"3,4", b"1,", b"&", b"1E+40", b"99999999999", b".5", b"2.5e-1",
           b"1d2", b"\xe9", b"1" * 300, b"\"7\"", b"7 x"]
NUMBER_ENTRIES = [b"15", b"1 5", b"&HF", b"&hf", b"&O17", b"&17", b"1.5e1", b"1.5E+1", b"150e-1", b"15!", b"15#",
                  b"15%", b"+15", b" 15 ", b"14.6", b"15.4999", b"1.5d1", b"\t15"]
LINE_ENDS = [b"\n1\n1\n2\n5\nn\n", b"\r\n1\r\n1\r\n2\r\n5\r\nn\r\n", b"\x1a1\x1a\r1\r2\r5\rn\r",
             b"\x001\r1\x00\r2\r5\r\xfe\xffn\r"]
WAYS_OUT = [b"", b"x", b"x1\r", b"x12\x03", b"x1\r1\r2\r5\r\x03"]


def windows_test_sessions():
    charts = [b"%d\r%d\r2\r50\r" % (c, r) for c in range(1, 16) for r in range(1, 12)]
    sessions = [("165 charts in one run", b" " + b"Y\r".join(charts) + b"N\r"),
                ("refused entries", b" " + b"".join(e + b"\r" for e in REFUSED) + b"1\r1\r2\r3\rn\r")]
    sessions += [(f"number entry {e!r}", b" " + e + b"\r11\r50\r50\rn\r") for e in NUMBER_ENTRIES]
    sessions += [(f"line ends {d!r}", d) for d in LINE_ENDS + WAYS_OUT]
    return sessions


class SameAsTheNativeBuild(unittest.TestCase):
    def compare(self, sessions, env=None):
        saved = dict(os.environ)
        os.environ.pop("NO87", None)
        os.environ.update(env or {})
        try:
            native = compare_sessions.run_all([NATIVE], sessions, JOBS)
            web = compare_sessions.run_all([NODE, NODE_PROGRAM], sessions, JOBS)
        finally:
            os.environ.clear()
            os.environ.update(saved)
        # A comparison of programs that fail alike would prove nothing.
        self.assertTrue(all(out for _, out, _ in native), "the native program wrote nothing for a session")
        differing = [compare_sessions.describe(s, n, w) for s, n, w in zip(sessions, native, web) if n != w]
        self.assertEqual(differing[:3], [], f"{len(differing)} of {len(sessions)} sessions differ")
        return web

    def test_every_class_and_race_chart_from_level_2_to_50(self):
        web = self.compare(compare_sessions.chart_sessions())
        self.assertEqual(len(web), 165)
        self.assertTrue(all(status == 0 and b"Level Experience" in out for status, out, _ in web))

    def test_number_entries_and_malformed_entries_at_the_level_prompts(self):
        self.compare(compare_sessions.entry_sessions())

    def test_the_sessions_of_the_windows_tests(self):
        web = self.compare(windows_test_sessions())
        self.assertEqual(web[0][1].count(b"Level Experience"), 165)
        self.assertIn(b"Redo from start", web[1][1])

    def test_random_input_streams(self):
        self.compare(compare_sessions.random_sessions(100))

    def test_the_no87_announcement_and_the_command_line(self):
        self.compare([("NO87", b"x1\r1\r2\r3\rn\r")], env={"NO87": "  coprocessor not used"})
        charts = [["--all", "--format", f] for f in ("text", "csv", "json", "markdown")]
        for arguments in [["--version"], ["--help"], ["--bogus"], ["--all", "--race", "half-o"]] + charts:
            with self.subTest(arguments=arguments):
                native = compare_sessions.run([NATIVE, *arguments], b"")
                web = compare_sessions.run([NODE, NODE_PROGRAM, *arguments], b"")
                self.assertEqual(web, native)


if __name__ == "__main__":
    unittest.main()
