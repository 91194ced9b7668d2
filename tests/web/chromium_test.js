"use strict";
// What Chromium's DevTools protocol can show and the other engines' drivers cannot: the page on an
// emulated phone (its viewport, touch, an input method's composition), the accessibility tree that a
// screen reader reads, and whether the browser can install the page as an app.
const assert = require("node:assert/strict");
const { describe, test } = require("node:test");
const { BothPrograms, VIEWPORT, openPage, readTerminal, useBrowser, waitFor, waitForRow } = require("./programs.js");

const run = useBrowser();
// A phone held upright, and on its side.
const PHONE = { width: 393, height: 851, isMobile: true, hasTouch: true, deviceScaleFactor: 2.75 };
const PHONE_TURNED = { ...PHONE, width: PHONE.height, height: PHONE.width };

// The page as a touch screen shows it.
function touchState(page) {
  return page.evaluate(() => {
    const shown = (id) => getComputedStyle(document.getElementById(id)).display !== "none";
    return { touchKeys: shown("touch-keys"), turnNote: shown("turn-note"), keysNote: shown("keys-note"),
             cols: window.term.cols, rows: window.term.rows, typing: document.activeElement === window.term.textarea };
  });
}

// The screen's width against the width it may take, in the font it has and in one a size larger.
function widthFit(page) {
  return page.evaluate(() => {
    const width = () => window.term.element.querySelector(".xterm-screen").getBoundingClientRect().width;
    const fontSize = window.term.options.fontSize;
    const fitted = width();
    window.term.options.fontSize = fontSize + 1;
    const larger = width();
    window.term.options.fontSize = fontSize;
    return { fontSize, fits: fitted <= document.getElementById("terminal").clientWidth,
             largerFits: larger <= document.getElementById("terminal").clientWidth };
  });
}

// Whether the cursor's row (where the widget's text box is) is in the window and not under the touch keys.
function cursorInSight(page) {
  return page.evaluate(() => {
    const cursor = window.term.textarea.getBoundingClientRect();
    return cursor.top >= 0 && cursor.bottom <= document.getElementById("touch-keys").getBoundingClientRect().top;
  });
}

// The page's touch key `label`, tapped: the widget's text box keeps the focus, and with it the touch
// keyboard stays open.
async function tapKey(page, label) {
  const button = await page.puppeteer.evaluateHandle(
      (name) => [...document.querySelectorAll("#touch-keys button")].find((b) => b.textContent === name), label);
  assert.ok(await button.evaluate((b) => b !== undefined), `no touch key ${label}`);
  await button.tap();
  assert.equal((await touchState(page)).typing, true, `the touch key ${label} took the focus`);
}

