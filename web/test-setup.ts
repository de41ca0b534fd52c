import { vi } from 'vitest';

// Test files share one page environment per worker: each starts from a fresh module graph (so the
// application's stores start empty), at the address /, with empty storage, an empty document and
// the real globals and clock.
vi.resetModules();
vi.unstubAllGlobals();
vi.restoreAllMocks();
vi.useRealTimers();
history.replaceState(null, '', '/');
localStorage.clear();
sessionStorage.clear();
document.head.innerHTML = '';
document.body.innerHTML = '';
for (const name of document.documentElement.getAttributeNames()) document.documentElement.removeAttribute(name);
