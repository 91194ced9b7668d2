"""Charts straight from the command line (--chart, --all): every chart in every format is the chart that the
dialogue prints for the same choices, read back with Python's own csv and json readers; the Markdown table
has its shape; and a command line that is refused says why, with status 2 and nothing on standard output."""

import csv
import io
import json
import re
import subprocess
import unittest

from harness import NEWEXP, ROOT, run_piped

PAIRS = [(c, r) for c in range(1, 16) for r in range(1, 12)]
LEVELS = list(range(2, 51))


def run(*arguments):
    proc = subprocess.run([NEWEXP, *arguments], capture_output=True, timeout=60)
    return proc.stdout, proc.stderr.decode(), proc.returncode


def dialogue():
    """The dialogue through a pipe, every class with every race from level 2 to 50 in one run: the class
    and race names of its menus, and {(class, race): [row, ...]} with each row as the dialogue prints it
    (less the blank after the number and the CR LF)."""
    session = b" " + b"y\n".join(b"%d\n%d\n2\n50\n" % pair for pair in PAIRS) + b"n\n"
    out, err, status = run_piped(session, timeout=60)
    assert (err, status) == (b"", 0), (err, status)
    text = out.decode()
    menus = re.findall(r"^\[\d+\] (\S+)\r$", text, re.M)  # the class menu and the race menu, and again
    charts = text.split("\r\n\r\nLevel Experience\r\n-----   ----------\r\n")[1:]
    rows = [chart.split("\r\n\r\nAnother Chart?")[0].split("\r\n") for chart in charts]
    return menus[:15], menus[15:26], dict(zip(PAIRS, [[row.rstrip(" ") for row in chart] for chart in rows]))


def numbers(row):
    """(level, experience) of a row as the dialogue prints it."""
    level, experience = row.split()
    return int(level), int(experience)


