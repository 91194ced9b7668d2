"use strict";
// WebKitGTK for the page's tests: its MiniBrowser driven by WebKitWebDriver over classic WebDriver (HTTP),
// on an Xvfb display of its own, since MiniBrowser has no headless mode. The page's calls are those of
// browser.js's pages; each page is a window of its own (a tab in the background is hidden, and draws
// nothing). WebKitWebDriver starts MiniBrowser and ends it when the session is deleted; Xvfb and the
// driver end with the test process (--pdeathsig) if it dies first.
const { spawn } = require("node:child_process");
const fs = require("node:fs");
const net = require("node:net");
const path = require("node:path");

// WebDriver's key values for the key names that the tests use (puppeteer's).
const KEYS = {
  Backspace: "\uE003", Tab: "\uE004", Enter: "\uE007", Shift: "\uE008", Control: "\uE009", Alt: "\uE00A",
  Pause: "\uE00B", Escape: "\uE00C", PageUp: "\uE00E", PageDown: "\uE00F", End: "\uE010", Home: "\uE011",
  ArrowLeft: "\uE012", ArrowUp: "\uE013", ArrowRight: "\uE014", ArrowDown: "\uE015", Insert: "\uE016",
  Delete: "\uE017",
};
for (let n = 1; n <= 12; n++) KEYS[`F${n}`] = String.fromCharCode(0xe030 + n);
const keyValue = (name) => KEYS[name] ?? name;

const ELEMENT = "element-6066-11e4-a52e-4f735466cecf";
const endsWithTest = fs.existsSync("/usr/bin/setpriv") ? ["setpriv", "--pdeathsig", "TERM"] : [];

function startProcess(argv, options) {
  const [command, ...args] = [...endsWithTest, ...argv];
  return spawn(command, args, options);
}

// Xvfb on a display number of its own choice, reached through Linux's abstract socket only.
async function startXvfb(env, program) {
  const xvfb = program("XVFB", ["Xvfb"], "xvfb");
  const child = startProcess([xvfb, "-displayfd", "3", "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
                              "-nolisten", "unix", "-noreset"], { env, stdio: ["ignore", "ignore", "ignore", "pipe"] });
  const display = await new Promise((resolve, reject) => {
    let number = "";
    child.stdio[3].on("data", (chunk) => {
      number += chunk;
      if (number.endsWith("\n")) resolve(`:${number.trim()}`);
    });
    child.on("exit", () => reject(new Error("Xvfb did not start")));
  });
  child.stdio[3].destroy();
  return { display, child };
}

