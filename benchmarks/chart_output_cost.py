#!/usr/bin/env python3
"""Every chart at once: wall time and peak memory of `newexp --all` in each format, with standard output
to /dev/null, against a process that only writes the same bytes (cat of the output), in one run.

Usage: benchmarks/chart_output_cost.py [path/to/newexp] [runs]   (peak memory needs GNU time, Debian package time)
"""

import os
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
NEWEXP = sys.argv[1] if len(sys.argv) > 1 else os.path.join(HERE, "..", "build", "newexp")
RUNS = int(sys.argv[2]) if len(sys.argv) > 2 else 200
FORMATS = ["text", "csv", "json", "markdown"]


def median_time(argv):
    """Median wall time over RUNS runs, standard output to /dev/null."""
    times = []
    # posix_spawn shares the parent's memory until exec, so the child's peak is its own, not Python's.
    actions = [(os.POSIX_SPAWN_OPEN, 0, os.devnull, os.O_RDONLY, 0),
               (os.POSIX_SPAWN_OPEN, 1, os.devnull, os.O_WRONLY, 0)]
    for _ in range(RUNS):
        start = time.perf_counter()
        pid = os.posix_spawnp(argv[0], argv, dict(os.environ), file_actions=actions)
        _, status = os.waitpid(pid, 0)
        times.append(time.perf_counter() - start)
        if status != 0:
            raise SystemExit(f"{argv} failed: wait status {status}")
    times.sort()
    return times[len(times) // 2]


def peak_kib(argv):
    """Peak resident size measured by GNU time, whose own small process does the fork."""
    out = subprocess.run(["/usr/bin/time", "-f", "%M", *argv], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                         stderr=subprocess.PIPE, check=True).stderr
    return int(out.split()[-1])


def main():
    print(f"newexp --all, {RUNS} runs each: median wall time, peak resident memory")
    print(f"{'format':<9} {'bytes':>8} {'newexp':>10} {'peak':>9} {'cat':>10} {'peak':>9} {'time ratio':>10}")
    with tempfile.TemporaryDirectory() as tmp:
        for name in FORMATS:
            program = [NEWEXP, "--all", "--format", name]
            output = os.path.join(tmp, f"charts.{name}")
            with open(output, "wb") as out:
                subprocess.run(program, stdout=out, check=True)
            cat = ["cat", output]
            program_time, cat_time = median_time(program), median_time(cat)
            program_peak, cat_peak = peak_kib(program), peak_kib(cat)
            print(f"{name:<9} {os.path.getsize(output):>8} {program_time * 1e3:>7.2f} ms {program_peak / 1024:>5.2f} MiB"
                  f" {cat_time * 1e3:>7.2f} ms {cat_peak / 1024:>5.2f} MiB {program_time / cat_time:>10.2f}")


if __name__ == "__main__":
    main()
