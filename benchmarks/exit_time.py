#!/usr/bin/env python3
"""Exit time after the last key, and start-up time to the banner, on a terminal that never answers the
program's queries (a bare pseudo-terminal): the median over RUNS sessions of class 1, race 1, levels 2
to 3, then N, typed as fast as the program takes them, and the same with a pause of PAUSE seconds
before the last key (a session as long as a person's).

Usage: benchmarks/exit_time.py [path/to/newexp] [runs] [pause]
"""

import os
import select
import statistics
import struct
import subprocess
import sys
import termios
import time
import fcntl

HERE = os.path.dirname(os.path.abspath(__file__))
NEWEXP = sys.argv[1] if len(sys.argv) > 1 else os.path.join(HERE, "..", "build", "newexp")
RUNS = int(sys.argv[2]) if len(sys.argv) > 2 else 20
PAUSE = float(sys.argv[3]) if len(sys.argv) > 3 else 1.0
STEPS = [(b"Press any key", b"x"), (b"Enter Class:", b"1\r"), (b"Enter Race:", b"1\r"),
         (b"begin at:", b"2\r"), (b"end at:", b"3\r"), (b"[Y/N]", b"n\r")]


def session(pause_before_last):
    master, slave = os.openpty()
    fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
    env = dict(os.environ, TERM="xterm-256color")
    env.pop("NO87", None)
    start = time.perf_counter()
    proc = subprocess.Popen([NEWEXP], stdin=slave, stdout=slave, stderr=slave, env=env, start_new_session=True)
    os.close(slave)
    output = b""
    banner = None
    try:
        for i, (wanted, key) in enumerate(STEPS):
            while wanted not in output:
                ready, _, _ = select.select([master], [], [], 10)
                if not ready:
                    raise RuntimeError(f"no {wanted!r} on the screen")
                output += os.read(master, 65536)
            if banner is None:
                banner = time.perf_counter() - start
            output = b""
            if i == len(STEPS) - 1 and pause_before_last:
                time.sleep(pause_before_last)
            os.write(master, key)
        last_key = time.perf_counter()
        while proc.poll() is None:
            ready, _, _ = select.select([master], [], [], 0.001)
            if ready:
                try:
                    os.read(master, 65536)
                except OSError:
                    pass
        return banner, time.perf_counter() - last_key
    finally:
        if proc.poll() is None:
            proc.kill()
            proc.wait()
        os.close(master)


def main():
    for pause in (0, PAUSE):
        results = [session(pause) for _ in range(RUNS)]
        banner = statistics.median(r[0] for r in results) * 1000
        exit_time = statistics.median(r[1] for r in results) * 1000
        print(f"pause {pause:.1f} s before the last key: start to banner {banner:.1f} ms, "
              f"last key to exit {exit_time:.1f} ms (median of {RUNS})")


if __name__ == "__main__":
    main()
