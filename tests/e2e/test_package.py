"""The Debian package built by CPack from this build: its files and dependencies, and the program
installed from it into a folder of its own, run through pipes."""

import glob
import os
import re
import shutil
import subprocess
import tempfile
import unittest

from harness import NEWEXP, VERSION, require

BUILD = os.path.dirname(NEWEXP)
CPACK = os.environ.get("CPACK") or "cpack"


def needed_libraries(program):
    """The shared libraries the program is linked against, from its dynamic section."""
    dynamic = subprocess.run(["readelf", "-d", program], capture_output=True, text=True, check=True).stdout
    return re.findall(r"\(NEEDED\)\s+Shared library: \[([^\]]+)\]", dynamic)


class DebianPackage(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        require("dpkg-deb", "dpkg")
        require("dpkg-shlibdeps", "dpkg-dev")
        require("file", "file")  # CPack reads the program's kind with it
        require("readelf", "binutils")
        cls.work = tempfile.mkdtemp(prefix="newexp-package-")
        try:
            built = subprocess.run([CPACK, "-G", "DEB", "--config", os.path.join(BUILD, "CPackConfig.cmake"),
                                    "-B", cls.work], capture_output=True, text=True)
            if built.returncode != 0:
                raise AssertionError("cpack failed:\n" + built.stdout + built.stderr)
            cls.packages = glob.glob(os.path.join(cls.work, "*.deb"))
            cls.root = os.path.join(cls.work, "root")
            for package in cls.packages:
                subprocess.run(["dpkg", "-x", package, cls.root], check=True)
        except BaseException:
            shutil.rmtree(cls.work)
            raise

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.work)

    def field(self, name):
        return subprocess.run(["dpkg-deb", "-f", self.packages[0], name], capture_output=True, text=True,
                              check=True).stdout.strip()

    def test_one_package_with_the_program_and_its_manual_page(self):
        arch = subprocess.run(["dpkg", "--print-architecture"], capture_output=True, text=True).stdout.strip()
        self.assertEqual([os.path.basename(p) for p in self.packages], [f"newexp_{VERSION}_{arch}.deb"])
        self.assertEqual((self.field("Package"), self.field("Version")), ("newexp", VERSION))
        listing = subprocess.run(["dpkg-deb", "-c", self.packages[0]], capture_output=True, text=True,
                                 check=True).stdout
        files = sorted(line.split()[-1] for line in listing.splitlines() if not line.startswith("d"))
        self.assertEqual(files, ["./usr/bin/newexp", "./usr/share/man/man1/newexp.1"])
        self.assertIn("-rwxr-xr-x root/root", listing)

    def test_dependencies_are_those_of_the_linked_libraries(self):
        depends = {d.split()[0] for d in self.field("Depends").split(",")}
        self.assertIn("libc6", depends)
        self.assertIn("libtinfo6", depends)
        program = os.path.join(self.root, "usr", "bin", "newexp")
        if "libstdc++.so.6" in needed_libraries(program):
            self.assertIn("libstdc++6", depends, "the shared C++ runtime")

    def test_the_installed_program_runs_through_pipes(self):
        program = os.path.join(self.root, "usr", "bin", "newexp")
        sections = subprocess.run(["readelf", "-S", "-W", program], capture_output=True, text=True).stdout
        self.assertNotIn(".symtab", sections, "the program is stripped")
        out = subprocess.run([program], input=b"\n1\n1\n2\n50\nn\n", capture_output=True, check=True).stdout
        self.assertIn(b"\r\n  50       270145549 \r\n", out)
        out = subprocess.run([program, "--version"], capture_output=True, check=True).stdout
        self.assertEqual(out, f"newexp {VERSION}\n".encode())


if __name__ == "__main__":
    unittest.main()
