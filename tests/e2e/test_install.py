"""The installed tree and its manual page, and what the documents show: the manual page's redirected
example, the README's screen picture and its install lines."""

import gzip
import os
import re
import shutil
import subprocess
import tempfile
import unittest

from harness import NEWEXP, ROOT, VERSION, Tmux, require

BUILD = os.path.dirname(NEWEXP)


class Install(unittest.TestCase):
    def test_installs_the_program_and_its_manual_page(self):
        require("man", "man-db")
        require("groff", "groff-base")
        prefix = tempfile.mkdtemp(prefix="newexp-install-")
        self.addCleanup(shutil.rmtree, prefix)
        subprocess.run(["cmake", "--install", BUILD, "--prefix", prefix, "--strip"], check=True, capture_output=True)
        program = os.path.join(prefix, "bin", "newexp")
        page = os.path.join(prefix, "share", "man", "man1", "newexp.1.gz")
        self.assertTrue(os.access(program, os.X_OK))
        with gzip.open(page, "rt") as f:
            self.assertIn(f'"newexp {VERSION}"', f.readline(), "the build's version")
        docs = os.path.join(prefix, "share", "doc", "newexp")
        self.assertEqual(sorted(os.listdir(docs)), ["changelog.gz", "copyright"])
        with open(os.path.join(prefix, "share", "bash-completion", "completions", "newexp")) as installed:
            self.assertEqual(installed.read(), read("completion", "newexp.bash"))
        with gzip.open(os.path.join(docs, "changelog.gz"), "rt") as f:
            self.assertTrue(f.readline().startswith(f"newexp ({VERSION}) "), "the changelog's latest entry")

        out = subprocess.run([program], input=b"", capture_output=True)
        self.assertEqual(out.returncode, 0)

        rendered = subprocess.run(["man", "-l", page], capture_output=True, text=True,
                                  env=dict(os.environ, MANWIDTH="80", MANPAGER="cat", PAGER="cat"))
        self.assertEqual(rendered.returncode, 0, rendered.stderr)
        self.assertEqual(rendered.stderr, "")
        self.assertIn("Ctrl-Break", rendered.stdout.replace("\u2010", "-"))
        source = os.path.join(BUILD, "newexp.1")  # the same page, uncompressed in the build tree
        lint = subprocess.run(["groff", "-man", "-ww", "-z", source], capture_output=True, text=True)
        self.assertEqual((lint.returncode, lint.stderr), (0, ""))
        if shutil.which("mandoc"):
            lint = subprocess.run(["mandoc", "-T", "lint", source], capture_output=True, text=True)
            self.assertEqual((lint.returncode, lint.stdout + lint.stderr), (0, ""))


def read(*path):
    with open(os.path.join(ROOT, *path)) as f:
        return f.read()


def package_groups():
    """The groups of tests/packages/debian.txt: {group: [package, ...]}, in the list's order."""
    groups, group = {}, None
    for line in read("tests", "packages", "debian.txt").splitlines():
        if line.startswith("["):
            group = line[1:line.index("]")]
            groups[group] = []
        elif line.strip() and not line.startswith("#"):
            groups[group].append(line.split()[0])
    return groups


class WhatTheDocumentsShow(unittest.TestCase):
    def test_the_manual_pages_redirected_example_gives_the_chart(self):
        example = re.search(r"^printf '([^']*)' \| newexp > chart\.txt$", read("doc", "newexp.1.in"), re.M)
        self.assertIsNotNone(example, "the manual page's redirected example")
        data = example.group(1).replace("\\e", "\\").encode().decode("unicode_escape").encode()
        out = subprocess.run([NEWEXP], input=data, capture_output=True, check=True).stdout.decode()
        rows = re.findall(r"^ +(\d+) +(\d+) \r$", out, re.M)
        self.assertEqual(rows[0], ("2", "1000"))
        self.assertEqual(rows[-1], ("50", "270145549"))
        self.assertEqual(len(rows), 49)

    def test_the_readme_installs_the_build_and_test_packages_of_the_list(self):
        lines = re.findall(r"^sudo apt-get install -y (.*)$", read("README.md"), re.M)
        groups = package_groups()
        self.assertEqual([line.split() for line in lines],
                         [groups["build"], groups["tests"] + groups["emulators"]],
                         "the README's two install lines are tests/packages/debian.txt's groups")

    def test_the_readmes_downloads_are_this_versions(self):
        section = read("README.md").split("\n## Download\n", 1)[1].split("\n## ", 1)[0]
        versions = re.findall(r"newexp[-_](\d+(?:\.\d+)+)[-_.]", section)
        self.assertGreaterEqual(len(versions), 8, "every release file is named")
        self.assertEqual(set(versions), {VERSION})

    def test_the_package_grants_the_licence_of_license(self):
        licence = read("LICENSE")
        paragraph = read("packaging", "debian", "copyright").split("\nLicense: Expat\n")[-1]
        # A copyright file's text is indented by one blank, its empty lines written " .".
        text = "\n".join("" if line == " ." else line[1:] for line in paragraph.rstrip("\n").split("\n"))
        self.assertEqual(text, licence[licence.index("Permission is hereby granted"):].rstrip("\n"))

    def test_the_readmes_screen_picture_is_what_the_program_shows(self):
        picture = re.search(r"^```text\n(.*?)^```$", read("README.md"), re.M | re.S)
        self.assertIsNotNone(picture, "the README's screen picture")
        term = Tmux()
        self.addCleanup(term.close)
        t = term.start().to_class_prompt()
        for prompt, entry in (("Enter Class:", "14"), ("Enter Race:", "5"),
                              ("Enter level to begin at:", "44"), ("Enter level to end at:", "50")):
            t.wait_for(lambda rows: prompt in rows, what=f"the prompt {prompt!r}")
            t.text(entry)
            t.keys("Enter")
        rows = t.wait_for(lambda rows: rows[23] == "Another Chart? [Y/N]", what="the question")
        self.assertEqual(picture.group(1).rstrip("\n").split("\n"), rows[:24])


if __name__ == "__main__":
    unittest.main()
