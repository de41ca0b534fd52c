// Makes the browser version installable. It caches nothing and handles no fetch,
// so every answer comes from the network.
self.addEventListener('install', () => self.skipWaiting());
self.addEventListener('activate', (event) => event.waitUntil(self.clients.claim()));
