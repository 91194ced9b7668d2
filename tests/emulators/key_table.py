#!/usr/bin/env python3
"""Prints what each key sends in every emulator, with and without keypad transmit (and, in kitty, with
its keyboard protocol's flags 1 pushed), as a Markdown table. Run on demand:

    key_table.py [--json FILE] [EMULATOR...]

--json also writes the bytes as {emulator: {mode: {key: hex}}}."""

import argparse
import concurrent.futures
import json

from xsession import EMULATORS, Session, missing_tools

KEYS = ["Return", "BackSpace", "Delete", "Left", "Right", "ctrl+Left", "ctrl+Right", "Home", "End",
        "ctrl+End", "Escape", "Insert", "Tab", "shift+Tab", "Up", "Down", "Prior", "Next", "F1", "shift+F1",
        "F12", "alt+a", "alt+1", "ctrl+c", "ctrl+Pause",
        "KP_Home", "KP_Up", "KP_Prior", "KP_Left", "KP_Begin", "KP_Right", "KP_End", "KP_Down", "KP_Next",
        "KP_Insert", "KP_Delete", "KP_Enter", "KP_Add", "KP_Subtract", "KP_Multiply", "KP_Divide",
        "ctrl+KP_End"]


def modes_of(name):
    return ["plain", "keypad"] + (["kitty"] if name == "kitty" else [])


def record(name):
    session = Session(name)
    try:
        modes = modes_of(name)
        session.start([session.keys_step(mode, len(KEYS), mode) for mode in modes])
        return name, {mode: session.record_keys(mode, KEYS) for mode in modes}
    finally:
        session.close()


def shown(data: bytes):
    out = []
    for b in data:
        out.append("ESC" if b == 0x1B else f"^{chr(b + 64)}" if b < 0x20 else "DEL" if b == 0x7F
                   else f"{b:02X}h" if b > 0x7F else chr(b))
    return " ".join(out).replace("|", "\\|") or "(nothing)"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--json")
    parser.add_argument("emulators", nargs="*", default=EMULATORS)
    args = parser.parse_args()
    names = [n for n in args.emulators if not missing_tools(n)]
    with concurrent.futures.ThreadPoolExecutor(len(names)) as pool:
        tables = dict(pool.map(record, names))
    if args.json:
        with open(args.json, "w") as f:
            json.dump({n: {m: {k: v.hex() for k, v in keys.items()} for m, keys in t.items()}
                       for n, t in tables.items()}, f, indent=1)
    columns = [(n, m) for n in names for m in modes_of(n)]
    print("| key | " + " | ".join(f"{n} {m}" for n, m in columns) + " |")
    print("|---" * (len(columns) + 1) + "|")
    for key in KEYS:
        print(f"| {key} | " + " | ".join(f"`{shown(tables[n][m][key])}`" for n, m in columns) + " |")


if __name__ == "__main__":
    main()
