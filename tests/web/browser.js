"use strict";
// The browsers of the page's tests, and the static host that serves them the page on the loopback
// address. Each browser runs with a profile, HOME, XDG folders and temporary folder of its own, removed
// when it closes: Chromium over the DevTools protocol and Firefox over WebDriver BiDi (both through
// puppeteer-core), and WebKitGTK's MiniBrowser through WebKitWebDriver (webkit.js). The tests speak to a
// page in any of them through the same few calls (Page).
const fs = require("node:fs");
const http = require("node:http");
const os = require("node:os");
const path = require("node:path");
const puppeteer = require("puppeteer-core");

const CONTENT_TYPES = {
  ".html": "text/html; charset=utf-8",
  ".js": "text/javascript",
  ".css": "text/css",
  ".wasm": "application/wasm",
  ".txt": "text/plain",
  ".png": "image/png",
  ".webmanifest": "application/manifest+json",
};

// A static host, as plain as python3 -m http.server: files only, no special headers. Cut off
// (`network(false)`), it drops every connection unanswered, as a lost network would. With
// `redirectPage`, it answers index.html by a redirect to the folder, as some hosts do.
async function serve(folder, { redirectPage = false } = {}) {
  let online = true;
  const server = http.createServer((request, response) => {
    if (!online) {
      request.socket.destroy();
      return;
    }
    const name = decodeURIComponent(new URL(request.url, "http://host").pathname);
    if (redirectPage && name === "/index.html") {
      response.writeHead(301, { Location: "/" }).end();
      return;
    }
    const file = path.join(folder, name === "/" ? "index.html" : path.normalize(name));
    fs.readFile(file, (error, data) => {
      if (error || !file.startsWith(folder)) {
        response.writeHead(404).end();
        return;
      }
      response.writeHead(200, { "Content-Type": CONTENT_TYPES[path.extname(file)] ?? "application/octet-stream" });
      response.end(data);
    });
  });
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  return {
    url: `http://127.0.0.1:${server.address().port}/`,
    network(on) {
      online = on;
      if (!on) server.closeAllConnections();
    },
    close: () => new Promise((resolve) => {
      server.closeAllConnections();
      server.close(resolve);
    }),
  };
}

// The program `names` on PATH, or `variable` where it is set; else an error naming the Debian package.
function program(variable, names, debianPackage) {
  if (process.env[variable]) return process.env[variable];
  for (const dir of (process.env.PATH ?? "").split(path.delimiter)) {
    for (const name of names) {
      const candidate = path.join(dir, name);
      if (fs.existsSync(candidate)) return candidate;
    }
  }
  throw new Error(`${names[0]} is missing (Debian package ${debianPackage}), or set ${variable} to it`);
}

// A folder for one browser, with its HOME, XDG folders and temporary folder, and the environment that
// keeps the browser inside it: no D-Bus session (whose services would outlive it), GSettings in memory
// (no dconf), no accessibility bus, no Mesa shader cache.
function browserFolder(name) {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), `newexp-web-${name}-`));
  const home = path.join(folder, "home");
  const folders = {
    HOME: home,
    XDG_CONFIG_HOME: path.join(home, ".config"),
    XDG_CACHE_HOME: path.join(home, ".cache"),
    XDG_DATA_HOME: path.join(home, ".local", "share"),
    XDG_STATE_HOME: path.join(home, ".local", "state"),
    XDG_RUNTIME_DIR: path.join(folder, "runtime"),
  };
  for (const dir of Object.values(folders)) fs.mkdirSync(dir, { recursive: true, mode: 0o700 });
  // A socket's path has at most 107 bytes, and Chromium's add 47 to its temporary folder: a clone in a
  // long path gets a short folder of the system's instead, removed with the rest.
  let temporary = path.join(folder, "tmp");
  if (temporary.length + 47 > 107) {
    temporary = fs.mkdtempSync(`/tmp/newexp-${name}-`);
  } else {
    fs.mkdirSync(temporary);
  }
  const env = { ...process.env, ...folders, TMPDIR: temporary, GSETTINGS_BACKEND: "memory", NO_AT_BRIDGE: "1",
                GIO_USE_VFS: "local", MESA_SHADER_CACHE_DISABLE: "true", LIBGL_ALWAYS_SOFTWARE: "1" };
  delete env.DBUS_SESSION_BUS_ADDRESS;
  return {
    folder,
    env,
    remove() {
      fs.rmSync(temporary, { recursive: true, force: true });
      fs.rmSync(folder, { recursive: true, force: true });
    },
  };
}

// Puppeteer's key names ("Enter", "Control", "ArrowLeft") for a page in Chromium or Firefox.
class PuppeteerPage {
  constructor(page, keyName) {
    this.puppeteer = page;
    this.keyName = keyName;
    this.pageErrors = [];
    page.on("pageerror", (error) => this.pageErrors.push(error.message));
  }

