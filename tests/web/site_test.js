"use strict";
// The site's files as a host serves them: the service worker keeps every one of them, the web app
// manifest names the page and icons that are there in the sizes it says, and all of it together is
// small enough for a slow line (at most 200 KB gzip).
const assert = require("node:assert/strict");
const crypto = require("node:crypto");
const fs = require("node:fs");
const path = require("node:path");
const { test } = require("node:test");
const zlib = require("node:zlib");

const ROOT = path.join(__dirname, "..", "..");
const SITE = path.resolve(process.env.NEWEXP_TESTED_SITE || process.env.NEWEXP_SITE ||
                          path.join(ROOT, "build-web", "site"));
const WORKER = "service_worker.js";
const read = (name) => fs.readFileSync(path.join(SITE, name));

// A PNG's width and height, from its header.
function pngSize(bytes) {
  assert.equal(bytes.subarray(0, 8).toString("latin1"), "\x89PNG\r\n\x1a\n");
  return `${bytes.readUInt32BE(16)}x${bytes.readUInt32BE(20)}`;
}

test("the service worker keeps every file of the site, each as it is", () => {
  const kept = JSON.parse(/^const FILES = (\{[^}]*\});$/m.exec(read(WORKER).toString())[1]);
  assert.deepEqual(Object.keys(kept).sort(), fs.readdirSync(SITE).filter((name) => name !== WORKER).sort());
  for (const [name, digest] of Object.entries(kept)) {
    assert.equal(crypto.createHash("sha256").update(read(name)).digest("hex"), digest, name);
  }
});

test("the manifest: the page's name, the black screen, and icons of the sizes it gives", () => {
  const manifest = JSON.parse(read("manifest.webmanifest"));
  assert.deepEqual({ ...manifest, description: undefined, icons: undefined },
                   { name: "newexp: Tarvonel experience charts", short_name: "newexp", description: undefined,
                     start_url: "./", scope: "./", display: "standalone", background_color: "#000000",
                     theme_color: "#000000", icons: undefined });
  for (const icon of manifest.icons) assert.equal(pngSize(read(icon.src)), icon.sizes, icon.src);
  // The sizes an installed app asks for, and an icon that may be cut to a circle.
  const sizes = manifest.icons.filter((icon) => (icon.purpose ?? "any") === "any").map((icon) => icon.sizes);
  assert.deepEqual(sizes.sort(), ["192x192", "512x512"]);
  assert.ok(manifest.icons.some((icon) => icon.purpose === "maskable"));
  // The page's own links: the manifest, the tab's icon and the home screen icon of iOS.
  const page = read("index.html").toString();
  for (const [link, size] of [["manifest", null], ["icon", "32x32"], ["apple-touch-icon", "180x180"]]) {
    const href = new RegExp(`<link rel="${link}" href="([^"]+)"`).exec(page)?.[1];
    assert.ok(href && fs.existsSync(path.join(SITE, href)), `${link}: ${href}`);
    if (size) assert.equal(pngSize(read(href)), size, href);
  }
});

test("all the files together are at most 200 KB gzip", (t) => {
  const sizes = fs.readdirSync(SITE).map((name) => zlib.gzipSync(read(name)).length);
  const total = sizes.reduce((sum, size) => sum + size, 0);
  t.diagnostic(`the page's files: ${total} bytes gzip (${fs.readdirSync(SITE).length} files)`);
  assert.ok(total <= 200 * 1000, `${total} bytes gzip`);
});
