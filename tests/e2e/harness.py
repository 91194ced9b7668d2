"""Runs the real program through pipes and inside a real terminal (tmux on a socket of its own)."""

import os
import re
import shlex
import shutil
import signal
import subprocess
import tempfile
import time
import unittest
import weakref

NEWEXP = os.environ.get("NEWEXP") or os.path.join(os.path.dirname(__file__), "..", "..", "build", "newexp")
NEWEXP = os.path.abspath(NEWEXP)
ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))


def project_version():
    with open(os.path.join(ROOT, "CMakeLists.txt")) as f:
        return re.search(r"^project\(newexp VERSION (\S+)", f.read(), re.M).group(1)


# The build's version: given by the test run, or read where it is written.
VERSION = os.environ.get("NEWEXP_VERSION") or project_version()


def require(tool, package):
    """Skips the calling test when `tool` is not installed; the build's configure step names it too."""
    if shutil.which(tool) is None:
        raise unittest.SkipTest(f"{tool} is missing (Debian package {package})")


def wait_until(predicate, what, timeout=10.0):
    deadline = time.monotonic() + timeout
    while not predicate():
        if time.monotonic() > deadline:
            raise AssertionError(f"timed out waiting for {what}")
        time.sleep(0.02)


def process_state(pid):
    """The state letter of /proc/PID/stat: R running, S sleeping, T stopped, Z ended..."""
    with open(f"/proc/{pid}/stat") as f:
        return f.read().rsplit(")", 1)[1].split()[0]


def signal_pending(pid, sig):
    """Whether `sig` sent to the process waits still to be taken (its handler has not run yet)."""
    with open(f"/proc/{pid}/status") as f:
        masks = [int(line.split()[1], 16) for line in f if line.startswith(("SigPnd:", "ShdPnd:"))]
    return any(mask & (1 << (sig - 1)) for mask in masks)


def send_signal(pid, sig):
    """Sends `sig` and waits until the program has taken it, so that what is typed next comes after it
    (the program reads the signals that have come before the keys that have come)."""
    os.kill(pid, sig)
    wait_until(lambda: not signal_pending(pid, sig), f"the program to take {signal.Signals(sig).name}")


def run_piped(data: bytes, env=None, timeout=20):
    """Runs the program with both standard streams redirected; returns (stdout, stderr, exit status)."""
    full_env = dict(os.environ)
    full_env.pop("NO87", None)
    full_env.update(env or {})
    proc = subprocess.run([NEWEXP], input=data, capture_output=True, timeout=timeout, env=full_env)
    return proc.stdout, proc.stderr, proc.returncode


def transcript(lines):
    """Lines of output as the program writes them to a stream: CR LF after each."""
    return "".join(line + "\r\n" for line in lines).encode()


