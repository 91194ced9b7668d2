"""Real terminal emulators on X displays of their own (Xvfb), typed on with XTEST key events.

A Session starts one emulator on a fresh Xvfb display running a script of steps inside it: probe.py
(the terminal's state), keyrec.py (the bytes of keys), and relay.py with the program, whose recorded
output is replayed into a tmux pane of the same size to read the screen back.
"""

import json
import os
import shlex
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "e2e"))

from harness import NEWEXP, Tmux  # noqa: E402

PYTHON = sys.executable


def emulator_command(name, cols, rows, script, work):
    """argv that starts emulator `name` with a cols x rows window running `sh -c script`."""
    geometry = f"{cols}x{rows}"
    # xterm writes its own screen to a file on F35 (a key no program here uses), as plain text.
    xterm = ["xterm", "-xrm", "XTerm*VT100.translations: #override <Key>F35: print-immediate()",
             "-xrm", f"XTerm*printFileImmediate: {os.path.join(work, 'xterm-dump')}",
             "-xrm", "XTerm*printAttributes: 0", "-geometry", geometry]
    if name == "xterm":
        return xterm + ["-e", "sh", "-c", script]
    if name == "urxvt":
        return ["urxvt", "-geometry", geometry, "-e", "sh", "-c", script]
    if name == "st":
        return ["stterm", "-g", geometry, "-e", "sh", "-c", script]
    if name == "kitty":
        return ["kitty", "--config", "NONE", "-o", f"initial_window_width={cols}c",
                "-o", f"initial_window_height={rows}c", "-o", "remember_window_size=no",
                "-o", "window_padding_width=0", "sh", "-c", script]
    if name == "screen":
        rc = os.path.join(work, "screenrc")
        with open(rc, "w") as f:
            f.write("startup_message off\n")
        return xterm + ["-e", "screen", "-q", "-c", rc, "sh", "-c", script]
    raise ValueError(name)


EMULATORS = ["xterm", "urxvt", "st", "kitty", "screen"]
# Those that run in an xterm, whose own screen dump can be had.
IN_XTERM = {"xterm", "screen"}
PACKAGES = {"xterm": ["xterm"], "urxvt": ["urxvt"], "st": ["stterm"], "kitty": ["kitty"],
            "screen": ["xterm", "screen"]}


def missing_tools(name):
    """The programs that emulator `name` needs and this machine lacks."""
    needed = ["Xvfb", "xdotool", "xwd", "tmux"] + PACKAGES[name]
    return [tool for tool in needed if shutil.which(tool) is None]


class XDisplay:
    """An Xvfb server on a display number of its own choice."""

    def __init__(self):
        read_end, write_end = os.pipe()
        self.proc = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1024x768x24",
                                      "-nolisten", "tcp", "-noreset"],
                                     pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        number = b""
        while not number.endswith(b"\n"):
            chunk = os.read(read_end, 16)
            if not chunk:
                break
            number += chunk
        os.close(read_end)
        if not number.strip():
            self.proc.kill()
            raise RuntimeError("Xvfb did not start")
        self.display = ":" + number.decode().strip()

    def close(self):
        self.proc.terminate()
        try:
            self.proc.wait(5)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()


