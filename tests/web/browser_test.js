"use strict";
// The page in headless Chromium, typed on through the browser's own key path into xterm.js, against
// the native build in tmux typed on with the same keys: after each step both show the same screen,
// cell for cell, and the cursor in the same place.
const assert = require("node:assert/strict");
const fs = require("node:fs");
const path = require("node:path");
const { after, before, describe, test } = require("node:test");
const { launch, readTerminal, serve } = require("./browser.js");
const { TmuxPane, waitFor } = require("./tmux_pane.js");

const ROOT = path.join(__dirname, "..", "..");
const SITE = path.resolve(process.env.NEWEXP_SITE ?? path.join(ROOT, "build-web", "site"));
const NATIVE = path.resolve(process.env.NEWEXP_LINUX ?? path.join(ROOT, "build", "newexp"));
const STEP_TIMEOUT = 10000;

let site;
let chromium;

before(async () => {
  for (const [file, what] of [[NATIVE, "the native build (cmake --preset default && cmake --build --preset default)"],
                              [path.join(SITE, "index.html"), "the page (cmake --workflow --preset web)"]]) {
    assert.ok(fs.existsSync(file), `${file} is missing: build ${what}`);
  }
  site = await serve(SITE);
  chromium = await launch();
});

after(async () => {
  await chromium?.close();
  await site?.close();
});

// A new page with the program, closed when the test `t` ends.
async function openPage(t, viewport = { width: 1024, height: 700 }) {
  const page = await chromium.browser.newPage();
  t.after(() => page.close());
  const errors = [];
  page.on("pageerror", (error) => errors.push(error.message));
  page.errors = errors;
  await page.setViewport(viewport);
  await page.goto(site.url);
  await page.waitForFunction(() => window.term !== undefined);
  return page;
}

// "Control+ArrowLeft", "Alt+a", "Shift+F1", "Pause": the modifiers held while the key is pressed.
async function pressInPage(page, combination) {
  const parts = combination.split("+");
  const key = parts.pop();
  for (const modifier of parts) await page.keyboard.down(modifier);
  await page.keyboard.press(key);
  for (const modifier of parts.reverse()) await page.keyboard.up(modifier);
}

function rowsText(rows) {
  return rows.map((row, i) => `${String(i + 1).padStart(2)}|${row}`).join("\n");
}

// The page and the native build in tmux, given the same keys.
class BothPrograms {
  static async start(t) {
    const both = new BothPrograms();
    both.pane = new TmuxPane(NATIVE);
    t.after(() => both.pane.close());
    both.page = await openPage(t);
    return both;
  }

  // `key` as the page's key name, `tmuxKey` as tmux names it.
  async press(key, tmuxKey) {
    await pressInPage(this.page, key);
    this.pane.keys(tmuxKey);
  }

  async type(text) {
    await this.page.keyboard.type(text);
    this.pane.text(text);
  }

