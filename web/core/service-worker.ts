import { isDesktop } from './bridge';

// The browser version registers its service worker after load so it becomes installable;
// the desktop window never does.
export function registerServiceWorker(): void {
  if (isDesktop() || !('serviceWorker' in navigator)) return;
  window.addEventListener('load', () => {
    navigator.serviceWorker.register('/sw.js').catch(() => {});
  });
}
