#!/usr/bin/env python3
"""Bytes on the wire: runs build/newexp on a pseudo-terminal (80x25, or 80 by ROWS) for the standard session
(any key, class 1, race 1, levels 2 to 50, N) and reports the bytes sent to the terminal against the
bytes of visible text, and the bytes per character typed at the end of a line.

Usage: benchmarks/wire_bytes.py [path/to/newexp] [TERM] [ROWS]
"""

import fcntl
import os
import pty
import select
import struct
import subprocess
import sys
import termios
import time

HERE = os.path.dirname(os.path.abspath(__file__))
NEWEXP = sys.argv[1] if len(sys.argv) > 1 else os.path.join(HERE, "..", "build", "newexp")
TERM = sys.argv[2] if len(sys.argv) > 2 else "xterm-256color"
ROWS = int(sys.argv[3]) if len(sys.argv) > 3 else 25
SESSION = [b" ", b"1\r", b"1\r", b"2\r", b"50\r", b"n\r"]


def read_for(fd, seconds):
    out = b""
    deadline = time.time() + seconds
    while True:
        left = deadline - time.time()
        if left <= 0:
            return out
        ready, _, _ = select.select([fd], [], [], left)
        if not ready:
            return out
        try:
            chunk = os.read(fd, 65536)
        except OSError:
            return out
        if not chunk:
            return out
        out += chunk


def spawn():
    pid, fd = pty.fork()
    if pid == 0:
        env = dict(os.environ, TERM=TERM)
        env.pop("NO87", None)
        os.execve(NEWEXP, [NEWEXP], env)
    fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", ROWS, 80, 0, 0))
    os.kill(pid, 28)  # SIGWINCH: the size is set now
    return pid, fd


def visible_text_bytes():
    piped = subprocess.run([NEWEXP], input=b"".join(SESSION).replace(b"\r", b"\n"), capture_output=True).stdout
    return len(piped.replace(b"\r\n", b""))


def session_bytes():
    pid, fd = spawn()
    wire = read_for(fd, 0.5)
    for keys in SESSION:
        os.write(fd, keys)
        wire += read_for(fd, 0.3)
    wire += read_for(fd, 1.0)
    os.waitpid(pid, 0)
    return len(wire)


def bytes_per_typed_character():
    pid, fd = spawn()
    read_for(fd, 0.5)
    os.write(fd, b" ")
    read_for(fd, 0.3)
    counts = []
    for ch in b"1234567890":
        os.write(fd, bytes([ch]))
        counts.append(len(read_for(fd, 0.15)))
    os.write(fd, b"\x03")
    read_for(fd, 0.5)
    os.write(fd, b"x")
    read_for(fd, 1.0)
    os.waitpid(pid, 0)
    return sum(counts) / len(counts)


def main():
    visible = visible_text_bytes()
    wire = session_bytes()
    print(f"TERM={TERM} 80x{ROWS}")
    print(f"session: {wire} bytes sent for {visible} bytes of visible text: ratio {wire / visible:.3f}")
    print(f"typing at the end of a line: {bytes_per_typed_character():.2f} bytes per character")


if __name__ == "__main__":
    main()
