#!/usr/bin/env python3
"""Start-up and a whole redirected session: wall time and peak memory of build/newexp for the standard
session (class 1, race 1, levels 2 to 50, N) with both streams redirected, against a process that only
writes the same bytes (cat of the transcript). Several programs (builds of it: the release's static one,
the package's) are measured in the same run, each on a line of its own.

Usage: benchmarks/session_cost.py [path/to/newexp...] [runs]   (peak memory needs GNU time, Debian package time)
"""

import os
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
PROGRAMS = [a for a in sys.argv[1:] if not a.isdigit()] or [os.path.join(HERE, "..", "build", "newexp")]
RUNS = next((int(a) for a in sys.argv[1:] if a.isdigit()), 200)
SESSION = b"\n1\n1\n2\n50\nn\n"


def measure(argv, stdin_path):
    """Median wall time over RUNS runs."""
    times = []
    # posix_spawn shares the parent's memory until exec, so the child's peak is its own, not Python's.
    actions = [(os.POSIX_SPAWN_OPEN, 0, stdin_path, os.O_RDONLY, 0),
               (os.POSIX_SPAWN_OPEN, 1, os.devnull, os.O_WRONLY, 0)]
    for _ in range(RUNS):
        start = time.perf_counter()
        pid = os.posix_spawnp(argv[0], argv, dict(os.environ), file_actions=actions)
        os.waitpid(pid, 0)
        times.append(time.perf_counter() - start)
    times.sort()
    return times[len(times) // 2], None


def peak_kib(argv, stdin_path):
    """Peak resident size measured by GNU time, whose own small process does the fork."""
    with open(stdin_path, "rb") as stdin:
        out = subprocess.run(["/usr/bin/time", "-f", "%M", *argv], stdin=stdin, stdout=subprocess.DEVNULL,
                             stderr=subprocess.PIPE, check=True).stderr
    return int(out.split()[-1])


def main():
    with tempfile.TemporaryDirectory() as tmp:
        session = os.path.join(tmp, "session.in")
        with open(session, "wb") as f:
            f.write(SESSION)
        transcript = os.path.join(tmp, "transcript.out")
        with open(session, "rb") as stdin, open(transcript, "wb") as out:
            subprocess.run([PROGRAMS[0]], stdin=stdin, stdout=out, check=True)
        cat_time, _ = measure(["cat", transcript], os.devnull)
        cat_peak = peak_kib(["cat", transcript], os.devnull)
        size = os.path.getsize(transcript)
        for program in PROGRAMS:
            program_time, _ = measure([program], session)
            program_peak = peak_kib([program], session)
            print(f"redirected session of {program}: {program_time * 1e3:.2f} ms median, "
                  f"peak {program_peak / 1024:.2f} MiB, time ratio to cat {program_time / cat_time:.2f}")
    print(f"cat of its {size} bytes: {cat_time * 1e3:.2f} ms median, peak {cat_peak / 1024:.2f} MiB")


if __name__ == "__main__":
    main()
