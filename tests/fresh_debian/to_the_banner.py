#!/usr/bin/env python3
"""Runs COMMAND (the README's build-and-run line) on a pseudo-terminal of 80x24 and uses the program as a
first-time user would: waits for the banner, presses a key, asks for a chart of a Ranger (14) Elf (5)
from level 44 to 50, and answers N and Enter to "Another Chart? [Y/N]". Prints the seconds to the banner
and fails, with the screen's last text, when a step does not come or the program ends badly.

Usage: to_the_banner.py [--timeout SECONDS] COMMAND...
"""

import argparse
import fcntl
import os
import re
import select
import struct
import subprocess
import sys
import termios
import time


def visible(data: bytes) -> str:
    """The text that the bytes show, without escape sequences and blanks: enough to find a prompt however
    the program moves the cursor between its words."""
    text = re.sub(rb"\x1b\[[0-9;?>=]*[ -/]*[@-~]|\x1b\][^\x07\x1b]*(\x07|\x1b\\)|\x1b[()][0-9A-Za-z]|\x1b.", b"",
                  data)
    return re.sub(r"\s+", "", text.decode("utf-8", errors="replace"))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--timeout", type=float, default=1800, help="seconds for the build to reach the banner")
    parser.add_argument("command", nargs=argparse.REMAINDER)
    arguments = parser.parse_args()
    master, slave = os.openpty()
    fcntl.ioctl(master, termios.TIOCSWINSZ, struct.pack("HHHH", 24, 80, 0, 0))

    def controlling_terminal():
        os.setsid()
        fcntl.ioctl(0, termios.TIOCSCTTY, 0)

    start = time.monotonic()
    child = subprocess.Popen(arguments.command, stdin=slave, stdout=slave, stderr=slave,
                             preexec_fn=controlling_terminal)
    os.close(slave)
    seen = bytearray()

    def wait_for(token, timeout):
        deadline = time.monotonic() + timeout
        while token not in visible(bytes(seen)):
            left = deadline - time.monotonic()
            if left <= 0 or child.poll() is not None and not select.select([master], [], [], 0)[0]:
                tail = visible(bytes(seen[-3000:]))[-600:]
                sys.exit(f"to_the_banner: no {token!r} within {timeout:.0f} s; the end of the output: {tail}")
            if select.select([master], [], [], min(left, 0.5))[0]:
                try:
                    seen.extend(os.read(master, 65536))
                    del seen[:-65536]
                except OSError:  # the terminal is gone with the program
                    pass

    def type_keys(keys: bytes):
        seen.clear()
        os.write(master, keys)

    try:
        wait_for("TarvonelExpCharts", arguments.timeout)
        banner = time.monotonic() - start
        wait_for("Pressanykeytocontinue", 30)
        type_keys(b" ")
        for prompt, entry in (("EnterClass:", b"14"), ("EnterRace:", b"5"), ("Enterleveltobeginat:", b"44"),
                              ("Enterleveltoendat:", b"50")):
            wait_for(prompt, 30)
            type_keys(entry + b"\r")
        wait_for("769914817", 30)  # the experience of level 50
        wait_for("AnotherChart?[Y/N]", 30)
        type_keys(b"n\r")
        status = child.wait(timeout=30)
    finally:
        if child.poll() is None:
            child.kill()
            child.wait()
        os.close(master)
    if status != 0:
        sys.exit(f"to_the_banner: the program ended with status {status}")
    print(f"{banner:.0f}")


if __name__ == "__main__":
    main()
