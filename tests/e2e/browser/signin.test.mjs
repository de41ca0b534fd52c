// @ts-check
// The browser version signs in by leaving the page and coming back to /auth/done.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { axeFindings } from '../lib/axe.mjs';
import { signInInPage, startBrowserVersion } from './harness.mjs';

/** @type {import('./harness.mjs').BrowserVersion} */
let app;
/** @type {string} */
let cloudUrl;
/** @type {import('./harness.mjs').Browser} */
let browser;

before(async () => {
  app = await startBrowserVersion();
  ({ cloudUrl, browser } = app);
});

after(() => app?.close());

test('the sign-in round trip ends signed in on /, and coming back to the same return address fails', async () => {
  const { page } = browser;
  const returnUrl = await signInInPage(page, cloudUrl, 'grace.hopper@example.org');
  assert.ok(returnUrl, 'the cloud sent the browser back');
  assert.match(returnUrl, /\/auth\/done\?.*code=/);
  assert.equal(new URL(page.url()).pathname, '/');
  assert.equal(new URL(page.url()).search, '');
  assert.ok(await page.evaluate(() => localStorage.getItem('marn.session')));
  assert.equal(await page.evaluate(() => sessionStorage.getItem('marn.login')), null);

  // Signed out, the same return address has nothing stored to finish.
  await page.evaluate(() => localStorage.removeItem('marn.session'));
  await page.goto(returnUrl);
  await page.getByRole('alert').filter({ hasText: 'Die Anmeldung hat nicht geklappt. Versuch es bitte noch einmal.' }).waitFor();
  assert.equal(new URL(page.url()).pathname, '/');
  await page.getByRole('button', { name: 'Erneut versuchen' }).waitFor();
});

test('declining in the browser shows the failed text, since the browser version cannot tell why', async () => {
  const { page } = browser;
  await page.evaluate(() => localStorage.clear());
  await page.goto(`${cloudUrl}/`);
  await page.getByRole('button', { name: 'Mit Ulvarion anmelden' }).click();
  await page.waitForURL(/\/auth\/login\//);
  await page.getByRole('button', { name: 'Decline' }).click();
  await page.getByRole('alert').filter({ hasText: 'Die Anmeldung hat nicht geklappt.' }).waitFor();
  assert.equal(new URL(page.url()).pathname, '/');
});

test('the sign-in screen has no accessibility violations in either language', async () => {
  const { page } = browser;
  await page.evaluate(() => localStorage.clear());
  for (const lang of ['de', 'en']) {
    await page.goto(`${cloudUrl}/?lang=${lang}&theme=light`);
    await page.locator('main.gate h1').waitFor();
    assert.deepEqual(await axeFindings(page), [], lang);
  }
});

test('the browser version has no bridge, is installable and starts in the look and language of its address', async () => {
  const { page } = browser;
  await page.goto(`${cloudUrl}/?theme=light&lang=en`);
  await page.getByRole('button', { name: 'Sign in with Ulvarion' }).waitFor();
  const state = await page.evaluate(async () => ({
    bridge: 'marn' in (Reflect.get(window, 'webkit')?.messageHandlers ?? {}) || '__MARN__' in window,
    worker: (await navigator.serviceWorker.ready).active?.scriptURL,
    manifest: await fetch('/manifest.webmanifest').then((r) => r.json()),
    theme: document.documentElement.dataset.theme,
    lang: document.documentElement.lang,
    stored: [localStorage.getItem('marn.theme'), localStorage.getItem('marn.lang')],
  }));
  assert.equal(state.bridge, false);
  assert.equal(state.worker, `${cloudUrl}/sw.js`);
  assert.equal(state.manifest.display, 'standalone');
  assert.deepEqual([state.theme, state.lang, ...state.stored], ['light', 'en', 'light', 'en']);
});
