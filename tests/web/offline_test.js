"use strict";
// The page offline, in the browser of the run: a copy of the site on a host of its own (an origin of
// its own, so no other test's worker is there), visited once, then cut off the network. A rebuilt
// page is the copy with every file the page runs changed (a mark added to each) and its worker made
// again as the build makes it.
const assert = require("node:assert/strict");
const { execFileSync } = require("node:child_process");
const crypto = require("node:crypto");
const fs = require("node:fs");
const os = require("node:os");
const path = require("node:path");
const { after, before, describe, test } = require("node:test");
const { serve } = require("./browser.js");
const { BothPrograms, SITE, openPage, reloadPage, terminalThere, useBrowser, waitFor,
        waitForRow } = require("./programs.js");

const run = useBrowser();
const engine = process.env.NEWEXP_BROWSER ?? "chromium";
const SOURCE = process.env.NEWEXP_SOURCE ?? path.join(__dirname, "..", "..");
const CMAKE = process.env.NEWEXP_CMAKE ?? "cmake";
const WORKER = "service_worker.js";

// The files the worker keeps, with their SHA-256 digests, as its build wrote them in.
function keptFiles(site) {
  const source = fs.readFileSync(path.join(site, WORKER), "utf8");
  return JSON.parse(/^const FILES = (\{[^}]*\});$/m.exec(source)[1]);
}

// The files of the page that it runs, each with a mark of the build that the page can show.
const MARKED = ["index.html", "page.js", "touch_keys.js", "newexp.js", "xterm.js", "page.css", "xterm.css"];

function mark(site, build) {
  for (const name of MARKED) {
    const file = path.join(site, name);
    const id = name.replace(/\W/g, "-");
    const text = fs.readFileSync(file, "utf8");
    let marked;
    if (name.endsWith(".html")) {
      marked = text.replace("</head>", `<meta name="build" content="${build}">\n</head>`);
    } else if (name.endsWith(".css")) {
      marked = `${text}\n:root { --build-${id}: ${build}; }\n`;
    } else {
      marked = `${text}\nglobalThis.builds = { ...globalThis.builds, "${name}": "${build}" };\n`;
    }
    fs.writeFileSync(file, marked);
  }
  execFileSync(CMAKE, [`-DSITE=${site}`, `-DFILES=${Object.keys(keptFiles(site)).join(",")}`,
                       `-DTEMPLATE=${path.join(SOURCE, "platform", "web", "page", WORKER)}`,
                       `-DOUTPUT=${path.join(site, WORKER)}`, "-P",
                       path.join(SOURCE, "platform", "web", "make_service_worker.cmake")]);
}

// The build each marked file of the page shows (undefined: unmarked).
function shownBuilds(page) {
  return page.evaluate((marked) => Object.fromEntries(marked.map((name) => {
    const id = name.replace(/\W/g, "-");
    if (name.endsWith(".html")) return [name, document.querySelector("meta[name=build]")?.content];
    if (name.endsWith(".css")) {
      return [name, getComputedStyle(document.documentElement).getPropertyValue(`--build-${id}`).trim() || undefined];
    }
    return [name, globalThis.builds?.[name]];
  })), MARKED);
}

// The worker of the page is active, and its cache holds every file of the site with the site's bytes,
// and no other build's cache is left.
async function waitForWorker(page, site) {
  const files = keptFiles(site);
  await waitFor(() => page.evaluate(async (expected) => {
    const registration = await navigator.serviceWorker.getRegistration();
    if (registration?.active?.state !== "activated" || registration.installing || registration.waiting) return false;
    const names = await caches.keys();
    if (names.length !== 1) return false;
    const cache = await caches.open(names[0]);
    for (const [name, digest] of Object.entries(expected)) {
      const response = await cache.match(name);
      if (!response) return false;
      const bytes = new Uint8Array(await crypto.subtle.digest("SHA-256", await response.arrayBuffer()));
      if ([...bytes].map((byte) => byte.toString(16).padStart(2, "0")).join("") !== digest) return false;
    }
    return true;
  }, files), "the service worker to keep every file of the site", 30000);
}

// A copy of the site on a host of its own (serve's `options`).
async function copyOnHost(options) {
  const copy = fs.mkdtempSync(path.join(os.tmpdir(), "newexp-web-site-"));
  fs.cpSync(SITE, copy, { recursive: true });
  const host = await serve(copy, options);
  const close = async () => {
    await host.close();
    fs.rmSync(copy, { recursive: true, force: true });
  };
  return { copy, host, close };
}

describe(`the page in ${engine} offline`, () => {
  // The first three tests visit the same copy, in turn.
  let copy;
  let host;
  let close;
  let page;

  before(async () => {
    ({ copy, host, close } = await copyOnHost());
  });
  after(() => close?.());

  test("after one visit the page opens with no network, and a chart runs", async (t) => {
    page = await run.browser.newPage({ width: 1024, height: 700 });
    await page.goto(host.url);
    await terminalThere(page);
    await waitForRow(page, 23, "Press any key to continue");
    await waitForWorker(page, copy);
    host.network(false);
    await reloadPage(page);
    const both = await BothPrograms.start(t, run.browser, null, page);
    await both.toClassPrompt();
    await both.chart(["3", "2", "2", "9"]);
    await both.noPageErrors();
  });

  test("a rebuilt page: the next visit runs its files only, and they are what is kept offline", async () => {
    assert.ok(page, "the first visit failed");
    mark(copy, "second");
    host.network(true);
    await reloadPage(page);
    await waitForRow(page, 23, "Press any key to continue");
    const second = Object.fromEntries(MARKED.map((name) => [name, "second"]));
    assert.deepEqual(await shownBuilds(page), second);
    await waitForWorker(page, copy);
    host.network(false);
    await reloadPage(page);
    await waitForRow(page, 23, "Press any key to continue");
    assert.deepEqual(await shownBuilds(page), second);
    assert.deepEqual(await page.errors(), []);
    await page.close();
  });

  test("a build that the host holds only in part is not kept", async (t) => {
    // The next build on the host but for one file still of the last (an upload caught halfway): its
    // worker's install fails, and the build kept is still the last whole one.
    const kept = keptFiles(copy);
    const style = path.join(copy, "page.css");
    const lastStyle = fs.readFileSync(style);
    mark(copy, "third");
    fs.writeFileSync(style, lastStyle);
    host.network(true);
    const next = await openPage(t, run.browser, host.url);
    const installed = await next.evaluate(async () => {
      const registration = await navigator.serviceWorker.getRegistration();
      await registration.update();
      const worker = registration.installing;
      if (!worker) return "no new worker";
      while (worker.state === "installing") {
        await new Promise((resolve) => worker.addEventListener("statechange", resolve, { once: true }));
      }
      return worker.state;
    });
    assert.equal(installed, "redundant");
    const cache = await next.evaluate(async () => {
      const names = await caches.keys();
      const kept = await (await caches.open(names[0])).match("page.css");
      return { names, text: await kept?.text() };
    });
    assert.equal(cache.names.length, 1);
    assert.equal(crypto.createHash("sha256").update(cache.text ?? "").digest("hex"), kept["page.css"]);
  });

  test("on a host that answers index.html by a redirect to its folder", async (t) => {
    const { copy, host, close } = await copyOnHost({ redirectPage: true });
    t.after(close);
    const page = await openPage(t, run.browser, host.url);
    await waitForWorker(page, copy);
    host.network(false);
    await reloadPage(page);
    await waitForRow(page, 23, "Press any key to continue");
    assert.deepEqual(await page.errors(), []);
  });
});
