// The page: the terminal widget (xterm.js, 80x25), the program (newexp.wasm) run on it, and the
// page's own controls: full screen with the keyboard lock, the screen reader switch, the touch keys,
// and "Run again" once a run has ended. A service worker keeps the page's files for use offline.
import { Terminal } from "./xterm.js";
import createNewexp from "./newexp.js";
import { makeTouchKeys } from "./touch_keys.js";

const COLUMNS = 80;
const ROWS = 25;
// The PC's text colours: the program asks for colour 7 (light grey) on colour 0 (black).
const BLACK = "#000000";
const LIGHT_GREY = "#aaaaaa";
// Ctrl+Pause in the form of the kitty keyboard protocol, which the program reads as Ctrl-Break. The
// widget sends nothing for Pause, and a page has no other break key.
const CTRL_BREAK = "\x1b[57362;5u";
const SCREEN_READER_SETTING = "newexp.screenReader";
const TOUCH_SETTING = "newexp.touchKeys";

const programElement = document.getElementById("program");
const terminalElement = document.getElementById("terminal");
const statusElement = document.getElementById("status");
const runAgainButton = document.getElementById("run-again");
const fullScreenButton = document.getElementById("full-screen");
const screenReaderSwitch = document.getElementById("screen-reader");
const touchSwitch = document.getElementById("touch-switch");

const term = new Terminal({
  cols: COLUMNS,
  rows: ROWS,
  scrollback: 0,
  fontFamily: '"DejaVu Sans Mono", "Liberation Mono", Menlo, Consolas, monospace',
  fontSize: 16,
  drawBoldTextInBrightColors: false,
  minimumContrastRatio: 1,
  screenReaderMode: localStorage.getItem(SCREEN_READER_SETTING) === "on",
  theme: {
    background: BLACK,
    foreground: LIGHT_GREY,
    cursor: LIGHT_GREY,
    cursorAccent: BLACK,
    black: BLACK,
    white: LIGHT_GREY,
  },
});
window.term = term;
term.open(terminalElement);

// ---- the font: as large as the window allows, the screen always 80x25 ----

function screenSize() {
  const box = term.element.querySelector(".xterm-screen").getBoundingClientRect();
  return { width: box.width, height: box.height };
}

const touchMode = () => document.body.classList.contains("touch");

// The cells grow with the font size, but in whole pixels: from the scaled guess, one step down at a
// time until the screen fits. On a touch screen only the width counts: the page scrolls, and the
// touch keyboard would leave the screen too little height.
function fitFont() {
  const width = terminalElement.clientWidth;
  const height = touchMode() ? Infinity : terminalElement.clientHeight;
  if (width === 0 || height === 0) return;
  const now = screenSize();
  let size = Math.floor(term.options.fontSize * Math.min(width / now.width, height / now.height));
  size = Math.max(6, Math.min(size, 96));
  term.options.fontSize = size;
  while (size > 6) {
    const fitted = screenSize();
    if (fitted.width <= width && fitted.height <= height) break;
    term.options.fontSize = --size;
  }
}

let fitPending = false;
window.addEventListener("resize", () => {
  if (fitPending) return;
  fitPending = true;
  requestAnimationFrame(() => {
    fitPending = false;
    fitFont();
  });
});
fitFont();

// ---- the keys typed, for the program ----

const typed = [];  // bytes that the program has not taken yet
let wakeProgram = null;  // ends the program's wait for a key
let running = false;
const encoder = new TextEncoder();

function type(text) {
  if (!running) return;
  for (const byte of encoder.encode(text)) typed.push(byte);
  if (wakeProgram) wakeProgram();
}

// With the touch keys' Ctrl held (below), the next character typed goes with Ctrl.
term.onData((text) => type(withTouchCtrl(text)));
term.attachCustomKeyEventHandler((event) => {
  if (event.code !== "Pause") return true;
  if (event.type === "keydown") type(CTRL_BREAK);
  event.preventDefault();
  return false;
});

// Resolves when a key has come or after `timeoutMs` (-1: no time limit).
function waitForTyped(timeoutMs) {
  return new Promise((resolve) => {
    if (typed.length > 0) {
      resolve();
      return;
    }
    let timer;
    const done = () => {
      clearTimeout(timer);
      wakeProgram = null;
      resolve();
    };
    if (timeoutMs >= 0) timer = setTimeout(done, timeoutMs);
    wakeProgram = done;
  });
}

// ---- the touch screen: the PC keys a touch keyboard lacks (a tap on the screen gives the widget's text
// box the focus, which opens the touch keyboard) ----

const touchKeysElement = document.getElementById("touch-keys");
const withTouchCtrl = makeTouchKeys(term, touchKeysElement);