class EveryChartInEveryFormat(unittest.TestCase):
    """Each format over the whole table: 165 charts of 49 levels, against the dialogue's."""

    @classmethod
    def setUpClass(cls):
        cls.classes, cls.races, cls.charts = dialogue()
        assert len(cls.charts) == 165 and all(len(rows) == 49 for rows in cls.charts.values())

    def expected_rows(self):
        """(class name, race name, level, experience) of every row of every chart, in the dialogue's order."""
        return [(self.classes[c - 1], self.races[r - 1], *numbers(row))
                for (c, r) in PAIRS for row in self.charts[(c, r)]]

    def test_plain_text_is_the_dialogues_chart_under_a_line_naming_it(self):
        out, err, status = run("--all")
        self.assertEqual((err, status), ("", 0))
        self.assertNotIn(b"\r", out, "plain text has LF line ends")
        self.assertRegex(out.decode(), r"\d\n\Z", "the last row ends with its line end, and nothing follows")
        blocks = out.decode().split("\n\n")
        self.assertEqual(len(blocks), 165)
        for (c, r), block in zip(PAIRS, blocks):
            lines = block.rstrip("\n").split("\n")
            self.assertEqual(lines[:3], [f"{self.classes[c - 1]} (class {c}), {self.races[r - 1]} (race {r})",
                                         "Level Experience", "-----   ----------"])
            self.assertEqual(lines[3:], self.charts[(c, r)], f"class {c}, race {r}")

    def test_csv_read_back_with_the_csv_module(self):
        out, err, status = run("--all", "--format", "csv")
        self.assertEqual((err, status), ("", 0))
        self.assertEqual(out.count(b"\r\n"), out.count(b"\n"), "CSV has CR LF line ends")
        rows = list(csv.reader(io.StringIO(out.decode(), newline=""), strict=True))
        self.assertEqual(rows[0], ["class", "race", "level", "experience"])
        self.assertEqual([(c, r, int(level), int(xp)) for c, r, level, xp in rows[1:]], self.expected_rows())

    def test_json_read_back_with_the_json_module(self):
        out, err, status = run("--all", "--format", "json")
        self.assertEqual((err, status), ("", 0))
        self.assertNotIn(b"\r", out)
        charts = json.loads(out)
        self.assertEqual(len(charts), 165)
        self.assertTrue(all(set(chart) == {"class", "race", "rows"} for chart in charts))
        # Whole numbers are read as ints, exactly: a float would not compare equal to every digit.
        self.assertTrue(all(type(row["experience"]) is int for chart in charts for row in chart["rows"]))
        self.assertEqual([(chart["class"], chart["race"], row["level"], row["experience"])
                          for chart in charts for row in chart["rows"]], self.expected_rows())

    def test_markdown_is_one_table_of_four_columns(self):
        out, err, status = run("--all", "--format", "markdown")
        self.assertEqual((err, status), ("", 0))
        self.assertNotIn(b"\r", out)
        lines = out.decode().split("\n")
        self.assertEqual(lines[-1], "", "the last line ends too")
        lines.pop()
        self.assertEqual(lines[:2], ["| Class | Race | Level | Experience |", "| --- | --- | ---: | ---: |"])
        cells = []
        for line in lines[2:]:
            self.assertTrue(line.startswith("| ") and line.endswith(" |"), line)
            cells.append(line[2:-2].split(" | "))
        self.assertTrue(all(len(row) == 4 for row in cells))
        self.assertEqual([(c, r, int(level), int(xp)) for c, r, level, xp in cells], self.expected_rows())

    def test_one_chart_or_those_of_one_class_or_race_are_rows_of_the_whole_table(self):
        cases = [
            (["--chart", "--class", "Ranger", "--race", "Elf", "--levels", "44-50"], [(14, 5)], range(44, 51)),
            (["--chart", "--class=rang", "--race=ELF"], [(14, 5)], LEVELS),
            (["--race", "7", "--chart", "--class", "cleric", "--levels", "9"], [(4, 7)], [9]),
            (["--chart", "--class", "mystic", "--race", "half-og", "--levels", "2-2"], [(15, 10)], [2]),
            (["--all", "--class", "thief", "--levels", "49-50"], [(8, r) for r in range(1, 12)], [49, 50]),
            (["--all", "--race", "half-orc", "--levels", "10-12"], [(c, 8) for c in range(1, 16)], [10, 11, 12]),
        ]
        for arguments, pairs, levels in cases:
            with self.subTest(arguments=arguments):
                out, err, status = run(*arguments, "--format=json")
                self.assertEqual((err, status), ("", 0))
                got = [(chart["class"], chart["race"], row["level"], row["experience"])
                       for chart in json.loads(out) for row in chart["rows"]]
                self.assertEqual(got, [(self.classes[c - 1], self.races[r - 1], *numbers(row))
                                       for (c, r) in pairs for row in self.charts[(c, r)]
                                       if numbers(row)[0] in levels])

    def test_plain_text_is_the_default_format(self):
        self.assertEqual(run("--chart", "--class", "1", "--race", "1"),
                         run("--chart", "--class", "1", "--race", "1", "--format", "text"))


