// The page's service worker: it keeps every file of the page, so that after one visit the page opens
// and runs with no network. The build writes the files' SHA-256 digests in below, and a digest of them
// all and of this worker's code names the cache: each build's files are kept apart, and a build is kept
// whole or not at all.
//
// Each load of the page takes all its files from one build: from the host when the host answers the
// page itself (the host's current build, revalidated past the browser's HTTP cache), else from the
// cache of the build this worker kept. A new build on the host is thus what the next visit runs; its
// worker then keeps the new files and, once it has every one, drops the old build's.
const FILES = @NEWEXP_PAGE_FILES@;
const CACHE = "newexp-@NEWEXP_PAGE_VERSION@";
const PAGE = "index.html";

const scope = new URL(self.registration.scope);

// Where each page (client) loads from, fixed by its navigation: "network" or "cache".
const sources = new Map();

async function sha256(bytes) {
  const digest = new Uint8Array(await crypto.subtle.digest("SHA-256", bytes));
  return [...digest].map((byte) => byte.toString(16).padStart(2, "0")).join("");
}

// A response that a page may be given: a host that answers index.html by a redirect to the folder's own
// address gives a redirected one, which browsers refuse for a page.
async function unredirected(response) {
  if (!response.redirected) return response;
  const { status, statusText, headers } = response;
  return new Response(await response.arrayBuffer(), { status, statusText, headers });
}

// Every file, checked against this build's digest: a host caught halfway through an upload is not
// kept (the install fails, and the browser tries again at a later visit).
async function keepBuild() {
  const cache = await caches.open(CACHE);
  try {
    await Promise.all(Object.entries(FILES).map(async ([name, digest]) => {
      const url = new URL(name, scope);
      const response = await unredirected(await fetch(url, { cache: "no-cache" }));
      if (!response.ok) throw new Error(`${name}: ${response.status} ${response.statusText}`);
      if (await sha256(await response.clone().arrayBuffer()) !== digest) throw new Error(`${name} is of another build`);
      await cache.put(url, response);
    }));
  } catch (error) {
    await caches.delete(CACHE);
    throw error;
  }
}

self.addEventListener("install", (event) => {
  event.waitUntil(keepBuild().then(() => self.skipWaiting()));
});

self.addEventListener("activate", (event) => {
  event.waitUntil(caches.keys().then((names) => Promise.all(
      names.filter((name) => name.startsWith("newexp-") && name !== CACHE).map((name) => caches.delete(name)))));
});

// The page's file that `request` asks for, or null for anything else.
function pageFile(request) {
  const url = new URL(request.url);
  if (request.method !== "GET" || url.origin !== scope.origin || !url.pathname.startsWith(scope.pathname)) return null;
  const name = url.pathname.slice(scope.pathname.length) || PAGE;
  return Object.hasOwn(FILES, name) ? name : null;
}

async function fromNetwork(name) {
  return unredirected(await fetch(new URL(name, scope), { cache: "no-cache" }));
}

async function fromCache(name) {
  const response = await (await caches.open(CACHE)).match(new URL(name, scope));
  if (!response) throw new Error(`${name} is not kept`);
  return response;
}

// The page: from the host while it answers, else as kept. Its files follow it.
async function navigate(event, name) {
  try {
    const response = await fromNetwork(name);
    sources.set(event.resultingClientId, "network");
    return response;
  } catch {
    sources.set(event.resultingClientId, "cache");
    return fromCache(name);
  }
}

// A file of a page whose navigation this worker saw comes from where the page came from: never a
// mix of two builds. Any other request tries the host first.
async function file(event, name) {
  const source = sources.get(event.clientId);
  if (source === "network") return fromNetwork(name);
  if (source === "cache") return fromCache(name);
  try {
    return await fromNetwork(name);
  } catch {
    return fromCache(name);
  }
}

self.addEventListener("fetch", (event) => {
  const name = pageFile(event.request);
  if (name === null) return;
  event.respondWith(event.request.mode === "navigate" ? navigate(event, name) : file(event, name));
});
