#!/usr/bin/env python3
"""A transparent relay between the terminal it runs on and a program on a pseudo-terminal of its own.

    relay.py DIR COMMAND...

The program sees the same size (kept in step on SIGWINCH) and every byte both ways unchanged; the relay
appends what the program writes to DIR/output and what the terminal sends to DIR/input, and writes the
terminal mode of the program's pseudo-terminal before and after (`stty -g`) to DIR/mode_before and
DIR/mode_after and the exit status to DIR/status.
"""

import fcntl
import os
import select
import shlex
import signal
import sys
import termios
import tty


def copy_size(from_fd, to_fd):
    size = fcntl.ioctl(from_fd, termios.TIOCGWINSZ, b"\0" * 8)
    fcntl.ioctl(to_fd, termios.TIOCSWINSZ, size)


def main():
    work, command = sys.argv[1], sys.argv[2:]
    d = shlex.quote(work)
    script = (f"stty -g > {d}/mode_before; {shlex.join(command)}; echo $? > {d}/status.tmp; "
              f"stty -g > {d}/mode_after; mv {d}/status.tmp {d}/status")
    pid, master = os.forkpty()
    if pid == 0:
        signal.signal(signal.SIGPIPE, signal.SIG_DFL)  # as a shell in a terminal has it, not as Python
        os.execvp("sh", ["sh", "-c", script])
    copy_size(0, master)
    signal.signal(signal.SIGWINCH, lambda *_: copy_size(0, master))
    saved = termios.tcgetattr(0)
    tty.setraw(0)
    output = open(os.path.join(work, "output"), "ab", buffering=0)
    keyboard = open(os.path.join(work, "input"), "ab", buffering=0)
    try:
        while True:
            try:
                ready, _, _ = select.select([0, master], [], [])
            except InterruptedError:
                continue
            if master in ready:
                try:
                    data = os.read(master, 65536)
                except OSError:
                    data = b""
                if not data:
                    break
                output.write(data)
                os.write(1, data)
            if 0 in ready:
                data = os.read(0, 65536)
                keyboard.write(data)
                os.write(master, data)
    finally:
        termios.tcsetattr(0, termios.TCSAFLUSH, saved)
        os.waitpid(pid, 0)


if __name__ == "__main__":
    main()