class Session:
    """One emulator on its own display. `steps` are shell commands run in order inside it; use
    probe(), keys_step() and program() to build them."""

    def __init__(self, name, cols=80, rows=25):
        self.name, self.cols, self.rows_count = name, cols, rows
        self.work = tempfile.mkdtemp(prefix=f"newexp-{name}-")
        self.x = None
        self.proc = None
        self.replay = None
        self.window = None

    # Steps run inside the emulator.
    def probe(self, label):
        return f"{PYTHON} {shlex.quote(os.path.join(HERE, 'probe.py'))} {self.path(label)}"

    def keys_step(self, label, count, mode="plain"):
        return (f"{PYTHON} {shlex.quote(os.path.join(HERE, 'keyrec.py'))} {self.path(label)} "
                f"{count} {mode}")

    def program(self, command=None):
        command = command or [NEWEXP]
        return f"{PYTHON} {shlex.quote(os.path.join(HERE, 'relay.py'))} {shlex.quote(self.work)} " + \
            " ".join(shlex.quote(c) for c in command)

    def path(self, name):
        return shlex.quote(os.path.join(self.work, name))

    def start(self, steps):
        script = "; ".join(steps) + f"; touch {self.path('done')}; exec sleep 600"
        self.x = XDisplay()
        env = dict(os.environ, DISPLAY=self.x.display, LIBGL_ALWAYS_SOFTWARE="1", LC_ALL="C.UTF-8",
                   SCREENDIR=os.path.join(self.work, "screens"), HOME=self.work)
        for var in ("TMUX", "STY", "TERM", "COLUMNS", "LINES", "NO87", "KITTY_WINDOW_ID"):
            env.pop(var, None)
        os.makedirs(env["SCREENDIR"], mode=0o700)
        self.env = env
        self.proc = subprocess.Popen(emulator_command(self.name, self.cols, self.rows_count, script, self.work),
                                     env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                     start_new_session=True)
        found = self.xdotool("search", "--sync", "--onlyvisible", "--name", ".", timeout=30)
        self.window = found.split()[0]
        self.xdotool("windowfocus", "--sync", self.window)
        self.xdotool("mousemove", "--window", self.window, "5", "5")
        return self

    def xdotool(self, *args, timeout=15):
        out = subprocess.run(["xdotool", *args], env=self.env, capture_output=True, text=True, timeout=timeout)
        return out.stdout

    def key(self, *keys):
        """X key names (xdotool syntax: "Home", "ctrl+Left", "alt+a", "KP_Enter"), typed as XTEST events
        into the focused emulator window."""
        self.xdotool("key", "--clearmodifiers", "--delay", "15", *keys)

    def type(self, text):
        self.xdotool("type", "--delay", "15", text)

    def wait_file(self, name, timeout=30.0):
        path = os.path.join(self.work, name)
        deadline = time.time() + timeout
        while time.time() < deadline:
            if os.path.exists(path):
                return path
            if self.proc.poll() is not None:
                break
            time.sleep(0.02)
        raise AssertionError(f"{self.name}: {name} did not appear (emulator "
                             f"{'ended' if self.proc.poll() is not None else 'running'})")

    def record_keys(self, label, keys):
        """Types `keys` to the keyrec step `label` and returns {key: bytes}."""
        self.wait_file(label + ".ready")
        sequence = []
        for k in keys:
            sequence += [k, "exclam"]
        self.key(*sequence)
        with open(self.wait_file(label)) as f:
            recorded = json.load(f)
        return {k: v.encode("latin-1") for k, v in zip(keys, recorded)}

    def answers(self, label):
        with open(self.wait_file(label)) as f:
            return json.load(f)

    # The program's screen, rebuilt from its recorded output.
    def screen(self):
        if self.replay is None:
            self.wait_file("output")
            self.replay = Replay(self.cols, self.rows_count, os.path.join(self.work, "output"))
        return self.replay

    def xterm_rows(self, timeout=10.0):
        """The rows that the xterm (around the program or around screen) shows, from its own dump."""
        for old in self.dumps():
            os.remove(old)
        self.key("F35")
        deadline = time.time() + timeout
        while time.time() < deadline:
            for path in self.dumps():
                with open(path, "rb") as f:
                    text = f.read().decode("utf-8", "replace")
                if text.count("\n") >= self.rows_count:
                    return [r.rstrip() for r in text.split("\n")[: self.rows_count]]
            time.sleep(0.02)
        raise AssertionError("xterm wrote no screen dump")

    def dumps(self):
        return [os.path.join(self.work, n) for n in os.listdir(self.work) if n.startswith("xterm-dump")]

    def output(self):
        with open(os.path.join(self.work, "output"), "rb") as f:
            return f.read()

    def press_until_exit(self, key, timeout=15.0):
        """Presses `key` again and again until the program has ended (a key wait that first discards
        what was typed ahead takes one of them), and returns its exit status."""
        path = os.path.join(self.work, "status")
        deadline = time.time() + timeout
        while not os.path.exists(path) and time.time() < deadline:
            self.key(key)
            for _ in range(10):
                if os.path.exists(path):
                    break
                time.sleep(0.03)
        return self.exit_status()

    def exit_status(self, timeout=15.0):
        with open(self.wait_file("status", timeout)) as f:
            return int(f.read().strip())

    def modes(self):
        with open(os.path.join(self.work, "mode_before")) as b, open(os.path.join(self.work, "mode_after")) as a:
            return b.read().strip(), a.read().strip()

    def close(self):
        if self.replay is not None:
            self.replay.close()
        if self.proc is not None and self.proc.poll() is None:
            try:
                os.killpg(self.proc.pid, 15)
            except ProcessLookupError:
                pass
            try:
                self.proc.wait(5)
            except subprocess.TimeoutExpired:
                os.killpg(self.proc.pid, 9)
                self.proc.wait()
        if self.x is not None:
            self.x.close()
        shutil.rmtree(self.work, ignore_errors=True)


class Replay(Tmux):
    """A tmux pane of the emulator's size that shows a growing file of terminal output as it grows."""

    def __init__(self, cols, rows, path):
        super().__init__(width=cols, height=rows)
        command = f"stty raw -echo; exec tail -c +1 -f {shlex.quote(path)}"
        self.tmux("new-session", "-d", "-x", str(cols), "-y", str(rows), "sh", "-c", command)
        self.tmux("set-option", "-g", "status", "off")
        self.tmux("set-option", "-g", "window-size", "manual")

    def close(self):
        super().close()
        shutil.rmtree(self.dir, ignore_errors=True)
        remove_tmux_socket(self.socket)


def remove_tmux_socket(name):
    """A killed tmux server leaves its socket file behind."""
    path = os.path.join(os.environ.get("TMUX_TMPDIR", "/tmp"), f"tmux-{os.getuid()}", name)
    try:
        os.remove(path)
    except FileNotFoundError:
        pass