function freePort() {
  return new Promise((resolve, reject) => {
    const server = net.createServer();
    server.on("error", reject);
    server.listen(0, "127.0.0.1", () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

function stop(child) {
  if (child.exitCode !== null || child.signalCode !== null) return Promise.resolve();
  return new Promise((resolve) => {
    const timer = setTimeout(() => child.kill("SIGKILL"), 5000);
    child.on("exit", () => {
      clearTimeout(timer);
      resolve();
    });
    child.kill("SIGTERM");
  });
}

// MiniBrowser is in WebKitGTK's library folder, which differs by architecture.
function miniBrowser() {
  if (process.env.MINIBROWSER) return process.env.MINIBROWSER;
  const multiarch = fs.readdirSync("/usr/lib").filter((name) => name.endsWith("-linux-gnu"));
  for (const lib of ["/usr/lib", ...multiarch.map((name) => `/usr/lib/${name}`)]) {
    const candidate = path.join(lib, "webkit2gtk-4.1", "MiniBrowser");
    if (fs.existsSync(candidate)) return candidate;
  }
  throw new Error("WebKitGTK's MiniBrowser is missing (Debian package webkit2gtk-driver), or set MINIBROWSER to it");
}

class WebDriver {
  constructor(url) {
    this.url = url;
  }

  async call(method, command, body) {
    const response = await fetch(`${this.url}${command}`, {
      method,
      headers: { "Content-Type": "application/json; charset=utf-8" },
      body: body === undefined ? undefined : JSON.stringify(body),
    });
    const { value } = await response.json();
    if (!response.ok) throw new Error(`WebDriver ${method} ${command}: ${value?.error}: ${value?.message}`);
    return value;
  }
}

class WebDriverPage {
  constructor(session, handle) {
    this.session = session;
    this.handle = handle;
  }

  // Every command goes to the session's current window: this one first. A window just opened may not
  // take the switch yet (an "unknown error" on a busy machine): the switch is tried again meanwhile.
  async command(method, command, body) {
    if (this.session.current !== this.handle) {
      const deadline = Date.now() + 10000;
      for (;;) {
        try {
          await this.session.driver.call("POST", `/session/${this.session.id}/window`, { handle: this.handle });
          break;
        } catch (error) {
          if (Date.now() > deadline) throw error;
          await new Promise((resolve) => setTimeout(resolve, 20));
        }
      }
      this.session.current = this.handle;
    }
    return this.session.driver.call(method, `/session/${this.session.id}${command}`, body);
  }

  // WebDriver has no script that runs before the page's own: page errors are collected from the
  // end of the load on, and one at the load shows as a page that never comes up.
  async watchErrors() {
    await this.evaluate(() => {
      window.testErrors = [];
      window.addEventListener("error", (event) => window.testErrors.push(event.message));
      window.addEventListener("unhandledrejection", (event) => window.testErrors.push(String(event.reason)));
    });
  }

  async goto(url) {
    await this.command("POST", "/url", { url });
    await this.watchErrors();
  }

  async reload() {
    await this.command("POST", "/refresh", {});
    await this.watchErrors();
  }

  // A script's promise is awaited by WebDriver itself.
  evaluate(fn, ...args) {
    return this.command("POST", "/execute/sync", { script: `return (${fn}).apply(null, arguments);`, args });
  }

  async keys(actions) {
    await this.command("POST", "/actions", { actions: [{ type: "key", id: "keyboard", actions }] });
  }

  async press(combination) {
    const parts = combination.split("+").map(keyValue);
    const key = parts.pop();
    await this.keys([...parts.map((value) => ({ type: "keyDown", value })), { type: "keyDown", value: key },
                     { type: "keyUp", value: key }, ...parts.reverse().map((value) => ({ type: "keyUp", value }))]);
  }

  async type(text) {
    await this.keys([...text].flatMap((value) => [{ type: "keyDown", value }, { type: "keyUp", value }]));
  }

  async click(selector) {
    const element = await this.command("POST", "/element", { using: "css selector", value: selector });
    await this.command("POST", `/element/${element[ELEMENT]}/click`, {});
  }

  errors() {
    return this.evaluate(() => window.testErrors ?? []);
  }

  // The window, as large as makes the page's viewport `viewport`.
  async setViewport({ width, height }) {
    const inner = await this.evaluate(() => [window.innerWidth, window.innerHeight]);
    const outer = await this.command("GET", "/window/rect");
    await this.command("POST", "/window/rect", { width: outer.width + width - inner[0],
                                                 height: outer.height + height - inner[1] });
  }

  // Back to the session's first window: WebDriver opens a new one only from one that is open.
  async close() {
    if (this.closed) return;
    this.closed = true;
    await this.command("DELETE", "/window");
    await this.session.driver.call("POST", `/session/${this.session.id}/window`, { handle: this.session.first });
    this.session.current = this.session.first;
  }
}

// WebKitGTK's MiniBrowser for the tests, in `folder` (browser.js's browserFolder); `program` finds a tool.
async function webkit(folder, program) {
  const driverProgram = program("WEBKIT_DRIVER", ["WebKitWebDriver"], "webkit2gtk-driver");
  const binary = miniBrowser();
  let xvfb;
  let driverProcess;
  const close = async () => {
    if (driverProcess) await stop(driverProcess);
    if (xvfb) await stop(xvfb.child);
    folder.remove();
  };
  try {
    xvfb = await startXvfb(folder.env, program);
    const env = { ...folder.env, DISPLAY: xvfb.display };
    // The port is free when chosen; another program may take it first, and then the session fails.
    const port = await freePort();
    driverProcess = startProcess([driverProgram, `--port=${port}`], { env, stdio: ["ignore", "ignore", "inherit"] });
    const driver = new WebDriver(`http://127.0.0.1:${port}`);
    const deadline = Date.now() + 10000;
    for (;;) {
      try {
        await driver.call("GET", "/status");
        break;
      } catch (error) {
        if (Date.now() > deadline || driverProcess.exitCode !== null) {
          throw new Error(`WebKitWebDriver did not start: ${error.message}`);
        }
        await new Promise((resolve) => setTimeout(resolve, 20));
      }
    }
    const created = await driver.call("POST", "/session", {
      capabilities: { alwaysMatch: { "webkitgtk:browserOptions": { binary, args: ["--automation"] } } },
    });
    // The session's first window stays open, so that closing a page's window never ends the session.
    const session = { driver, id: created.sessionId };
    session.first = session.current = await driver.call("GET", `/session/${session.id}/window`);
    return {
      name: "webkit",
      version: async () => `MiniBrowser/${created.capabilities.browserVersion}`,
      async newPage(viewport) {
        const { handle } = await driver.call("POST", `/session/${session.id}/window/new`, { type: "window" });
        const page = new WebDriverPage(session, handle);
        await page.command("POST", "/url", { url: "about:blank" });
        await page.setViewport(viewport);
        return page;
      },
      async close() {
        try {
          await driver.call("DELETE", `/session/${session.id}`);
        } finally {
          await close();
        }
      },
    };
  } catch (error) {
    await close();
    throw error;
  }
}

module.exports = { webkit };
