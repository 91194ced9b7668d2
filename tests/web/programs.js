"use strict";
// What the page's tests share: the site and the native build they test, the browser of the run
// (NEWEXP_BROWSER) with a page per test, and the page and the native build in tmux given the same keys,
// whose screens must match cell for cell, the cursor in the same place.
const assert = require("node:assert/strict");
const fs = require("node:fs");
const path = require("node:path");
const { isDeepStrictEqual } = require("node:util");
const { after, before } = require("node:test");
const { launch, readTerminal, serve } = require("./browser.js");
const { TmuxPane, waitFor } = require("./tmux_pane.js");

const ROOT = path.join(__dirname, "..", "..");
// The page tested: NEWEXP_TESTED_SITE (an unpacked copy of the site, say), else the build's.
const SITE = path.resolve(process.env.NEWEXP_TESTED_SITE || process.env.NEWEXP_SITE ||
                          path.join(ROOT, "build-web", "site"));
const NATIVE = path.resolve(process.env.NEWEXP_LINUX ?? path.join(ROOT, "build", "newexp"));
const STEP_TIMEOUT = 10000;
const VIEWPORT = { width: 1024, height: 700 };

// The browser and the site's host for the tests of this file, from its start to its end.
function useBrowser() {
  const run = { browser: null, site: null };
  before(async () => {
    for (const [file, what] of [[NATIVE, "the native build (cmake --preset default && cmake --build --preset default)"],
                                [path.join(SITE, "index.html"), "the page (cmake --workflow --preset web)"]]) {
      assert.ok(fs.existsSync(file), `${file} is missing: build ${what}`);
    }
    run.site = await serve(SITE);
    run.browser = await launch();
  });
  after(async () => {
    await run.browser?.close();
    await run.site?.close();
  });
  return run;
}

// The page's terminal is there (a driver may report a load before the page's modules have run).
async function terminalThere(page) {
  await waitFor(() => page.evaluate(() => window.term !== undefined), "the page's terminal", STEP_TIMEOUT);
}

// A new page of `url` in `browser`, closed when the test `t` ends, once the page's terminal is there.
async function openPage(t, browser, url, viewport = VIEWPORT) {
  const page = await browser.newPage(viewport);
  t.after(() => page.close());
  await page.goto(url);
  await terminalThere(page);
  return page;
}

async function reloadPage(page) {
  await page.reload();
  await terminalThere(page);
}

function rowsText(rows) {
  return rows.map((row, i) => `${String(i + 1).padStart(2)}|${row}`).join("\n");
}

// The page shows `text` on `row` (1-based).
async function waitForRow(page, row, text) {
  await waitFor(async () => (await readTerminal(page)).rows[row - 1] === text,
                async () => `${JSON.stringify(text)} on row ${row}`, STEP_TIMEOUT);
}

const pageEnded = (page) => page.evaluate(() => !document.getElementById("run-again").hidden);

// The exit status the page reports at the end.
async function pageStatus(page) {
  const text = await page.evaluate(() => document.getElementById("status").textContent);
  const status = /status (\d+)/.exec(text);
  return status ? Number(status[1]) : 0;
}

async function pressUntil(done, press) {
  let wait = 100;
  const end = Date.now() + STEP_TIMEOUT;
  while (!(await done())) {
    assert.ok(Date.now() < end, "the program did not end");
    await press();
    const giveUp = Date.now() + wait;
    await waitFor(async () => (await done()) || Date.now() > giveUp, "a key to end the program");
    wait = Math.min(wait * 2, 1000);
  }
}

// The page and the native build in tmux, given the same keys.
class BothPrograms {
  // Both for the test `t`, closed when it ends, pass or fail; the page is `page` or a new one of `url`.
  static async start(t, browser, url, page = null) {
    const both = new BothPrograms();
    both.pane = new TmuxPane(NATIVE);
    t.after(() => both.pane.close());
    both.page = page ?? await openPage(t, browser, url);
    return both;
  }

  // `key` as the page's key name (puppeteer's), `tmuxKey` as tmux names it.
  async press(key, tmuxKey) {
    await this.page.press(key);
    this.pane.keys(tmuxKey);
  }

  async type(text) {
    await this.page.type(text);
    this.pane.text(text);
  }

  // The native build reaches `text` on `row` (1-based; 0: at the start of any row), and then the page
  // shows the same screen and the cursor in the same place. Returns the page's terminal.
  async sameScreen(row, text) {
    const reached = (rows) => (row ? rows[row - 1] === text : rows.some((r) => r.startsWith(text)));
    const expected = await waitFor(
        () => (reached(this.pane.rows()) ? this.pane.rows() : null),
        () => `the native build to show ${JSON.stringify(text)}:\n${rowsText(this.pane.rows())}`, STEP_TIMEOUT);
    const cursor = this.pane.cursor();
    let shown;
    try {
      await waitFor(async () => {
        shown = await readTerminal(this.page);
        const sameRows = shown.rows.join("\n") === expected.join("\n");
        // A hidden cursor stays wherever the last bytes left it, which differ between the two terminals.
        const sameCursor = cursor.visible ? isDeepStrictEqual(shown.cursor, cursor) : !shown.cursor.visible;
        return sameRows && sameCursor;
      }, "the page", STEP_TIMEOUT);
    } catch {
      assert.fail(`the page differs from the native build.\nnative, cursor ${JSON.stringify(cursor)}:\n` +
                  `${rowsText(expected)}\npage, cursor ${JSON.stringify(shown.cursor)}:\n${rowsText(shown.rows)}`);
    }
    return shown;
  }

  // Presses a key in each until the program has ended: the break sequence discards the keys typed
  // during its short pause, and nothing on the screen tells when the pause is over.
  async pressUntilEnded() {
    await pressUntil(() => this.pane.exitStatus() !== null, () => this.pane.keys("x"));
    await pressUntil(() => pageEnded(this.page), () => this.page.press("x"));
    assert.equal(await pageStatus(this.page), this.pane.exitStatus());
  }

  async toClassPrompt() {
    await this.sameScreen(23, "Press any key to continue");
    await this.type(" ");
    await this.sameScreen(17, "Enter Class:");
  }

  // A chart typed entry by entry, each ended with Enter, and the prompt each one leads to.
  async chart(entries) {
    const prompts = ["Enter Race:", "Enter level to begin at:", "Enter level to end at:", "Another Chart? [Y/N]"];
    for (const [i, entry] of entries.entries()) {
      await this.type(entry);
      await this.press("Enter", "Enter");
      await this.sameScreen(0, prompts[i]);
    }
  }

  async noPageErrors() {
    assert.deepEqual(await this.page.errors(), []);
  }
}

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

// "median M ms (L-H) of N" for timings in milliseconds.
function timings(values) {
  const sorted = [...values].sort((a, b) => a - b);
  const ms = (v) => (v < 10 ? v.toFixed(1) : v.toFixed(0));
  return `median ${ms(median(values))} ms (${ms(sorted[0])}-${ms(sorted.at(-1))}) of ${values.length}`;
}

module.exports = { SITE, NATIVE, STEP_TIMEOUT, VIEWPORT, useBrowser, openPage, reloadPage, terminalThere, rowsText,
                   waitForRow, pageEnded, pageStatus, BothPrograms, median, timings, readTerminal, waitFor };
