"""How each emulator is started: a window of a given size that runs `sh -c SCRIPT`, with the settings
that the tests need and nothing else changed, and the programs it takes."""

import os
import shlex

# The programs each emulator needs besides Xvfb, xdotool, xwd and tmux.
PACKAGES = {"xterm": ["xterm"], "urxvt": ["urxvt"], "st": ["stterm"], "kitty": ["kitty"],
            "screen": ["xterm", "screen"], "alacritty": ["alacritty"],
            "xfce4": ["xfce4-terminal"], "mlterm": ["mlterm"]}
EMULATORS = list(PACKAGES)
# The key that makes an emulator write its window's text to a file TEXT_DUMP* in the session's folder:
# xterm's print-immediate (on a key that no program here uses and that Xvfb's keyboard map has: for a key
# it lacks, xdotool maps one for the moment, which the emulator may see too late), urxvt's print pipe.
TEXT_DUMP_KEYS = {"xterm": "XF86Launch5", "screen": "XF86Launch5", "urxvt": "Print"}
TEXT_DUMP = "text-dump"

# F1 opens xfce4-terminal's help, F10 its menu, Alt with a letter a menu: these keys go to the program.
XFCE4_TERMINAL_SETTINGS = """[Configuration]
ShortcutsNoHelpkey=TRUE
ShortcutsNoMenukey=TRUE
ShortcutsNoMnemonics=TRUE
"""


def write(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        f.write(text)


def command(name, cols, rows, script, work, env):
    """argv that starts emulator `name` with a cols x rows window running `sh -c script`; its files go
    to `work` and the folders of `env` (HOME, XDG_CONFIG_HOME, XDG_RUNTIME_DIR)."""
    geometry = f"{cols}x{rows}"
    dump = os.path.join(work, TEXT_DUMP)
    xterm = ["xterm", "-xrm", "XTerm*VT100.translations: #override <Key>XF86Launch5: print-immediate()",
             "-xrm", f"XTerm*printFileImmediate: {dump}",
             "-xrm", "XTerm*printAttributes: 0", "-geometry", geometry]
    if name == "xterm":
        return xterm + ["-e", "sh", "-c", script]
    if name == "urxvt":  # without its scroll bar the window is the text area
        pipe = f"cat > {shlex.quote(dump)}.partial && mv {shlex.quote(dump)}.partial {shlex.quote(dump)}-urxvt"
        return ["urxvt", "+sb", "-xrm", f"URxvt.print-pipe: {pipe}", "-geometry", geometry, "-e", "sh", "-c", script]
    if name == "st":
        return ["stterm", "-g", geometry, "-e", "sh", "-c", script]
    if name == "kitty":
        return ["kitty", "--config", "NONE", "-o", f"initial_window_width={cols}c",
                "-o", f"initial_window_height={rows}c", "-o", "remember_window_size=no",
                "-o", "window_padding_width=0", "sh", "-c", script]
    if name == "screen":
        # Without autodetach a screen whose terminal goes away ends, and does not live on detached.
        rc = os.path.join(work, "screenrc")
        write(rc, "startup_message off\nautodetach off\n")
        return xterm + ["-e", "screen", "-q", "-c", rc, "sh", "-c", script]
    if name == "alacritty":
        config = os.path.join(work, "alacritty.yml")
        write(config, "")
        return ["alacritty", "--config-file", config, "-o", f"window.dimensions.columns={cols}",
                "-o", f"window.dimensions.lines={rows}", "-e", "sh", "-c", script]
    if name == "xfce4":
        write(os.path.join(env["XDG_CONFIG_HOME"], "xfce4", "terminal", "terminalrc"), XFCE4_TERMINAL_SETTINGS)
        return ["xfce4-terminal", "--disable-server",
                "--geometry", geometry, "--hide-menubar", "--hide-toolbar", "--hide-scrollbar",
                "-x", "sh", "-c", script]
    if name == "mlterm":
        # Debian's settings (/etc/mlterm/main: TERM=mlterm, Alt as the eighth bit), without the scroll bar.
        return ["mlterm", "--sb=false", "-g", geometry, "-e", "sh", "-c", script]
    raise ValueError(name)
