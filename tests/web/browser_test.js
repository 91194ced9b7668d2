"use strict";
// The page in the browser of the run (NEWEXP_BROWSER: chromium, firefox or webkit), typed on through the
// browser's own key path into xterm.js, against the native build in tmux typed on with the same keys:
// after each step both show the same screen, cell for cell, and the cursor in the same place. Every
// engine runs this same list; then the page's own behaviour, and its timings.
const assert = require("node:assert/strict");
const { describe, test } = require("node:test");
const { BothPrograms, STEP_TIMEOUT, openPage, readTerminal, timings, useBrowser, waitFor, waitForRow, pageEnded,
        pageStatus } = require("./programs.js");

const run = useBrowser();
const engine = process.env.NEWEXP_BROWSER ?? "chromium";

describe(`the page in ${engine} against the native build in tmux`, () => {
  const start = (t) => BothPrograms.start(t, run.browser, run.site.url);

  test("the banner, and a key past it", async (t) => {
    const both = await start(t);
    const shown = await both.sameScreen(23, "Press any key to continue");
    assert.equal(shown.rows[0], `${" ".repeat(29)}Tarvonel Exp Charts`);
    await both.type("a");
    await both.sameScreen(17, "Enter Class:");
    await both.noPageErrors();
  });

  test("a full chart, which scrolls the screen", async (t) => {
    const both = await start(t);
    await both.toClassPrompt();
    await both.chart(["14", "5", "2", "50"]);
    const shown = await readTerminal(both.page);
    assert.ok(shown.rows.includes("  50       769914817"), shown.rows.join("\n"));
    await both.noPageErrors();
  });

  test("an entry edited with Home, End, Ins, Del, Ctrl-Left, Backspace and Esc; code page 437 glyphs", async (t) => {
    const both = await start(t);
    await both.toClassPrompt();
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
    await both.noPageErrors();
  });

  test("the bell keys ring the bell and leave the entry as it was", async (t) => {
    const both = await start(t);
    await both.toClassPrompt();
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
    await both.noPageErrors();
  });

  test("Ctrl-C breaks an entry, and the program ends at the next key", async (t) => {
    const both = await start(t);
    await both.toClassPrompt();
    await both.type("12");
    await both.sameScreen(17, "Enter Class: 12");
    await both.press("Control+c", "C-c");
    await both.sameScreen(18, "Hit any key to return to system");
    await both.pressUntilEnded();
    await both.sameScreen(17, "Enter Class: 12*Break*");
    await both.noPageErrors();
  });

  test("Pause is Ctrl-Break, as a SIGINT is to the native build", async (t) => {
    const both = await start(t);
    await both.toClassPrompt();
    await both.type("3");
    await both.sameScreen(17, "Enter Class: 3");
    await both.page.press("Pause");
    await both.pane.interrupt(STEP_TIMEOUT);
    await both.sameScreen(18, "Hit any key to return to system");
    await both.pressUntilEnded();
    await both.noPageErrors();
  });

  test("N ends the program with its last screen kept, and Run again starts a fresh run", async (t) => {
    const both = await start(t);
    await both.toClassPrompt();
    await both.chart(["1", "1", "2", "3"]);
    await both.type("n");
    await both.press("Enter", "Enter");
    await waitFor(() => both.pane.exitStatus() !== null, "the native build to end");
    await waitFor(() => pageEnded(both.page), "the page to offer a new run");
    assert.equal(await pageStatus(both.page), 0);
    assert.equal(both.pane.exitStatus(), 0);
    await both.sameScreen(1, "");  // the screen cleared at the end, the cursor at the top
    await both.page.click("#run-again");
    await waitForRow(both.page, 23, "Press any key to continue");
    await both.page.press("x");
    await waitForRow(both.page, 17, "Enter Class:");
    await both.noPageErrors();
  });
});

