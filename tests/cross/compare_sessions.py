#!/usr/bin/env python3
"""Runs the same redirected sessions through the native newexp and through cross-built ones (each under
its emulator) and compares standard output, standard error and exit status byte for byte.

The sessions: every class x race chart from level 2 to 50, a table of number entries typed at both
level prompts, and seeded random input streams.

Usage: tests/cross/compare_sessions.py [--jobs N] [--random N] NATIVE NAME=COMMAND [NAME=COMMAND ...]
  NATIVE   the native program, e.g. build/newexp
  COMMAND  a cross-built program's command line, e.g.
           "qemu-s390x -L /usr/s390x-linux-gnu build-cross/s390x/newexp"
Prints one line per NAME with the sessions compared and identical, the first differences in full,
and exits 1 if any session differs.
"""

import argparse
import concurrent.futures
import os
import random
import shlex
import subprocess
import sys

CLASSES = 15
RACES = 11
TIMEOUT = 120  # seconds for one session under emulation; a session takes well under one

# Entries for the level prompts: decimal, hexadecimal and octal forms, type characters, exponents,
# values that overflow a Single or an integer type, very long digit strings, and text that is no number.
ENTRIES = [
    "2", "50", "51", "1", "0", "-5", "+7", " 9", "10.0", "2.5", "49.5", "49.99999999", "49.999999999999999999",
    "50.0000001", "50.00000001", "4.999999999E1", "1E1", "1e1", "5D0", "5d0", ".5E2", "0.5E+2", "500E-1",
    "1E", "1E+", "1E-", "E5", "1E39", "1D39", "1E38", "3.4E38", "3.402823E38", "3.402824E38", "1E-45",
    "1E-46", "1D-400", "1D309", "1D308", "&H1F", "&h32", "&HA", "&H", "&H7FFF", "&HFFFF", "&H8000",
    "&H10000", "&HFFFFFFFF", "&HG", "&O17", "&o62", "&O", "&17", "&62", "&777777", "&O37777777777", "&8",
    "10!", "10#", "10%", "10&", "10!!", "32767%", "32768%", "-32768%", "2147483647&", "2147483648&",
    "65535!", "16777217", "16777217#", "1.5E1#", "3.5%", "2.5%", "3.5&", "&H1F%", "&H1F!", "&H1F#",
    "9" * 40, "9" * 400, "0" * 300 + "7", "1" + "0" * 50 + "E-49", "0." + "0" * 60 + "1E62",
    "7.0000000000000000000000000000001", "2.4999999999999999", "4.9406564584124654E-324",
    "2.2250738585072014E-308", "1.7976931348623157D308", "1.7976931348623159D308", "abc", "1.2.3",
    "5 5", "5,5", "1 0", "&", "%", "#", "Y", "n", "", "\t12", "12\t",
]

# Pieces of a random stream: numbers the prompts accept, entries from the table, answers, single
# characters (control characters among them) and line ends.
PIECES = [str(n) for n in range(0, 52)] + ENTRIES + ["y", "Y", "n", "N", "yes", "\x1b", "\x1b[A", "\x08",
                                                     "\x7f", "\t", "\r", "\x00", "\x03", "\x1a", "\xe9", " "]


def chart_sessions():
    return [(f"chart class {c} race {r}", f"\n{c}\n{r}\n2\n50\nn\n".encode())
            for c in range(1, CLASSES + 1) for r in range(1, RACES + 1)]


def entry_sessions():
    sessions = []
    for i, entry in enumerate(ENTRIES):
        c, r = i % CLASSES + 1, i % RACES + 1
        # Rejected at the start prompt, 2 is taken instead; rejected at the end prompt, 50 is.
        text = f"\n{c}\n{r}\n{entry}\n{entry}\n2\n{entry}\n{entry}\n50\nn\n"
        sessions.append((f"entry {entry!r}", text.encode("latin-1")))
    return sessions


def random_sessions(count):
    sessions = []
    for seed in range(count):
        rng = random.Random(seed)
        parts = ["\n", str(rng.randint(0, 16)), "\n", str(rng.randint(0, 12)), "\n"]
        for _ in range(rng.randint(3, 40)):
            parts.append(rng.choice(PIECES))
            parts.append("\n" if rng.random() < 0.7 else rng.choice(["", " ", "\r\n"]))
        sessions.append((f"random seed {seed}", "".join(parts).encode("latin-1")))
    return sessions


def run(argv, data):
    try:
        done = subprocess.run(argv, input=data, capture_output=True, timeout=TIMEOUT)
        return done.returncode, done.stdout, done.stderr
    except subprocess.TimeoutExpired:
        return "timed out", b"", b""


def run_all(argv, sessions, jobs):
    with concurrent.futures.ThreadPoolExecutor(max_workers=jobs) as pool:
        return list(pool.map(lambda session: run(argv, session[1]), sessions))


def first_difference(a, b):
    for i, (x, y) in enumerate(zip(a, b)):
        if x != y:
            return i
    return min(len(a), len(b))


def describe(session, expected, got):
    name, data = session
    lines = [f"  {name}: input {data[:200]!r}"]
    for label, want, have in (("exit status", expected[0], got[0]), ("stdout", expected[1], got[1]),
                              ("stderr", expected[2], got[2])):
        if want == have:
            continue
        if label == "exit status":
            lines.append(f"    exit status {have}, native {want}")
            continue
        at = first_difference(want, have)
        lines.append(f"    {label} differs at byte {at} of {len(want)} (native) / {len(have)}:")
        lines.append(f"      native: {want[max(0, at - 40):at + 40]!r}")
        lines.append(f"      cross:  {have[max(0, at - 40):at + 40]!r}")
    return "\n".join(lines)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--jobs", type=int, default=min(4, os.cpu_count() or 1))
    parser.add_argument("--random", type=int, default=300, help="random input streams (default 300)")
    parser.add_argument("native")
    parser.add_argument("targets", nargs="+", metavar="NAME=COMMAND")
    args = parser.parse_args()

    sessions = chart_sessions() + entry_sessions() + random_sessions(args.random)
    native = run_all([args.native], sessions, args.jobs)
    # A comparison of programs that all fail the same way would prove nothing.
    broken = [s[0] for s, result in zip(sessions, native) if s[0].startswith("chart") and
              (result[0] != 0 or b"Level Experience" not in result[1])]
    if broken:
        sys.exit(f"compare_sessions: the native program gives no chart for {broken[0]} ({args.native})")

    failed = False
    for target in args.targets:
        name, _, command = target.partition("=")
        results = run_all(shlex.split(command), sessions, args.jobs)
        differing = [i for i, result in enumerate(results) if result != native[i]]
        print(f"{name}: {len(sessions)} sessions compared ({CLASSES * RACES} charts, {len(ENTRIES)} entries, "
              f"{args.random} random), {len(sessions) - len(differing)} identical", flush=True)
        for i in differing[:3]:
            print(describe(sessions[i], native[i], results[i]), flush=True)
        failed = failed or bool(differing)
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
