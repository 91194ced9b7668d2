"""Real terminal emulators on X displays of their own (Xvfb), typed on with XTEST key events.

A Session starts one emulator on a fresh Xvfb display running a script of steps inside it: probe.py
(the terminal's state), keyrec.py (the bytes of keys), and relay.py with the program, whose recorded
output is replayed into a tmux pane of the same size to read the screen back. The program may run
several times in one session, each run with a name of its own. Every process a session
starts keeps its files in the session's folder, and ends when the session closes, however the test ends.
"""

import json
import os
import shlex
import shutil
import signal
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "e2e"))

import processes  # noqa: E402
from harness import NEWEXP, Tmux  # noqa: E402
import terminals  # noqa: E402
from terminals import EMULATORS, PACKAGES, TEXT_DUMP, TEXT_DUMP_KEYS  # noqa: E402, F401

PYTHON = sys.executable
# Xvfb and the emulator get SIGTERM when the test that started them dies (killed at its time limit, say)
# and can no longer close its session; all the rest ends with them.
ENDS_WITH_TEST = ["setpriv", "--pdeathsig", "TERM"] if shutil.which("setpriv") else []


def missing_tools(name):
    """The programs that emulator `name` needs and this machine lacks."""
    needed = ["Xvfb", "xdotool", "xwd", "tmux"] + PACKAGES[name]
    return [tool for tool in needed if shutil.which(tool) is None]


def private_environment(work):
    """The environment of every process a session starts: its home, the XDG folders and the X
    programs' caches in the session's folder, and the mark that finds them all at the end."""
    home = os.path.join(work, "home")
    folders = {"HOME": home,
               "XDG_CONFIG_HOME": os.path.join(home, ".config"),
               "XDG_CACHE_HOME": os.path.join(home, ".cache"),
               "XDG_DATA_HOME": os.path.join(home, ".local", "share"),
               "XDG_STATE_HOME": os.path.join(home, ".local", "state"),
               "XDG_RUNTIME_DIR": os.path.join(work, "runtime"),
               "SCREENDIR": os.path.join(work, "screens")}
    for folder in folders.values():
        os.makedirs(folder, mode=0o700, exist_ok=True)
    env = dict(os.environ, **folders)
    for var in ("TMUX", "STY", "TERM", "COLUMNS", "LINES", "NO87", "KITTY_WINDOW_ID", "DBUS_SESSION_BUS_ADDRESS",
                "XAUTHORITY", "WAYLAND_DISPLAY"):
        env.pop(var, None)
    env.update({
        processes.MARK: work,
        "LC_ALL": "C.UTF-8",
        "LIBGL_ALWAYS_SOFTWARE": "1",
        "MESA_SHADER_CACHE_DISABLE": "true",  # kitty and Alacritty draw with OpenGL
        # GTK's accessibility bus, settings daemon and virtual file systems are D-Bus services of their own.
        "NO_AT_BRIDGE": "1",
        "GSETTINGS_BACKEND": "memory",
        "GIO_USE_VFS": "local",
    })
    return env


