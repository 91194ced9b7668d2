#!/usr/bin/env python3
"""Asks the terminal it runs on for the state a program must put back, and writes the answers as JSON.

    probe.py FILE

Each query is followed by a primary device attributes request, which every terminal answers, so a
query that gets no answer costs one round trip and no timeout.
"""

import json
import os
import re
import select
import sys
import termios
import time
import tty

QUERIES = {
    "cursor_style": b"\x1bP$q q\x1b\\",      # DECRQSS DECSCUSR
    "cursor_colour": b"\x1b]12;?\x1b\\",     # OSC 12
    "cursor_colour_bel": b"\x1b]12;?\x07",    # the same query ended by BEL
    "foreground": b"\x1b]10;?\x1b\\",        # OSC 10
    "secondary_attributes": b"\x1b[>c",      # DA2: which terminal and version
    "cursor_shown": b"\x1b[?25$p",           # DECRQM: DECTCEM
    "cursor_keys": b"\x1b[?1$p",             # DECRQM: DECCKM (part of keypad transmit)
    "keypad_mode": b"\x1b[?66$p",            # DECRQM: DECNKM
    "meta_sends_escape": b"\x1b[?1036$p",
    "eight_bit_meta": b"\x1b[?1034$p",
    "alt_sends_escape": b"\x1b[?1039$p",
    "keyboard_protocol": b"\x1b[?u",         # kitty's keyboard flags
}
DEVICE_ATTRIBUTES = re.compile(rb"\x1b\[\?[0-9;]*c")


def ask(query, timeout=3.0):
    os.write(1, query + b"\x1b[c")
    answer = b""
    deadline = time.time() + timeout
    while time.time() < deadline:
        ready, _, _ = select.select([0], [], [], deadline - time.time())
        if ready:
            answer += os.read(0, 4096)
            m = DEVICE_ATTRIBUTES.search(answer)
            if m:
                return answer[: m.start()] + answer[m.end():]
    return answer + b" (no device attributes)"


def main():
    saved = termios.tcgetattr(0)
    tty.setraw(0)
    termios.tcflush(0, termios.TCIFLUSH)  # keys typed at the step before
    try:
        answers = {name: ask(query).decode("latin-1") for name, query in QUERIES.items()}
    finally:
        termios.tcsetattr(0, termios.TCSAFLUSH, saved)
    with open(sys.argv[1] + ".tmp", "w") as f:
        json.dump(answers, f, indent=1)
    os.rename(sys.argv[1] + ".tmp", sys.argv[1])


if __name__ == "__main__":
    main()
