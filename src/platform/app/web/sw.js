// The page's service worker: keeps this build's files for offline play. The deploy step fills in
// the build's version and file list, so a new build is a new worker, which replaces the old copy.
const VERSION = '/*LODESTONE_VERSION*/';
const FILES = /*LODESTONE_PRECACHE*/[];
const CACHE = 'lodestone-' + VERSION;

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(CACHE).then((c) => c.addAll(FILES)).then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys()
    .then((names) => Promise.all(names.filter((n) => n.startsWith('lodestone-') && n !== CACHE).map((n) => caches.delete(n))))
    .then(() => self.clients.claim()));
});

// Files named by their content never change: the copy kept is the file. Everything else kept
// (the page, its manifest and icons, the bundled feeds) is asked of the network first, so a new
// deploy shows at once, and taken from the copy when offline. Anything not kept is left to the
// network, and fails offline as any download does.
const HASHED = /\.[0-9a-f]{16}\.[a-z]+$/;
self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET') return;
  const url = new URL(request.url);
  if (url.origin !== self.location.origin) return;
  const key = request.mode === 'navigate' ? new URL('./', self.registration.scope).href : url.href;
  if (HASHED.test(url.pathname)) {
    event.respondWith(caches.open(CACHE).then((c) => c.match(key).then((hit) => hit || fetch(request))));
    return;
  }
  event.respondWith(fetch(request).catch(() => caches.open(CACHE)
    .then((c) => c.match(key, { ignoreSearch: request.mode === 'navigate' }))
    .then((hit) => hit || Response.error())));
});