class XDisplay:
    """An Xvfb server on a display number of its own choice, reached through Linux's abstract socket
    only: no socket file, and so no /tmp/.X11-unix."""

    def __init__(self, env):
        read_end, write_end = os.pipe()
        argv = ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1024x768x24", "-nolisten", "tcp",
                "-nolisten", "unix", "-noreset"]
        self.proc = subprocess.Popen(ENDS_WITH_TEST + argv, pass_fds=(write_end,), env=env,
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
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
            self.proc.wait()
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
        self.env = private_environment(self.work)
        self.x = None
        self.proc = None
        self.replays = {}
        self.window = None

    # Steps run inside the emulator.
    def probe(self, label):
        return f"{PYTHON} {shlex.quote(os.path.join(HERE, 'probe.py'))} {self.path(label)}"

    def keys_step(self, label, count, mode="plain"):
        return (f"{PYTHON} {shlex.quote(os.path.join(HERE, 'keyrec.py'))} {self.path(label)} "
                f"{count} {mode}")

    def wait_step(self, name):
        """A step that waits until the test has made the file `name` (with touch())."""
        return f"while [ ! -e {self.path(name)} ]; do sleep 0.02; done"

    def touch(self, name):
        open(os.path.join(self.work, name), "w").close()

    def program(self, command=None, run=""):
        """A step that runs the program (or `command`) through the relay, its files in the folder of
        the run named `run` (the session's own folder for the unnamed run)."""
        command = command or [NEWEXP]
        os.makedirs(self.run_folder(run), exist_ok=True)
        return f"{PYTHON} {shlex.quote(os.path.join(HERE, 'relay.py'))} {shlex.quote(self.run_folder(run))} " + \
            " ".join(shlex.quote(c) for c in command)

    def run_folder(self, run=""):
        return os.path.join(self.work, run)

    def path(self, name):
        return shlex.quote(os.path.join(self.work, name))

    def start(self, steps):
        script = "; ".join(steps) + f"; touch {self.path('done')}; exec sleep 600"
        self.x = XDisplay(self.env)
        self.env["DISPLAY"] = self.x.display
        argv = terminals.command(self.name, self.cols, self.rows_count, script, self.work, self.env)
        self.proc = subprocess.Popen(ENDS_WITH_TEST + argv, env=self.env, stdout=subprocess.DEVNULL,
                                     stderr=subprocess.DEVNULL, start_new_session=True)
        self.window = self.find_window()
        self.xdotool("windowfocus", "--sync", self.window)
        self.xdotool("mousemove", "--window", self.window, "5", "5")
        return self

    def find_window(self, timeout=30.0):
        """The emulator's window once it shows (xdotool's own --sync looks only every half second)."""
        deadline = time.monotonic() + timeout
        while True:
            found = self.xdotool("search", "--onlyvisible", "--name", ".").split()
            if found:
                return found[0]
            if self.proc.poll() is not None or time.monotonic() > deadline:
                raise AssertionError(f"{self.name}: no window (emulator "
                                     f"{'ended' if self.proc.poll() is not None else 'running'})")
            time.sleep(0.02)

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
    def screen(self, run=""):
        if run not in self.replays:
            self.wait_file(os.path.join(run, "output"))
            self.replays[run] = Replay(self.cols, self.rows_count, os.path.join(self.run_folder(run), "output"))
        return self.replays[run]

    def window_rows(self, timeout=10.0):
        """The rows that the emulator's window shows (the xterm's around screen), from its own dump."""
        for old in self.dumps():
            os.remove(old)
        self.key(TEXT_DUMP_KEYS[self.name])
        deadline = time.time() + timeout
        while time.time() < deadline:
            for path in self.dumps():
                with open(path, "rb") as f:
                    text = f.read().decode("utf-8", "replace")
                if text.count("\n") >= self.rows_count:
                    return [r.rstrip() for r in text.split("\n")[: self.rows_count]]
            time.sleep(0.02)
        found = {os.path.basename(p): os.path.getsize(p) for p in self.dumps()}
        raise AssertionError(f"{self.name} wrote no dump of its window's text (found {found})")

    def dumps(self):
        return [os.path.join(self.work, n) for n in os.listdir(self.work)
                if n.startswith(TEXT_DUMP) and not n.endswith(".partial")]

    def output(self, run=""):
        with open(os.path.join(self.run_folder(run), "output"), "rb") as f:
            return f.read()

    def press_until_exit(self, key, timeout=15.0, run=""):
        """Presses `key` again and again until the program has ended (a key wait that first discards
        what was typed ahead takes one of them), and returns its exit status."""
        path = os.path.join(self.run_folder(run), "status")
        deadline = time.time() + timeout
        while not os.path.exists(path) and time.time() < deadline:
            self.key(key)
            for _ in range(4):
                if os.path.exists(path):
                    break
                time.sleep(0.03)
        return self.exit_status(run=run)

    def exit_status(self, timeout=15.0, run=""):
        with open(self.wait_file(os.path.join(run, "status"), timeout)) as f:
            return int(f.read().strip())

    def modes(self, run=""):
        """The terminal mode (stty -g) before the program's run and after it."""
        folder = self.run_folder(run)
        with open(os.path.join(folder, "mode_before")) as b, open(os.path.join(folder, "mode_after")) as a:
            return b.read().strip(), a.read().strip()

    def program_pid(self):
        """The process id of the program running in the session."""
        for pid in processes.marked(self.work):
            try:
                with open(f"/proc/{pid}/cmdline", "rb") as f:
                    if f.read().split(b"\0")[0] == NEWEXP.encode():
                        return pid
            except OSError:
                continue
        raise AssertionError(f"{self.name}: the program is not running")

    def screen_sessions(self):
        """The process ids of the GNU screen sessions started here and still running: each names its socket
        PID.TTY.HOST (a socket left by a session that died may name a process id used again since)."""
        try:
            names = os.listdir(self.env["SCREENDIR"])
        except FileNotFoundError:
            return []
        ours = processes.marked(self.work)
        return [pid for pid in (int(n.split(".")[0]) for n in names if n.split(".")[0].isdigit()) if pid in ours]

    def close(self):
        """Ends every process the session started, on every way out of a test, and removes its folder."""
        try:
            for replay in self.replays.values():
                replay.close()
            processes.end(self.screen_sessions())
            if self.proc is not None and self.proc.poll() is None:
                try:
                    os.killpg(self.proc.pid, signal.SIGTERM)
                except ProcessLookupError:
                    pass
                try:
                    self.proc.wait(5)
                except subprocess.TimeoutExpired:
                    os.killpg(self.proc.pid, signal.SIGKILL)
                    self.proc.wait()
            processes.end_marked(self.work)
        finally:
            if self.x is not None:
                self.x.close()
            shutil.rmtree(self.work, ignore_errors=True)


class Replay(Tmux):
    """A tmux pane of the emulator's size that shows a growing file of terminal output as it grows."""

    def __init__(self, cols, rows, path):
        super().__init__(width=cols, height=rows)
        # tail, and with it the tmux server, ends with the test however it ends.
        command = f"stty raw -echo; exec tail -c +1 -f --pid={os.getpid()} {shlex.quote(path)}"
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