describe(`the page in ${engine}`, () => {
  const open = (t, viewport) => openPage(t, run.browser, run.site.url, viewport);

  test("the screen is 80x25 in any window, its font scaled to fit", async (t) => {
    const sizes = [];
    for (const viewport of [{ width: 1600, height: 1000 }, { width: 640, height: 420 }]) {
      const page = await open(t, viewport);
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
    const page = await open(t);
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
    const page = await open(t);
    await waitForRow(page, 23, "Press any key to continue");
    await page.click("#screen-reader");
    const tree = () => page.evaluate(() => document.querySelector(".xterm-accessibility-tree")?.textContent ?? "");
    await waitFor(async () => (await tree()).includes("Press any key to continue"), "the accessibility tree");
    await page.click("#screen-reader");
    assert.equal(await page.evaluate(() => window.term.options.screenReaderMode), false);
  });

  test("the full screen button asks for full screen and the keyboard lock", async (t) => {
    const page = await open(t);
    // Only Chromium has a keyboard lock; a stand-in records the page's call in every engine.
    await page.evaluate(() => {
      window.locked = false;
      Object.defineProperty(navigator, "keyboard", { configurable: true, value: {
        lock: async () => {
          window.locked = true;
        },
        unlock: () => {},
      } });
    });
    await page.click("#full-screen");
    await waitFor(() => page.evaluate(() => document.fullscreenElement?.id === "program" && window.locked &&
                                            document.getElementById("full-screen").textContent === "Leave full screen"),
                  "full screen with the keyboard locked, and the button to leave it");
    await page.press("x");  // the keys still reach the program
    await waitForRow(page, 17, "Enter Class:");
  });

  test("the note on the keys the browser keeps shows only without the touch keys", async (t) => {
    const page = await open(t);
    const shown = () => page.evaluate(() => Object.fromEntries(["keys-note", "touch-note", "touch-keys"].map(
        (id) => [id, getComputedStyle(document.getElementById(id)).display !== "none"])));
    assert.deepEqual(await shown(), { "keys-note": true, "touch-note": false, "touch-keys": false });
    await page.click("#touch-switch");
    assert.deepEqual(await shown(), { "keys-note": false, "touch-note": true, "touch-keys": true });
    await page.click("#touch-switch");
    assert.deepEqual(await shown(), { "keys-note": true, "touch-note": false, "touch-keys": false });
  });

  test("load to first screen and a key to the changed screen, measured inside the page", async (t) => {
    const loads = [];
    for (let i = 0; i < 5; i++) {
      const page = await open(t);
      loads.push(await waitFor(() => page.evaluate(() => performance.getEntriesByName("first screen")[0]?.startTime),
                               "the first screen"));
      await page.close();
    }
    const page = await open(t);
    await waitForRow(page, 23, "Press any key to continue");
    await page.press("x");
    await waitForRow(page, 17, "Enter Class:");
    // From the key's event to the change of the entry's row on the screen, the row watched from before
    // the key.
    const latencies = [];
    for (let i = 0; i < 20; i++) {
      const [key, entry] = i % 2 === 0 ? ["7", "Enter Class: 7"] : ["Backspace", "Enter Class:"];
      await page.evaluate((expected) => {
        window.pressedAt = undefined;
        window.changedAt = undefined;
        document.addEventListener("keydown", (event) => {
          window.pressedAt = event.timeStamp;
        }, { once: true, capture: true });
        const rows = document.querySelector(".xterm-rows");
        const observer = new MutationObserver(() => {
          if (rows.children[16].textContent.replace(/\s+$/, "") !== expected) return;
          window.changedAt = performance.now();
          observer.disconnect();
        });
        observer.observe(rows, { childList: true, subtree: true, characterData: true });
      }, entry);
      await page.press(key);
      latencies.push(await waitFor(() => page.evaluate(() => window.changedAt && window.changedAt - window.pressedAt),
                                   "the changed screen"));
    }
    t.diagnostic(`${engine} ${await run.browser.version()}`);
    t.diagnostic(`load to first screen: ${timings(loads)}`);
    t.diagnostic(`key press to changed screen: ${timings(latencies)}`);
    assert.ok(Math.max(...latencies) < 1000 && Math.max(...loads) < 10000);
  });
});