  // The native build reaches `text` on `row` (1-based; 0: at the start of any row), and then the page
  // shows the same screen and the cursor in the same place. Returns the page's terminal.
  async sameScreen(row, text) {
    const reached = (rows) => (row ? rows[row - 1] === text : rows.some((r) => r.startsWith(text)));
    const expected = await waitFor(() => (reached(this.pane.rows()) ? this.pane.rows() : null),
                                   () => `the native build to show ${JSON.stringify(text)}:\n${rowsText(this.pane.rows())}`,
                                   STEP_TIMEOUT);
    const cursor = this.pane.cursor();
    let shown;
    try {
      await waitFor(async () => {
        shown = await readTerminal(this.page);
        const sameRows = shown.rows.join("\n") === expected.join("\n");
        // A hidden cursor stays wherever the last bytes left it, which differ between the two terminals.
        const sameCursor = cursor.visible ? JSON.stringify(shown.cursor) === JSON.stringify(cursor)
                                          : !shown.cursor.visible;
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
    await pressUntil(() => pageEnded(this.page), () => this.page.keyboard.press("x"));
    assert.equal(await pageStatus(this.page), this.pane.exitStatus());
  }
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

const pageEnded = (page) => page.$eval("#run-again", (button) => !button.hidden);

// The exit status the page reports at the end.
async function pageStatus(page) {
  const text = await page.$eval("#status", (element) => element.textContent);
  const status = /status (\d+)/.exec(text);
  return status ? Number(status[1]) : 0;
}

async function toClassPrompt(both) {
  await both.sameScreen(23, "Press any key to continue");
  await both.type(" ");
  await both.sameScreen(17, "Enter Class:");
}

describe("the page against the native build in tmux", () => {
  let both;
  // Both programs for the test `t`, closed when it ends, pass or fail.
  const start = async (t) => {
    both = await BothPrograms.start(t);
  };
  const stop = () => assert.deepEqual(both.page.errors, []);

  test("the banner, and a key past it", async (t) => {
    await start(t);
    const shown = await both.sameScreen(23, "Press any key to continue");
    assert.equal(shown.rows[0], `${" ".repeat(29)}Tarvonel Exp Charts`);
    await both.type("a");
    await both.sameScreen(17, "Enter Class:");
    stop();
  });

  test("a full chart, which scrolls the screen", async (t) => {
    await start(t);
    await toClassPrompt(both);
    for (const [entry, prompt] of [["14", "Enter Race:"], ["5", "Enter level to begin at:"],
                                   ["2", "Enter level to end at:"], ["50", "Another Chart? [Y/N]"]]) {
      await both.type(entry);
      await both.press("Enter", "Enter");
      await both.sameScreen(0, prompt);
    }
    const shown = await readTerminal(both.page);
    assert.ok(shown.rows.includes("  50       769914817"), rowsText(shown.rows));
    stop();
  });

  test("an entry edited with Home, End, Ins, Del, Ctrl-Left, Backspace and Esc; code page 437 glyphs", async (t) => {
    await start(t);
    await toClassPrompt(both);
    await both.type("12345");
    await both.press("ArrowLeft", "Left");
    await both.press("ArrowLeft", "Left");
    await both.press("Backspace", "BSpace");
    let shown = await both.sameScreen(17, "Enter Class: 1245");
    assert.equal(shown.shape, "underline");  // overwrite mode
    await both.press("Home", "Home");
    await both.press("Insert", "IC");
    shown = await both.sameScreen(17, "Enter Class: 1245");
    assert.equal(shown.shape, "block");  // insert mode
    await both.type("9");
    await both.press("End", "End");
    await both.press("Control+ArrowLeft", "C-Left");
    await both.press("Delete", "DC");
    await both.sameScreen(17, "Enter Class: 1245");
    await both.press("Escape", "Escape");
    await both.sameScreen(17, "Enter Class:");
    // A character of the PC's set and a control character, shown as their glyphs.
    await both.type("é");
    await both.press("Control+a", "C-a");
    await both.sameScreen(17, "Enter Class: é☺");
    stop();
  });

  test("the bell keys ring the bell and leave the entry as it was", async (t) => {
    await start(t);
    await toClassPrompt(both);
    await both.type("7");
    await both.sameScreen(17, "Enter Class: 7");
    await both.page.evaluate(() => {
      window.bells = 0;
      window.term.onBell(() => window.bells++);
    });
    const bellKeys = [["ArrowUp", "Up"], ["ArrowDown", "Down"], ["PageUp", "PPage"], ["PageDown", "NPage"],
                      ["Alt+a", "M-a"], ["Shift+F1", "S-F1"], ["Control+F2", "C-F2"], ["Alt+F3", "M-F3"]];
    for (const [key, tmuxKey] of bellKeys) await both.press(key, tmuxKey);
    await both.press("F1", "F1");  // a function key alone is ignored
    await both.type("8");
    await both.sameScreen(17, "Enter Class: 78");
    assert.equal(await both.page.evaluate(() => window.bells), bellKeys.length);
    stop();
  });

  test("Ctrl-C breaks an entry, and the program ends at the next key", async (t) => {
    await start(t);
    await toClassPrompt(both);
    await both.type("12");
    await both.sameScreen(17, "Enter Class: 12");
    await both.press("Control+c", "C-c");
    await both.sameScreen(18, "Hit any key to return to system");
    await both.pressUntilEnded();
    await both.sameScreen(17, "Enter Class: 12*Break*");
    stop();
  });

  test("Pause is Ctrl-Break, as a SIGINT is to the native build", async (t) => {
    await start(t);
    await toClassPrompt(both);
    await both.type("3");
    await both.sameScreen(17, "Enter Class: 3");
    await pressInPage(both.page, "Pause");
    await both.pane.interrupt(STEP_TIMEOUT);
    await both.sameScreen(18, "Hit any key to return to system");
    await both.pressUntilEnded();
    stop();
  });

  test("N ends the program with its last screen kept, and Run again starts a fresh run", async (t) => {
    await start(t);
    await toClassPrompt(both);
    for (const entry of ["1", "1", "2", "3"]) {
      await both.type(entry);
      await both.press("Enter", "Enter");
    }
    await both.sameScreen(0, "Another Chart? [Y/N]");
    await both.type("n");
    await both.press("Enter", "Enter");
    await waitFor(() => both.pane.exitStatus() !== null, "the native build to end");
    await waitFor(() => pageEnded(both.page), "the page to offer a new run");
    assert.equal(await pageStatus(both.page), 0);
    assert.equal(both.pane.exitStatus(), 0);
    await both.sameScreen(1, "");  // the screen cleared at the end, the cursor at the top
    await both.page.click("#run-again");
    await waitFor(async () => (await readTerminal(both.page)).rows[22] === "Press any key to continue",
                  "the banner of the new run");
    await both.page.keyboard.press("x");
    await waitFor(async () => (await readTerminal(both.page)).rows[16] === "Enter Class:", "the class prompt");
    stop();
  });
});

describe("the page", () => {
  test("the screen is 80x25 in any window, its font scaled to fit", async (t) => {
    const sizes = [];
    for (const viewport of [{ width: 1600, height: 1000 }, { width: 640, height: 420 }]) {
      const page = await openPage(t, viewport);
      const fit = await page.evaluate(() => {
        const screen = window.term.element.querySelector(".xterm-screen").getBoundingClientRect();
        const box = document.getElementById("terminal").getBoundingClientRect();
        return { cols: window.term.cols, rows: window.term.rows, fontSize: window.term.options.fontSize,
                 fits: screen.width <= box.width && screen.height <= box.height,
                 fills: screen.width > box.width * 0.8 || screen.height > box.height * 0.8 };
      });
      assert.deepEqual({ ...fit, fontSize: undefined }, { cols: 80, rows: 25, fontSize: undefined, fits: true, fills: true });
      sizes.push(fit.fontSize);
    }
    assert.ok(sizes[0] > sizes[1], `font sizes ${sizes}`);
  });

  test("the text is light grey on true black", async (t) => {
    const page = await openPage(t);
    await waitFor(async () => (await readTerminal(page)).rows[0].includes("Tarvonel"), "the banner");
    const colours = await page.evaluate(() => {
      const row = document.querySelector(".xterm-rows").children[0];
      const glyphs = [...row.querySelectorAll("span")].find((span) => span.textContent.includes("Tarvonel")) ?? row;
      return { text: getComputedStyle(glyphs).color,
               background: getComputedStyle(window.term.element.querySelector(".xterm-viewport")).backgroundColor };
    });
    assert.deepEqual(colours, { text: "rgb(170, 170, 170)", background: "rgb(0, 0, 0)" });
  });

  test("the screen reader switch has the screen's text read out", async (t) => {
    const page = await openPage(t);
    await waitFor(async () => (await readTerminal(page)).rows[22] === "Press any key to continue", "the banner");
    await page.click("#screen-reader");
    const tree = () => page.evaluate(() => document.querySelector(".xterm-accessibility-tree")?.textContent ?? "");
    await waitFor(async () => (await tree()).includes("Press any key to continue"), "the accessibility tree");
    await page.click("#screen-reader");
    assert.equal(await page.evaluate(() => window.term.options.screenReaderMode), false);
  });

  test("the full screen button asks for full screen and the keyboard lock", async (t) => {
    const page = await openPage(t);
    await page.evaluate(() => {
      window.locked = false;
      navigator.keyboard.lock = async () => {
        window.locked = true;
      };
    });
    await page.click("#full-screen");
    await waitFor(() => page.evaluate(() => document.fullscreenElement?.id === "program" && window.locked &&
                                            document.getElementById("full-screen").textContent === "Leave full screen"),
                  "full screen with the keyboard locked, and the button to leave it");
    await page.keyboard.press("x");  // the keys still reach the program
    await waitFor(async () => (await readTerminal(page)).rows[16] === "Enter Class:", "the class prompt");
  });

  test("load to banner and a key to the changed screen, measured", async (t) => {
    const loads = [];
    for (let i = 0; i < 5; i++) {
      const page = await chromium.browser.newPage();
      t.after(() => page.close());
      await page.setViewport({ width: 1024, height: 700 });
      // The moment the banner is drawn, on the clock that starts with the page's navigation.
      await page.evaluateOnNewDocument(() => {
        new MutationObserver((_, observer) => {
          const rows = document.querySelector(".xterm-rows");
          if (rows?.textContent.includes("Press any key to continue")) {
            window.bannerAt = performance.now();
            observer.disconnect();
          }
        }).observe(document, { childList: true, subtree: true, characterData: true });
      });
      await page.goto(site.url);
      loads.push(await waitFor(() => page.evaluate(() => window.bannerAt), "the banner"));
    }
    const page = await openPage(t);
    await waitFor(async () => (await readTerminal(page)).rows[22] === "Press any key to continue", "the banner");
    await page.keyboard.press("x");
    await waitFor(async () => (await readTerminal(page)).rows[16] === "Enter Class:", "the class prompt");
    const latencies = [];
    for (let i = 0; i < 10; i++) {
      const key = i % 2 === 0 ? "7" : "Backspace";
      await page.evaluate(() => {
        window.changedAt = undefined;
        const rows = document.querySelector(".xterm-rows");
        document.addEventListener("keydown", (event) => {
          window.pressedAt = event.timeStamp;
        }, { once: true, capture: true });
        const observer = new MutationObserver(() => {
          window.changedAt = performance.now();
          observer.disconnect();
        });
        observer.observe(rows, { childList: true, subtree: true, characterData: true });
      });
      await page.keyboard.press(key);
      latencies.push(await waitFor(() => page.evaluate(() => window.changedAt && window.changedAt - window.pressedAt),
                                   "the changed screen"));
    }
    const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
    t.diagnostic(`page load to banner: median ${median(loads).toFixed(0)} ms of ${loads.length}`);
    t.diagnostic(`key press to changed screen: median ${median(latencies).toFixed(1)} ms of ${latencies.length}`);
    assert.ok(median(latencies) < 1000 && median(loads) < 10000);
  });
});
