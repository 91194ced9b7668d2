"use strict";
// The page in headless Chromium: the site folder served on the loopback address, Chromium started
// with a profile of its own (removed at the end), and the page's terminal read from xterm.js's buffer.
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
};

// A static host, as plain as python3 -m http.server: files only, no special headers.
async function serve(folder) {
  const server = http.createServer((request, response) => {
    const name = decodeURIComponent(new URL(request.url, "http://host").pathname);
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
  return { url: `http://127.0.0.1:${server.address().port}/`, close: () => new Promise((r) => server.close(r)) };
}

// Chromium from PATH or CHROMIUM. The closed network of a test machine refuses Chromium's own
// connections, so they are off; --no-sandbox only where Chromium refuses to start without it (root).
function chromiumPath() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  for (const dir of (process.env.PATH ?? "").split(path.delimiter)) {
    for (const name of ["chromium", "chromium-browser"]) {
      const candidate = path.join(dir, name);
      if (fs.existsSync(candidate)) return candidate;
    }
  }
  throw new Error("chromium is missing (Debian package chromium), or set CHROMIUM to the browser");
}

// Chromium that stops at its start says why only on its own output, which is hidden: it is started once
// more with that output shown.
async function startChromium(options) {
  try {
    return await puppeteer.launch(options);
  } catch (error) {
    console.error(`Chromium did not start (${error.message}); starting it again`);
    return await puppeteer.launch({ ...options, dumpio: true });
  }
}

async function launch() {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), "newexp-web-chromium-"));
  const args = ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
                "--disable-component-update", "--disable-sync", `--user-data-dir=${profile}`];
  if (process.getuid?.() === 0) args.push("--no-sandbox");
  // What Chromium leaves in the temporary folder (its sockets) goes with the profile. A socket's path
  // has at most 107 bytes, and Chromium's adds 47 to the folder: a clone in a long path gets a short
  // folder of the system's instead, removed as the profile is.
  let temporary = path.join(profile, "tmp");
  if (temporary.length + 47 > 107) {
    temporary = fs.mkdtempSync("/tmp/newexp-chromium-");
  } else {
    fs.mkdirSync(temporary);
  }
  const remove = () => {
    fs.rmSync(temporary, { recursive: true, force: true });
    fs.rmSync(profile, { recursive: true, force: true });
  };
  const env = { ...process.env, TMPDIR: temporary };
  try {
    const browser = await startChromium({ executablePath: chromiumPath(), headless: true, args, env, pipe: true });
    return {
      browser,
      close: async () => {
        await browser.close();
        remove();
      },
    };
  } catch (error) {
    remove();
    throw error;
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
