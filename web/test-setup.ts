import { vi } from 'vitest';

// Test files share one page environment per worker: each starts from a fresh module graph (so the
// application's stores start empty), at the address /, with empty storage, an empty document, no
// desktop bridge, and the real globals and clock.
vi.resetModules();
vi.unstubAllGlobals();
vi.restoreAllMocks();
vi.useRealTimers();
history.replaceState(null, '', '/');
delete window.__MARN__;
Reflect.deleteProperty(document, 'visibilityState');
localStorage.clear();
sessionStorage.clear();
document.head.innerHTML = '';
document.body.innerHTML = '';
for (const name of document.documentElement.getAttributeNames()) document.documentElement.removeAttribute(name);