describe("the page on a phone (Chromium's touch emulation)", () => {
  test("the touch keys and the note on turning the phone; the screen as wide as the window, 80x25", async (t) => {
    const page = await openPage(t, run.browser, run.site.url, PHONE);
    await waitForRow(page, 23, "Press any key to continue");
    assert.deepEqual({ ...await touchState(page), typing: undefined },
                     { touchKeys: true, turnNote: true, keysNote: false, cols: 80, rows: 25, typing: undefined });
    const upright = await widthFit(page);
    await page.puppeteer.setViewport(PHONE_TURNED);
    await waitFor(async () => (await widthFit(page)).fontSize > upright.fontSize, "a larger font on the turned phone");
    assert.deepEqual({ ...await touchState(page), typing: undefined },
                     { touchKeys: true, turnNote: false, keysNote: false, cols: 80, rows: 25, typing: undefined });
    // As wide as the window allows, whatever its height: one font size more would not fit.
    for (const fit of [upright, await widthFit(page)]) {
      assert.deepEqual({ ...fit, fontSize: undefined }, { fits: true, largerFits: false, fontSize: undefined });
    }
  });

  test("a tap on the screen opens the touch keyboard; the touch keys and composed text edit an entry as the PC keys do",
       async (t) => {
         const page = await openPage(t, run.browser, run.site.url, PHONE_TURNED);
         const both = await BothPrograms.start(t, run.browser, null, page);
         const cdp = await page.puppeteer.createCDPSession();
         const tap = async (label, tmuxKey) => {
           await tapKey(page, label);
           both.pane.keys(tmuxKey);
         };
         // Text as a touch keyboard gives it: no key events, the text put in; an input method's composed
         // text when it is ended.
         const insert = async (text) => {
           await cdp.send("Input.insertText", { text });
           both.pane.text(text);
         };
         const compose = async (text) => {
           for (let n = 1; n <= text.length; n++) {
             await cdp.send("Input.imeSetComposition", { text: text.slice(0, n), selectionStart: n, selectionEnd: n });
           }
           await insert(text);
         };

         await both.sameScreen(23, "Press any key to continue");
         await page.evaluate(() => document.activeElement.blur());
         const terminal = await page.puppeteer.$("#terminal .xterm-screen");
         await terminal.tap();
         assert.equal((await touchState(page)).typing, true, "the tap gave the widget's text box the focus");
         await insert(" ");
         await both.sameScreen(17, "Enter Class:");
         await compose("12");
         // The screen is taller than the turned phone: from the page's top, the entry is scrolled into sight.
         await page.evaluate(() => window.scrollTo(0, 0));
         await insert("345");
         await both.sameScreen(17, "Enter Class: 12345");
         assert.equal(await cursorInSight(page), true);
         await tap("←", "Left");
         await tap("←", "Left");
         await tap("Del", "DC");
         let shown = await both.sameScreen(17, "Enter Class: 1235");
         assert.equal(shown.shape, "underline");
         await tap("Home", "Home");
         await tap("Ins", "IC");
         shown = await both.sameScreen(17, "Enter Class: 1235");
         assert.equal(shown.shape, "block");
         await compose("9");
         await tap("End", "End");  // a cursor key ends insert mode
         await tap("↑", "Up");  // rings the bell, as ↓ does
         await tap("↓", "Down");
         await tap("→", "Right");  // at the end of the line, a blank
         await insert("7");
         shown = await both.sameScreen(17, "Enter Class: 91235 7");
         assert.equal(shown.shape, "underline");
         // Ctrl holds for the next key: a touch key, then a letter of the touch keyboard (Ctrl-K is Home).
         await tapKey(page, "Ctrl");
         await tap("←", "C-Left");
         await insert("8");
         await both.sameScreen(17, "Enter Class: 91235 8");
         await tapKey(page, "Ctrl");
         await cdp.send("Input.insertText", { text: "k" });
         both.pane.keys("C-k");
         await insert("6");
         await both.sameScreen(17, "Enter Class: 61235 8");
         await tap("Esc", "Escape");
         await both.sameScreen(17, "Enter Class:");
         await tap("Tab", "Tab");
         await insert("2");
         await both.sameScreen(17, "Enter Class:         2");
         await tap("Enter", "Enter");
         await both.sameScreen(0, "Enter Race:");
         await insert("4");
         await both.sameScreen(0, "Enter Race: 4");
         await tapKey(page, "Ctrl-Break");
         await both.pane.interrupt(10000);
         await both.sameScreen(0, "Hit any key to return to system");
         await both.pressUntilEnded();
         await both.noPageErrors();
       });
});

describe("the page in Chromium", () => {
  test("with the screen reader switch on, the accessibility tree holds the screen's text as it changes", async (t) => {
    const page = await openPage(t, run.browser, run.site.url);
    await page.click("#screen-reader");
    await page.click("#terminal");  // back to the screen for the keys
    const both = await BothPrograms.start(t, run.browser, null, page);
    await both.toClassPrompt();
    await both.chart(["14", "5", "44", "50"]);
    const expected = (await readTerminal(page)).rows.filter((row) => /^ {2}4[4-9] |^ {2}50 /.test(row));
    assert.equal(expected.length, 7);
    const texts = async () => {
      const texts = [];
      const walk = (node) => {
        if (node.role === "StaticText") texts.push(node.name);
        for (const child of node.children ?? []) walk(child);
      };
      walk(await page.puppeteer.accessibility.snapshot({ interestingOnly: false }));
      return texts;
    };
    await waitFor(async () => {
      const read = await texts();
      return [...expected, "Another Chart? [Y/N]"].every((row) => read.includes(row));
    }, async () => `the chart's rows in the accessibility tree:\n${(await texts()).join("\n")}`);
  });

  test("the browser finds the page installable: its manifest, icons and service worker", async (t) => {
    const page = await openPage(t, run.browser, run.site.url, VIEWPORT);
    await waitFor(() => page.evaluate(async () => (await navigator.serviceWorker.getRegistration())?.active),
                  "the service worker");
    const cdp = await page.puppeteer.createCDPSession();
    assert.deepEqual(await cdp.send("Page.getInstallabilityErrors"), { installabilityErrors: [] });
    const manifest = await cdp.send("Page.getAppManifest");
    assert.deepEqual(manifest.errors, []);
  });
});
