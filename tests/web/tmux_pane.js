"use strict";
// The native build in a real terminal: one tmux server of its own with one 80x25 window, the program
// run in a shell that records its exit status. The terminal's echo is off before the program starts,
// so that the mode it puts back at its end keeps keys typed after it off the screen.
const { execFileSync } = require("node:child_process");
const fs = require("node:fs");
const os = require("node:os");
const path = require("node:path");

const ROWS = 25;
const COLUMNS = 80;

const PACKAGES = { tmux: "tmux", pgrep: "procps" };

// Runs a tool of the test machine; a missing one is named with its Debian package.
function run(command, args) {
  try {
    return execFileSync(command, args, { encoding: "utf8" });
  } catch (error) {
    if (error.code === "ENOENT") throw new Error(`${command} is missing (Debian package ${PACKAGES[command]})`);
    throw error;
  }
}

function quote(text) {
  return `'${text.replace(/'/g, "'\\''")}'`;
}

class TmuxPane {
  constructor(program) {
    this.dir = fs.mkdtempSync(path.join(os.tmpdir(), "newexp-web-tmux-"));
    this.socket = path.join(this.dir, "tmux");
    const d = quote(this.dir);
    const script = `stty -echo; ${quote(program)}; s=$?; echo $s > ${d}/status.tmp; mv ${d}/status.tmp ${d}/status; ` +
        "exec sleep 600";
    try {
      this.tmux("new-session", "-d", "-x", String(COLUMNS), "-y", String(ROWS), "-e", "TERM=tmux-256color",
                "-e", "LANG=C.UTF-8", "sh", "-c", script);
      this.tmux("set-option", "-g", "status", "off");
    } catch (error) {
      this.close();
      throw error;
    }
  }

  tmux(...args) {
    return run("tmux", ["-S", this.socket, "-f", "/dev/null", ...args]);
  }

  // Key names of tmux ("Enter", "C-c", "F1", "IC"), or literal text.
  keys(...names) {
    this.tmux("send-keys", ...names);
  }

  text(text) {
    this.tmux("send-keys", "-l", text);
  }

  rows() {
    const rows = this.tmux("capture-pane", "-p", "-N").split("\n").slice(0, ROWS).map((row) => row.trimEnd());
    while (rows.length < ROWS) rows.push("");
    return rows;
  }

  // 1-based row and column, and whether the cursor is shown.
  cursor() {
    const [y, x, flag] = this.tmux("display-message", "-p", "#{cursor_y} #{cursor_x} #{cursor_flag}").trim().split(" ");
    return { row: Number(y) + 1, col: Number(x) + 1, visible: flag === "1" };
  }

  // The program's process: the shell's child.
  pid() {
    const shell = this.tmux("list-panes", "-F", "#{pane_pid}").trim().split("\n")[0];
    return Number(run("pgrep", ["-P", shell, "-x", "newexp"]).trim().split("\n")[0]);
  }

  // A SIGINT is Ctrl-Break to the program; returns once the program has taken it, so that what is
  // typed next comes after it.
  async interrupt(deadline) {
    const pid = this.pid();
    process.kill(pid, "SIGINT");
    const interruptBit = 1n << 1n;
    const pending = () => fs.readFileSync(`/proc/${pid}/status`, "utf8").split("\n")
        .filter((line) => /^(SigPnd|ShdPnd):/.test(line))
        .some((line) => (BigInt(`0x${line.split(/\s+/)[1]}`) & interruptBit) !== 0n);
    await waitFor(() => !pending(), "the program to take the SIGINT", deadline);
  }

  exitStatus() {
    const file = path.join(this.dir, "status");
    return fs.existsSync(file) ? Number(fs.readFileSync(file, "utf8").trim()) : null;
  }

  close() {
    try {
      this.tmux("kill-server");
    } catch {
      // The server has gone already.
    }
    fs.rmSync(this.dir, { recursive: true, force: true });
  }
}

// Polls `condition` (which may be async) until it holds; fails with `what` after `timeoutMs`.
async function waitFor(condition, what, timeoutMs = 10000) {
  const end = Date.now() + timeoutMs;
  for (;;) {
    const value = await condition();
    if (value) return value;
    if (Date.now() > end) throw new Error(`timed out waiting for ${typeof what === "function" ? what() : what}`);
    await new Promise((resolve) => setTimeout(resolve, 20));
  }
}

module.exports = { TmuxPane, waitFor, ROWS, COLUMNS };
