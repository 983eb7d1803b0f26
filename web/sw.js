// The page's service worker: every file of the page, kept in a cache named
// for this build, so that the page works without the network after one
// visit. The build writes the version and the file list.
'use strict';

const version = '@KADLEMOR_PAGE_VERSION@';
const files = [@KADLEMOR_PAGE_FILES@];
const cacheName = `kadlemor-${version}`;

// All files or none: a page half in the cache would be half one version.
self.addEventListener('install', event => {
  event.waitUntil(caches.open(cacheName).then(cache => cache.addAll(['./'].concat(files))));
});

// The new version takes over once no page of the old one is open, so a
// page never mixes the files of two versions; the old caches go then.
self.addEventListener('activate', event => {
  event.waitUntil(caches.keys()
    .then(names => Promise.all(names.filter(n => n.startsWith('kadlemor-') && n !== cacheName)
                                    .map(n => caches.delete(n))))
    .then(() => self.clients.claim()));
});

// The page's files from the cache; a visit to the page (a reload, "run
// again") gets the cached page whatever its query.
self.addEventListener('fetch', event => {
  const request = event.request;
  if (request.method !== 'GET') return;
  const lookup = request.mode === 'navigate' ? caches.match('./', { cacheName })
                                             : caches.match(request, { cacheName, ignoreSearch: true });
  event.respondWith(lookup.then(cached => cached || fetch(request)));
});
