"""Every process a session starts carries a mark of its own in its environment, so that the session can
end all of them, also those that left its process group and their parents (a terminal's shell in a
session of its own, GNU screen's daemon, a D-Bus service)."""

import os
import signal
import time

MARK = "NEWEXP_EMULATOR_SESSION"


def marked(value):
    """The process ids whose environment has MARK=value, read from /proc (a process that has ended and
    waits for its parent shows no environment)."""
    entry = f"{MARK}={value}".encode() + b"\0"
    found = []
    for name in os.listdir("/proc"):
        if not name.isdigit():
            continue
        try:
            with open(f"/proc/{name}/environ", "rb") as f:
                environment = b"\0" + f.read()
        except OSError:  # ended meanwhile, or not ours to read
            continue
        if b"\0" + entry in environment:
            found.append(int(name))
    return found


def wait_gone(pids, timeout):
    """Waits until none of `pids` runs (a zombie counts as ended); returns those still running."""
    deadline = time.monotonic() + timeout
    while True:
        running = [pid for pid in pids if is_running(pid)]
        if not running or time.monotonic() > deadline:
            return running
        time.sleep(0.02)


def is_running(pid):
    try:
        with open(f"/proc/{pid}/stat") as f:
            return f.read().rsplit(")", 1)[1].split()[0] != "Z"
    except (OSError, IndexError):
        return False


def end(pids, timeout=5.0):
    """SIGTERM to each of `pids`, and SIGKILL to those still running after `timeout`."""
    for sig in (signal.SIGTERM, signal.SIGKILL):
        for pid in pids:
            try:
                os.kill(pid, sig)
            except ProcessLookupError:
                pass
        pids = wait_gone(pids, timeout)
        if not pids:
            return


def end_marked(value):
    """Ends every process marked with `value`, also those that a process ending starts."""
    for _ in range(5):
        pids = marked(value)
        if not pids:
            return
        end(pids)
    raise AssertionError(f"processes of {value} keep running: {marked(value)}")