// The row stays at the bottom of the window, over the page. While the touch keyboard is open, the
// cursor's row is kept in sight above the row, as a terminal keeps the cursor in sight: the widget's
// text box is where the cursor is.
new ResizeObserver(() => {
  document.documentElement.style.scrollPaddingBottom = `${touchKeysElement.offsetHeight}px`;
}).observe(touchKeysElement);
term.onRender(() => {
  if (touchMode() && document.activeElement === term.textarea) term.textarea.scrollIntoView({ block: "nearest" });
});

// On where the main pointer is coarse (a finger), unless the switch was set.
const coarsePointer = matchMedia("(pointer: coarse)");
function showTouchKeys() {
  const setting = localStorage.getItem(TOUCH_SETTING);
  const on = setting === null ? coarsePointer.matches : setting === "on";
  document.body.classList.toggle("touch", on);
  touchSwitch.checked = on;
  fitFont();
}
coarsePointer.addEventListener("change", showTouchKeys);
touchSwitch.addEventListener("change", () => {
  localStorage.setItem(TOUCH_SETTING, touchSwitch.checked ? "on" : "off");
  showTouchKeys();
});
showTouchKeys();

// ---- the bell: a short tone, as the PC's speaker gave ----

let audio = null;
term.onBell(() => {
  try {
    audio ??= new AudioContext();
    const tone = audio.createOscillator();
    const volume = audio.createGain();
    tone.type = "square";
    tone.frequency.value = 800;
    volume.gain.value = 0.05;
    tone.connect(volume).connect(audio.destination);
    tone.start();
    tone.stop(audio.currentTime + 0.15);
  } catch {
    // No sound where the browser has none to give.
  }
});

// ---- the program's runs ----

// "first screen", on the page's clock: the widget's first drawing of what the program wrote, which
// follows the widget's reading of the bytes (the tests read the mark).
let firstScreenMarked = false;
function markFirstScreen() {
  if (firstScreenMarked) return;
  firstScreenMarked = true;
  const drawn = term.onRender(() => {
    drawn.dispose();
    performance.mark("first screen");
  });
}

// Compiled once; every run gets a fresh instance.
const compiled = WebAssembly.compileStreaming(fetch("newexp.wasm")).catch(async () => {
  const response = await fetch("newexp.wasm");
  if (!response.ok) throw new Error(`newexp.wasm: ${response.status} ${response.statusText}`);
  return WebAssembly.compile(await response.arrayBuffer());
});

function ended(status) {
  running = false;
  wakeProgram = null;
  term.options.disableStdin = true;
  statusElement.textContent = status === 0 ? "The program has ended." : `The program has ended (status ${status}).`;
  runAgainButton.hidden = false;
  runAgainButton.focus();
}

function failed(error) {
  running = false;
  statusElement.textContent = `The program could not be started (${error.message}). Serve this folder over ` +
      "HTTP, for example with python3 -m http.server.";
}

function run() {
  typed.length = 0;
  running = true;
  term.options.disableStdin = false;
  runAgainButton.hidden = true;
  statusElement.textContent = "";
  term.focus();
  createNewexp({
    instantiateWasm(imports, receive) {
      compiled.then((module) => WebAssembly.instantiate(module, imports).then((instance) => receive(instance, module)))
          .catch(failed);
      return {};
    },
    newexpWrite: (bytes) => term.write(bytes, markFirstScreen),
    newexpTypedSize: () => typed.length,
    newexpTakeTyped: (view) => view.set(typed.splice(0, view.length)),
    newexpWaitForTyped: waitForTyped,
    newexpEnded: ended,
  }).catch(failed);
}

runAgainButton.addEventListener("click", run);
run();

// ---- full screen with the keyboard lock, so that the browser's own shortcuts reach the program ----

fullScreenButton.addEventListener("click", async () => {
  if (document.fullscreenElement) {
    await document.exitFullscreen();
    return;
  }
  try {
    await programElement.requestFullscreen({ navigationUI: "hide" });
    await navigator.keyboard?.lock?.();
  } catch {
    // Full screen refused, or no lock: the tab keeps its shortcuts.
  }
  term.focus();
});

document.addEventListener("fullscreenchange", () => {
  const full = document.fullscreenElement !== null;
  fullScreenButton.textContent = full ? "Leave full screen" : "Full screen";
  if (!full) navigator.keyboard?.unlock?.();
  fitFont();
});

// ---- the screen reader switch: xterm.js reads the screen's text out as it changes ----

screenReaderSwitch.checked = term.options.screenReaderMode;
screenReaderSwitch.addEventListener("change", () => {
  term.options.screenReaderMode = screenReaderSwitch.checked;
  localStorage.setItem(SCREEN_READER_SETTING, screenReaderSwitch.checked ? "on" : "off");
});

// ---- offline: the service worker keeps every file of the page (it needs HTTP; a file opened from disk
// has none) ----

if ("serviceWorker" in navigator) {
  window.addEventListener("load", () => {
    navigator.serviceWorker.register("service_worker.js").catch(() => {
      // No worker (a private window, say): the page runs, only not offline.
    });
  });
}
