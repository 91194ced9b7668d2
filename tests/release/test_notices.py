"""The release's third-party notices (packaging/release/THIRD-PARTY-NOTICES.txt): beside the static
programs in dist/ and in the Windows zip beside the licence, and naming every library that the linker put
into the static x86-64 program and into newexp.exe, by the Debian package it came from and its version.
What went in is read from each program's link map (newexp.map in its build folder), so that a library
added to the link without its notice fails here."""

import os
import re
import subprocess
import sys
import unittest
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "e2e"))
from harness import VERSION  # noqa: E402

SOURCE = os.path.abspath(os.path.join(HERE, "..", ".."))
DIST = os.path.abspath(os.environ.get("NEWEXP_DIST") or os.path.join(SOURCE, "build-release", "dist"))
NOTICES = os.path.join(SOURCE, "packaging", "release", "THIRD-PARTY-NOTICES.txt")
WINDOWS_ZIP = os.path.join(DIST, f"newexp-{VERSION}-windows-x86_64.zip")
WINDOWS_TOP = f"newexp-{VERSION}-windows-x86_64"


def read(path):
    with open(path, "rb") as f:
        return f.read()


def built(path):
    if not os.path.exists(path):
        raise unittest.SkipTest(f"{path} is not built (cmake --workflow --preset release)")
    return path


def build_folder(name, program, candidates):
    """The folder, of `candidates`, whose program `name` is the bytes `program`: the download's build."""
    for folder in candidates:
        path = os.path.join(folder, name)
        if os.path.exists(path) and read(path) == program:
            return folder
    raise AssertionError(f"none of {candidates} holds the {name} that was released")


def linked_files(folder):
    """The files of other projects that the link map of `folder`'s program took code from: the archives
    a member was taken from and the object files loaded whole (the start-up files)."""
    with open(os.path.join(folder, "newexp.map"), encoding="utf-8", errors="replace") as f:
        text = f.read()
    members = text.split("Archive member included to satisfy reference by file (symbol)\n", 1)[1]
    members = re.split(r"^(?:Discarded input sections|Allocating common symbols|Memory Configuration)$", members,
                       maxsplit=1, flags=re.M)[0]
    archives = re.findall(r"^(\S.*?)\([^()]*\)$", members, re.M)
    objects = [path for path in re.findall(r"^LOAD (.*)$", text, re.M) if re.search(r"\.o(bj)?$", path)]
    files = {os.path.realpath(os.path.join(folder, path)) for path in archives + objects}
    return sorted(path for path in files if not path.startswith(os.path.realpath(folder) + os.sep))


def debian_packages(files):
    """{package: the files of `files` it holds}; a file of no package fails."""
    found = subprocess.run(["dpkg", "-S", *files], capture_output=True, text=True).stdout
    packages = {}
    for line in found.splitlines():
        names, _, path = line.partition(": ")
        if path in files:
            for name in names.split(", "):
                packages.setdefault(name.split(":")[0], []).append(path)
    orphans = set(files) - {path for paths in packages.values() for path in paths}
    if orphans:
        raise AssertionError(f"linked in, but of no Debian package, whose copyright file the notices would quote: "
                             f"{sorted(orphans)}")
    return packages


def upstream_version(package):
    """The version of the installed `package` without Debian's epoch and revision: 2.36 of 2.36-9+deb12u14."""
    version = subprocess.run(["dpkg-query", "-W", "-f", "${Version}", package], capture_output=True, text=True,
                             check=True).stdout
    return version.split(":", 1)[-1].rsplit("-", 1)[0]


class TheNotices(unittest.TestCase):
    def test_the_downloads_hold_them(self):
        notices = read(NOTICES)
        beside = f"newexp-{VERSION}-third-party-notices.txt"
        # (assertTrue: a difference of the whole text would fill the screen)
        self.assertTrue(read(built(os.path.join(DIST, beside))) == notices, f"{beside} is not {NOTICES}")
        sums = read(os.path.join(DIST, "SHA256SUMS")).decode()
        self.assertRegex(sums, rf"(?m)^[0-9a-f]{{64}}  {re.escape(beside)}$")
        with zipfile.ZipFile(built(WINDOWS_ZIP)) as archive:
            self.assertIn(f"{WINDOWS_TOP}/LICENSE.txt", archive.namelist())
            self.assertTrue(archive.read(f"{WINDOWS_TOP}/THIRD-PARTY-NOTICES.txt") == notices.replace(b"\n", b"\r\n"),
                            f"the zip's THIRD-PARTY-NOTICES.txt is not {NOTICES} with Windows' line ends")

    def test_they_name_every_library_linked_in(self):
        text = read(NOTICES).decode()
        release_build = os.path.dirname(DIST)
        program = read(built(os.path.join(DIST, f"newexp-{VERSION}-linux-x86_64")))
        with zipfile.ZipFile(built(WINDOWS_ZIP)) as archive:
            exe = archive.read(f"{WINDOWS_TOP}/newexp.exe")
        # The Windows program is built in the windows preset's folder where the release shares the builds.
        folders = {
            "the static x86-64 program": build_folder("newexp", program, [os.path.join(release_build, "linux-x86_64")]),
            "newexp.exe": build_folder("newexp.exe", exe, [os.path.join(release_build, "windows"),
                                                           os.path.join(SOURCE, "build-windows")]),
        }
        for name, folder in folders.items():
            with self.subTest(program=name):
                files = linked_files(folder)
                self.assertTrue(files, f"the link map of {name} names no library")
                for package, paths in sorted(debian_packages(files).items()):
                    named = f"{package} {upstream_version(package)}"
                    self.assertTrue(re.search(rf"(?<![\w.+-]){re.escape(named)}(?![\w.+-])", text),
                                    f"{name} links {', '.join(paths)} of {named}, which the notices do not name")


if __name__ == "__main__":
    unittest.main()
