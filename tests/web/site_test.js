"use strict";
// The site's files as a host serves them: the service worker keeps every one of them, the web app
// manifest names the page and icons that are there in the sizes it says, the third-party notices name
// every library linked into the program, and all of it together is small enough for a slow line (at
// most 200 KB gzip).
const assert = require("node:assert/strict");
const { execFileSync } = require("node:child_process");
const crypto = require("node:crypto");
const fs = require("node:fs");
const path = require("node:path");
const { test } = require("node:test");
const zlib = require("node:zlib");

const ROOT = path.join(__dirname, "..", "..");
const SITE = path.resolve(process.env.NEWEXP_TESTED_SITE || process.env.NEWEXP_SITE ||
                          path.join(ROOT, "build-web", "site"));
const WORKER = "service_worker.js";
// The web build of the site, whose link map (newexp.map) says what went into newexp.wasm.
const BUILD = path.dirname(path.resolve(process.env.NEWEXP_SITE || path.join(ROOT, "build-web", "site")));
const NOTICES = "THIRD-PARTY-NOTICES.txt";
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

// The files of other projects that wasm-ld took code from, by the link map's input sections
// of code and data ("/path/libc.a(vfprintf.o):(vfprintf)", indented by 8 after the three columns of
// 8 of address, offset and size; the symbols are indented by 16): the archives and objects outside the
// build.
function linkedFiles() {
  const map = fs.readFileSync(path.join(BUILD, "newexp.map"), "utf8");
  const inputs = [...map.matchAll(/^.{27} {8}(\S+?)(?:\([^()]*\))?:\(/gm)].map((match) => match[1]);
  const files = new Set(inputs.filter((name) => name !== "<internal>").map((name) => path.resolve(BUILD, name)));
  return [...files].filter((file) => !file.startsWith(BUILD + path.sep)).sort();
}

// The Debian package of each file and its version without epoch, revision or repack suffix (3.1.6 of
// 3.1.6~dfsg-5); a file of no package fails.
function debianPackages(files) {
  const owned = new Map();
  const owners = execFileSync("dpkg", ["-S", ...files], { encoding: "utf8" });
  for (const [, names, file] of owners.matchAll(/^(.*?): (.*)$/gm)) {
    for (const name of names.split(", ")) owned.set(name, [...owned.get(name) ?? [], file]);
  }
  const orphans = files.filter((file) => ![...owned.values()].flat().includes(file));
  assert.deepEqual(orphans, [], "linked in, but of no Debian package, whose copyright file the notices would quote");
  return new Map([...owned].map(([name, paths]) => {
    const version = execFileSync("dpkg-query", ["-W", "-f", "${Version}", name], { encoding: "utf8" });
    return [`${name.split(":")[0]} ${/^(?:\d+:)?([^-~+]+)/.exec(version)[1]}`, paths];
  }));
}

test("the third-party notices are the page's and name every library linked into newexp.wasm", () => {
  const notices = read(NOTICES);
  assert.ok(notices.equals(fs.readFileSync(path.join(ROOT, "platform", "web", NOTICES))),
            `the site's ${NOTICES} is not platform/web/${NOTICES}`);
  const text = notices.toString();
  const named = (name) => new RegExp(`(?<![\\w.+-])${name.replace(/[.+]/g, "\\$&")}(?![\\w.+-])`).test(text);
  const files = linkedFiles();
  assert.ok(files.length > 0, "the link map names no library");
  for (const [pkg, paths] of debianPackages(files)) {
    assert.ok(named(pkg), `newexp.wasm links ${paths.join(", ")} of ${pkg}, which the notices do not name`);
    for (const file of paths) assert.ok(named(path.basename(file)), `the notices do not name ${file}`);
  }
});

test("all the files together are at most 200 KB gzip", (t) => {
  const sizes = fs.readdirSync(SITE).map((name) => zlib.gzipSync(read(name)).length);
  const total = sizes.reduce((sum, size) => sum + size, 0);
  t.diagnostic(`the page's files: ${total} bytes gzip (${fs.readdirSync(SITE).length} files)`);
  assert.ok(total <= 200 * 1000, `${total} bytes gzip`);
});
