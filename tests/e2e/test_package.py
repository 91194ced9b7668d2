"""The Debian package of the distribution build (the "package" preset, built here in a folder of its own,
or the one NEWEXP_DEB names, as CI gives the release's): its files and dependencies, the hardening of the
program, lintian's verdict, and the program installed from it into a folder of its own, run through
pipes."""

import glob
import os
import re
import shutil
import subprocess
import tempfile
import unittest

from harness import ROOT, VERSION, require

CPACK = os.environ.get("CPACK") or "cpack"
CMAKE = os.environ.get("CMAKE") or "cmake"


def readelf(*arguments):
    return subprocess.run(["readelf", *arguments], capture_output=True, text=True, check=True).stdout


def needed_libraries(program):
    """The shared libraries the program is linked against, from its dynamic section."""
    return re.findall(r"\(NEEDED\)\s+Shared library: \[([^\]]+)\]", readelf("-d", program))


def run_or_fail(what, command):
    done = subprocess.run(command, capture_output=True, text=True)
    if done.returncode != 0:
        raise AssertionError(f"{what} failed:\n{done.stdout}{done.stderr}")


class DebianPackage(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        require("dpkg-deb", "dpkg")
        require("dpkg-shlibdeps", "dpkg-dev")
        require("dpkg-buildflags", "dpkg-dev")
        require("file", "file")  # CPack reads the program's kind with it
        require("readelf", "binutils")
        cls.work = tempfile.mkdtemp(prefix="newexp-package-")
        try:
            if os.environ.get("NEWEXP_DEB"):
                cls.packages = [os.environ["NEWEXP_DEB"]]
            else:
                build = os.path.join(cls.work, "build")
                run_or_fail("configuring the package preset", [CMAKE, "-S", ROOT, "--preset", "package", "-B", build])
                run_or_fail("the distribution build",
                            [CMAKE, "--build", build, "--parallel", str(min(os.cpu_count(), 4))])
                run_or_fail("cpack", [CPACK, "-G", "DEB", "--config", os.path.join(build, "CPackConfig.cmake"),
                                      "-B", cls.work])
                cls.packages = glob.glob(os.path.join(cls.work, "*.deb"))
            cls.root = os.path.join(cls.work, "root")
            for package in cls.packages:
                subprocess.run(["dpkg", "-x", package, cls.root], check=True)
            cls.program = os.path.join(cls.root, "usr", "bin", "newexp")
        except BaseException:
            shutil.rmtree(cls.work)
            raise

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.work)

    def field(self, name):
        return subprocess.run(["dpkg-deb", "-f", self.packages[0], name], capture_output=True, text=True,
                              check=True).stdout.strip()

    def test_one_package_with_the_program_its_manual_page_and_documents(self):
        arch = subprocess.run(["dpkg", "--print-architecture"], capture_output=True, text=True).stdout.strip()
        self.assertEqual([os.path.basename(p) for p in self.packages], [f"newexp_{VERSION}_{arch}.deb"])
        self.assertEqual((self.field("Package"), self.field("Version"), self.field("Section")),
                         ("newexp", VERSION, "utils"))
        listing = subprocess.run(["dpkg-deb", "-c", self.packages[0]], capture_output=True, text=True,
                                 check=True).stdout
        files = sorted(line.split()[-1] for line in listing.splitlines() if not line.startswith("d"))
        self.assertEqual(files, ["./usr/bin/newexp", "./usr/share/bash-completion/completions/newexp",
                                 "./usr/share/doc/newexp/changelog.gz",
                                 "./usr/share/doc/newexp/copyright", "./usr/share/man/man1/newexp.1.gz"])
        self.assertIn("-rwxr-xr-x root/root", listing)
        description = self.field("Description").splitlines()
        self.assertLessEqual(max(len(line) for line in description), 80, "Debian's description width")

    def test_dependencies_are_those_of_the_linked_libraries(self):
        depends = {d.split()[0] for d in self.field("Depends").split(",")}
        self.assertIn("libc6", depends)
        self.assertIn("libtinfo6", depends)
        if "libstdc++.so.6" in needed_libraries(self.program):
            self.assertIn("libstdc++6", depends, "the shared C++ runtime")

    def test_the_program_is_hardened(self):
        self.assertIn("Type:                              DYN", readelf("-h", self.program), "a PIE")
        self.assertRegex(readelf("-d", self.program), r"\(FLAGS_1\)\s+Flags: .*\bNOW\b", "bound now")
        symbols = readelf("--dyn-syms", "-W", self.program)
        self.assertRegex(symbols, r"\b__\w+_chk\b", "fortified functions")
        self.assertIn("__stack_chk_fail", symbols, "the stack protector")

    def test_lintian_finds_no_error_or_warning(self):
        require("lintian", "lintian")
        # lintian leaves a folder of its own (mldbm-elf-*) in TMPDIR: it gets one that goes with the package's.
        scratch = tempfile.mkdtemp(dir=self.work)
        lint = subprocess.run(["lintian", "--fail-on", "error,warning", "--display-level", ">=info",
                               self.packages[0]], capture_output=True, text=True, env=dict(os.environ, TMPDIR=scratch))
        self.assertEqual(lint.returncode, 0, lint.stdout)
        self.assertNotIn("hardening-", lint.stdout)

    def test_the_installed_program_runs_through_pipes(self):
        sections = readelf("-S", "-W", self.program)
        self.assertNotIn(".symtab", sections, "the program is stripped")
        out = subprocess.run([self.program], input=b"\n1\n1\n2\n50\nn\n", capture_output=True, check=True).stdout
        self.assertIn(b"\r\n  50       270145549 \r\n", out)
        out = subprocess.run([self.program, "--version"], capture_output=True, check=True).stdout
        self.assertEqual(out, f"newexp {VERSION}\n".encode())


if __name__ == "__main__":
    unittest.main()