  async goto(url) {
    await this.puppeteer.goto(url);
  }

  async reload() {
    await this.puppeteer.reload();
  }

  evaluate(fn, ...args) {
    return this.puppeteer.evaluate(fn, ...args);
  }

  // "Control+ArrowLeft", "Alt+a", "Shift+F1", "Pause": the modifiers held while the key is pressed.
  async press(combination) {
    const parts = combination.split("+").map(this.keyName);
    const key = parts.pop();
    for (const modifier of parts) await this.puppeteer.keyboard.down(modifier);
    await this.puppeteer.keyboard.press(key);
    for (const modifier of parts.reverse()) await this.puppeteer.keyboard.up(modifier);
  }

  async type(text) {
    await this.puppeteer.keyboard.type(text);
  }

  async click(selector) {
    await this.puppeteer.click(selector);
  }

  async errors() {
    return this.pageErrors;
  }

  async close() {
    if (!this.puppeteer.isClosed()) await this.puppeteer.close();
  }
}

// A browser from puppeteer-core: pages of `viewport` size, keys named by `keyName`.
function puppeteerBrowser(name, browser, folder, keyName) {
  return {
    name,
    version: () => browser.version(),
    async newPage(viewport) {
      const page = await browser.newPage();
      await page.setViewport(viewport);
      return new PuppeteerPage(page, keyName);
    },
    async close() {
      try {
        await browser.close();
      } finally {
        folder.remove();
      }
    },
  };
}

// A browser that stops at its start says why only on its own output, which is hidden: it is started
// once more with that output shown.
async function start(name, options) {
  try {
    return await puppeteer.launch(options);
  } catch (error) {
    console.error(`${name} did not start (${error.message}); starting it again`);
    return await puppeteer.launch({ ...options, dumpio: true });
  }
}

// Chromium, headless. The closed network of a test machine refuses Chromium's own connections, so they
// are off; --no-sandbox only where Chromium refuses to start without it (root).
async function chromium() {
  const executablePath = program("CHROMIUM", ["chromium", "chromium-browser"], "chromium");
  const folder = browserFolder("chromium");
  const args = ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
                "--disable-component-update", "--disable-sync",
                `--user-data-dir=${path.join(folder.folder, "profile")}`];
  if (process.getuid?.() === 0) args.push("--no-sandbox");
  try {
    const browser = await start("Chromium", { executablePath, headless: true, args, env: folder.env, pipe: true });
    return puppeteerBrowser("chromium", browser, folder, (key) => key);
  } catch (error) {
    folder.remove();
    throw error;
  }
}

// Firefox ESR, headless, over WebDriver BiDi.
async function firefox() {
  const executablePath = program("FIREFOX", ["firefox-esr", "firefox"], "firefox-esr");
  const folder = browserFolder("firefox");
  const profile = path.join(folder.folder, "profile");
  fs.mkdirSync(profile);
  try {
    const browser = await start("Firefox", { browser: "firefox", executablePath, headless: true, userDataDir: profile,
                                             env: folder.env });
    // Firefox takes WebDriver's Enter key (U+E007) for the keypad's Enter (code NumpadEnter); the main
    // Enter key is WebDriver's Return (U+E006).
    return puppeteerBrowser("firefox", browser, folder, (key) => (key === "Enter" ? "\uE006" : key));
  } catch (error) {
    folder.remove();
    throw error;
  }
}

// The browser NEWEXP_BROWSER names (chromium, firefox or webkit; chromium when unset).
async function launch(name = process.env.NEWEXP_BROWSER ?? "chromium") {
  switch (name) {
    case "chromium":
      return chromium();
    case "firefox":
      return firefox();
    case "webkit":
      return require("./webkit.js").webkit(browserFolder("webkit"), program);
    default:
      throw new Error(`NEWEXP_BROWSER is ${name}: it may be chromium, firefox or webkit`);
  }
}

// The terminal as the page shows it: 25 rows of text, the cursor (1-based) and its shape.
function readTerminal(page) {
  return page.evaluate(() => {
    const buffer = window.term.buffer.active;
    const rows = [];
    for (let y = 0; y < window.term.rows; y++) rows.push(buffer.getLine(buffer.viewportY + y).translateToString(true));
    // Whether the cursor is shown and its shape are not in xterm.js's public API.
    const core = window.term._core.coreService;
    return {
      rows,
      cursor: { row: buffer.cursorY + 1, col: buffer.cursorX + 1, visible: !core.isCursorHidden },
      shape: core.decPrivateModes.cursorStyle ?? window.term.options.cursorStyle,
    };
  });
}

module.exports = { serve, launch, readTerminal };