class RefusedCommandLines(unittest.TestCase):
    def test_a_clear_line_status_2_and_nothing_on_standard_output(self):
        classes = ("1-15: Warrior, Witchunter, Paladin, Cleric, Priest, Missionary, Ninja, Thief, Bard, Gypsy, "
                   "Warlock, Mage, Druid, Ranger, Mystic")
        races = "1-11: Human, Dwarf, Gnome, Halfling, Elf, Half-Elf, Dark-Elf, Half-Orc, Goblin, Half-Ogre, Kang"
        range_rule = "Level must be greater than 1 and less than 51"
        order_rule = "Ending Level must be greater than starting level"
        cases = [
            (["--chart", "--class", "w", "--race", "1"], "class 'w' is ambiguous: Warrior, Witchunter, Warlock"),
            (["--chart", "--class", "1", "--race", "half-o"], "race 'half-o' is ambiguous: Half-Orc, Half-Ogre"),
            (["--chart", "--class", "knight", "--race", "1"], f"no class matches 'knight'; the classes are {classes}"),
            (["--chart", "--class", "16", "--race", "1"], f"no class matches '16'; the classes are {classes}"),
            (["--chart", "--class", "1.0", "--race", "1"], f"no class matches '1.0'; the classes are {classes}"),
            (["--all", "--race", "0"], f"no race matches '0'; the races are {races}"),
            (["--all", "--race", "orc"], f"no race matches 'orc'; the races are {races}"),
            (["--all", "--levels", "1-5"], f"--levels 1-5: {range_rule}"),
            (["--all", "--levels", "51"], f"--levels 51: {range_rule}"),
            (["--all", "--levels", "2-99999999999999999999"], f"--levels 2-99999999999999999999: {range_rule}"),
            (["--all", "--levels", "50-44"], f"--levels 50-44: {order_rule}"),
            (["--all", "--levels", "44-"], "--levels '44-' is not a level (44) or a range of levels (44-50)"),
            (["--all", "--levels", "4.5"], "--levels '4.5' is not a level (44) or a range of levels (44-50)"),
            (["--all", "--format", "xml"], "no format matches 'xml'; the formats are text, csv, json, markdown"),
            (["--all", "--format", "TXT"], "no format matches 'TXT'; the formats are text, csv, json, markdown"),
            (["--chart", "--all", "--class", "1", "--race", "1"], "--chart and --all do not go together (try --help)"),
            (["--all", "--class", "1", "--race", "1"], "--all takes --class or --race, not both; one chart is --chart"),
            (["--chart", "--class", "1"], "--chart needs --race"),
            (["--chart", "--race", "1"], "--chart needs --class"),
            (["--chart"], "--chart needs --class and --race"),
            (["--class", "1", "--race", "1"], "--class goes with --chart or --all (try --help)"),
            (["--format", "csv"], "--format goes with --chart or --all (try --help)"),
            (["--all", "--class"], "--class needs a value (try --help)"),
            (["--all", "--class", "--race", "1"], "--class needs a value (try --help)"),
            (["--all", "--format="], "--format needs a value (try --help)"),
            (["--all", "--all"], "--all given twice (try --help)"),
            (["--all", "--levels", "2", "--levels", "3"], "--levels given twice (try --help)"),
            (["--all", "--chart=yes"], "unknown argument '--chart=yes' (try --help)"),
            (["--all", "-c", "1"], "unknown argument '-c' (try --help)"),
            (["--all", "Ranger", "Elf"], "unknown argument 'Ranger' (try --help)"),
            (["--all", "--race", "\x1b[2J"], f"no race matches '\\x1B[2J'; the races are {races}"),
        ]
        for arguments, message in cases:
            with self.subTest(arguments=arguments):
                self.assertEqual(run(*arguments), (b"", f"newexp: {message}\n", 2))

    def test_a_full_standard_output_is_reported(self):
        with open("/dev/full", "wb") as full:
            proc = subprocess.run([NEWEXP, "--all", "--format", "csv"], stdout=full, stderr=subprocess.PIPE,
                                  timeout=20)
        self.assertEqual((proc.returncode, proc.stderr),
                         (1, b"newexp: cannot write to standard output: No space left on device\n"))


def read(*path):
    with open("/".join((ROOT, *path))) as f:
        return f.read()


class WhatTheDocumentsShow(unittest.TestCase):
    def test_the_readmes_example_prints_what_it_shows(self):
        example = re.search(r"^```sh\nbuild/newexp (--chart .*)\n```\n\n.*?```text\n(.*?)```$", read("README.md"),
                            re.M | re.S)
        self.assertIsNotNone(example, "README's example of --chart and its output")
        out, err, status = run(*example.group(1).split())
        self.assertEqual((out.decode(), err, status), (example.group(2), "", 0))

    def test_the_manual_pages_examples_run(self):
        page = read("doc", "newexp.1.in")
        section = page[page.index(".SH CHARTS"):page.index(".SH", page.index(".SH CHARTS") + 1)]
        examples = [line.replace("\\-", "-") for line in re.findall(r"^newexp (\\-\\-.*)$", section, re.M)]
        self.assertEqual(len(examples), 4)
        for example in examples:
            with self.subTest(example=example):
                out, err, status = run(*example.split(" > ")[0].split())
                self.assertEqual((err, status), ("", 0))
                self.assertTrue(out)


if __name__ == "__main__":
    unittest.main()