class Tmux:
    """One tmux server with one 80x25 window running a command in a shell that records the exit
    status and the terminal mode before and after."""

    def __init__(self, width=80, height=25, term="tmux-256color"):
        require("tmux", "tmux")
        require("pgrep", "procps")
        self.width, self.height, self.term = width, height, term
        # The server's socket lives in the run's own folder; both go when the test ends, pass or fail.
        self.dir = tempfile.mkdtemp(prefix="newexp-e2e-")
        self.socket = os.path.join(self.dir, "tmux")
        self._cleanup = weakref.finalize(self, Tmux._remove, self.socket, self.dir)

    @staticmethod
    def _remove(socket, directory):
        if os.path.exists(socket):
            subprocess.run(["tmux", "-S", socket, "kill-server"], capture_output=True)
        shutil.rmtree(directory, ignore_errors=True)

    def tmux(self, *args, check=True):
        return subprocess.run(["tmux", "-S", self.socket, "-f", "/dev/null", *args],
                              capture_output=True, text=True, check=check)

    def start(self, command=None, env=None):
        command = command or shlex.quote(NEWEXP)
        d = shlex.quote(self.dir)
        exports = "".join(f"export {k}={shlex.quote(v)}; " for k, v in (env or {}).items())
        script = (f"{exports}stty -g > {d}/before; {command}; echo $? > {d}/status.tmp; "
                  f"stty -g > {d}/after; mv {d}/status.tmp {d}/status; printf END; sleep 600")
        self.tmux("new-session", "-d", "-x", str(self.width), "-y", str(self.height),
                  "-e", f"TERM={self.term}", "sh", "-c", script)
        self.tmux("set-option", "-g", "status", "off")
        self.tmux("set-option", "-g", "window-size", "manual")
        self.wait_for(lambda rows: any(r.strip() for r in rows), what="the program's first output")
        return self

    def to_class_prompt(self):
        """Past the banner's key wait to the class prompt."""
        self.wait_for_text(23, "Press any key to continue")
        self.text(" ")
        self.wait_for_text(17, "Enter Class:")
        return self

    def attributes_after_exit(self):
        """The escape sequences tmux reports around the shell's "END" written after the program ended:
        none when the attributes were reset."""
        out = self.tmux("capture-pane", "-p", "-e").stdout
        line = next((l for l in out.split("\n") if "END" in l), "")
        return line[: line.index("END") + 3] if "END" in line else None

    def scroll_region(self):
        out = self.tmux("display-message", "-p", "#{scroll_region_upper} #{scroll_region_lower}").stdout.split()
        return int(out[0]) + 1, int(out[1]) + 1

    def resize(self, width, height):
        self.tmux("resize-window", "-x", str(width), "-y", str(height))
        self.width, self.height = width, height

    def pid(self):
        out = self.tmux("list-panes", "-F", "#{pane_pid}").stdout.strip()
        shell = int(out.splitlines()[0])
        children = subprocess.run(["pgrep", "-P", str(shell), "-x", "newexp"], capture_output=True, text=True)
        return int(children.stdout.split()[0])

    def keys(self, *keys):
        """tmux key names ("Enter", "C-c", "F1") or literal text with -l."""
        self.tmux("send-keys", *keys)

    def text(self, text):
        self.tmux("send-keys", "-l", text)

    def raw(self, data: bytes):
        self.tmux("send-keys", "-H", *[f"{b:02x}" for b in data])

    def rows(self):
        out = self.tmux("capture-pane", "-p", "-N").stdout
        rows = out.split("\n")[: self.height]
        return [r.rstrip() for r in rows] + [""] * (self.height - len(rows))

    def cursor(self):
        out = self.tmux("display-message", "-p", "#{cursor_y} #{cursor_x} #{cursor_flag}").stdout.split()
        return int(out[0]) + 1, int(out[1]) + 1, out[2] == "1"

    def wait_for(self, predicate, timeout=10.0, what="the screen"):
        deadline = time.time() + timeout
        rows = self.rows()
        while time.time() < deadline:
            rows = self.rows()
            if predicate(rows):
                return rows
            time.sleep(0.05)
        raise AssertionError(f"timed out waiting for {what}; screen:\n" + "\n".join(rows))

    def wait_for_text(self, row, text, timeout=10.0):
        return self.wait_for(lambda rows: rows[row - 1] == text, timeout, f"row {row} to read {text!r}")

    def ended(self):
        return os.path.exists(os.path.join(self.dir, "status"))

    def exit_status(self, timeout=10.0):
        deadline = time.time() + timeout
        while time.time() < deadline:
            if self.ended():
                with open(os.path.join(self.dir, "status")) as f:
                    return int(f.read().strip())
            time.sleep(0.05)
        raise AssertionError("the program did not end; screen:\n" + "\n".join(self.rows()))

    def press_until_exit(self, press, timeout=10.0):
        """Calls `press` (a key or a signal) until the program has ended: one that comes while the program
        discards its type-ahead (the short pause after "Hit any key to return to system") is lost, and
        nothing on the screen tells when that pause is over. A press after the end reaches the shell."""
        deadline = time.monotonic() + timeout
        wait = 0.1
        while not self.ended() and time.monotonic() < deadline:
            try:
                press()
            except ProcessLookupError:  # a signal for a program that has just ended
                pass
            give_up = min(deadline, time.monotonic() + wait)
            while not self.ended() and time.monotonic() < give_up:
                time.sleep(0.02)
            wait = min(wait * 2, 1.0)

    def log_output(self):
        """Copies what the program writes from now on to a file; returns a function that reads it."""
        path = os.path.join(self.dir, "output")
        self.tmux("pipe-pane", "-O", f"cat >> {shlex.quote(path)}")

        def logged():
            try:
                with open(path, "rb") as f:
                    return f.read()
            except FileNotFoundError:
                return b""
        return logged

    def modes(self):
        with open(os.path.join(self.dir, "before")) as b, open(os.path.join(self.dir, "after")) as a:
            return b.read().strip(), a.read().strip()

    def close(self):
        self._cleanup()
