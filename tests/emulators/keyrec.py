#!/usr/bin/env python3
"""Records the bytes each key sends: a raw terminal that writes what it reads.

    keyrec.py FILE COUNT [plain|keypad|kitty]

In mode keypad the terminfo entry's keypad transmit string (smkx) is sent first, in mode kitty the
keyboard protocol's flags 1 are pushed; both are undone at the end. The keys are typed with a "!"
after each; once COUNT of them have come, the bytes between them go to FILE as a JSON list of
strings (latin-1). FILE.ready appears when the recorder reads.
"""

import curses
import json
import os
import select
import sys
import termios
import time
import tty

SENTINEL = b"!"


def terminfo(name):
    try:
        return curses.tigetstr(name) or b""
    except curses.error:
        return b""


def main():
    path, count, mode = sys.argv[1], int(sys.argv[2]), sys.argv[3] if len(sys.argv) > 3 else "plain"
    curses.setupterm()
    start, end = {"plain": (b"", b""), "keypad": (terminfo("smkx"), terminfo("rmkx")),
                  "kitty": (b"\x1b[>5u", b"\x1b[<u")}[mode]
    saved = termios.tcgetattr(0)
    tty.setraw(0)
    termios.tcflush(0, termios.TCIFLUSH)  # keys typed at the step before
    data = b""
    try:
        os.write(1, start)
        open(path + ".ready", "w").close()
        deadline = time.time() + 60
        while data.count(SENTINEL) < count and time.time() < deadline:
            ready, _, _ = select.select([0], [], [], 1.0)
            if ready:
                data += os.read(0, 4096)
    finally:
        os.write(1, end)
        termios.tcsetattr(0, termios.TCSAFLUSH, saved)
    keys = [k.decode("latin-1") for k in data.split(SENTINEL)[:count]]
    with open(path + ".tmp", "w") as f:
        json.dump(keys, f)
    os.rename(path + ".tmp", path)


if __name__ == "__main__":
    main()
