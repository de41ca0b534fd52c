// @ts-check
// The frame around the pages in the browser version: sheets, dialogs and menus lie over the
// whole window whatever pane opens them; the keyboard reaches the page, the composer and the
// menus' entries as on the desktop; and a text that fails to send stays the person's.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { settled } from '../lib/settled.mjs';
import { signedInBrowserVersion } from './harness.mjs';

const WIDE = { width: 1280, height: 900 };
const NARROW = { width: 390, height: 844 };

/** @type {import('./harness.mjs').BrowserVersion} */
let app;
/** @type {string} */
let cloudUrl;
/** @type {import('playwright-core').Page} */
let page;

before(async () => {
  app = await signedInBrowserVersion({ viewport: WIDE });
  ({ cloudUrl } = app);
  ({ page } = app.browser);
});

after(() => app?.close());

const sidebar = () => page.locator('aside.sidebar');
const composer = () => page.getByRole('textbox', { name: /^Nachricht an/ });

/**
 * The element's box on the screen, in whole pixels.
 * @param {import('playwright-core').Locator} locator
 */
async function boxOf(locator) {
  const box = await locator.boundingBox();
  assert.ok(box, 'the element is shown');
  const { x, y, width, height } = box;
  return { x: Math.round(x), y: Math.round(y), width: Math.round(width), height: Math.round(height) };
}

/** The classes of the element the person would hit at a point of the screen. */
const hitAt = (/** @type {number} */ x, /** @type {number} */ y) =>
  page.evaluate(([px, py]) => document.elementFromPoint(px, py)?.closest('.overlay, .menu, aside, nav')?.className ?? '', [x, y]);

test('"New group" from the sidebar covers the whole window, in the light and the dark look', async () => {
  for (const theme of ['light', 'dark']) {
    await page.goto(`${cloudUrl}/?theme=${theme}`);
    await sidebar().getByRole('button', { name: 'Neue Gruppe' }).click();
    const sheet = page.getByRole('dialog', { name: 'Neue Gruppe' });
    await sheet.waitFor();
    await settled(page);
    assert.deepEqual(await boxOf(page.locator('.sheet-overlay')), { x: 0, y: 0, ...WIDE }, theme);
    assert.deepEqual(await boxOf(sheet), { x: WIDE.width - 460, y: 0, width: 460, height: WIDE.height }, theme);
    // The dimmed backdrop, not the sidebar, answers a press beside the sheet.
    assert.equal(await hitAt(140, 450), 'overlay sheet-overlay', theme);
    await page.keyboard.press('Escape');
    await sheet.waitFor({ state: 'detached' });
  }
});

test('narrow, the group sheet fills the screen over the tab bar', async () => {
  await page.setViewportSize(NARROW);
  await page.goto(`${cloudUrl}/chats`);
  await page.getByRole('button', { name: 'Neue Gruppe' }).click();
  const sheet = page.getByRole('dialog', { name: 'Neue Gruppe' });
  await sheet.waitFor();
  await settled(page);
  assert.deepEqual(await boxOf(sheet), { x: 0, y: 0, ...NARROW });
  assert.equal(await hitAt(NARROW.width / 2, NARROW.height - 20), 'overlay sheet-overlay');
  await page.keyboard.press('Escape');
  await page.setViewportSize(WIDE);
});

test('a confirm dialog from the details pane is centred in the window', async () => {
  await page.goto(`${cloudUrl}/`);
  await sidebar()
    .getByRole('link', { name: /Launch Frühjahr/ })
    .click();
  await page.getByRole('complementary', { name: 'Details' }).getByRole('button', { name: 'Löschen' }).click();
  const dialog = page.getByRole('alertdialog');
  await dialog.waitFor();
  await settled(page);
  const box = await boxOf(dialog);
  assert.ok(Math.abs(box.x + box.width / 2 - WIDE.width / 2) <= 1, `centred across: ${JSON.stringify(box)}`);
  assert.ok(Math.abs(box.y + box.height / 2 - WIDE.height / 2) <= 1, `centred down: ${JSON.stringify(box)}`);
  await dialog.getByRole('button', { name: 'Abbrechen' }).click();
});

test('the account menu opens upwards from its button, whole and on top', async () => {
  await page.goto(`${cloudUrl}/`);
  const button = sidebar().getByRole('button', { name: /Ada Lovelace/ });
  await button.click();
  const menu = page.getByRole('menu', { name: 'Ada Lovelace' });
  await menu.waitFor();
  await settled(page);
  const [anchor, box] = [await boxOf(button), await boxOf(menu)];
  assert.equal(box.y + box.height, anchor.y - 4);
  assert.equal(box.x, anchor.x);
  assert.ok(box.y >= 0 && box.width >= anchor.width, JSON.stringify({ anchor, box }));
  assert.equal(await hitAt(box.x + box.width / 2, box.y + 10), 'menu');
  await page.keyboard.press('Escape');
});

const SERVER_ERROR = '{"error":"internal","message":"Something went wrong on the server."}';

test('a text that fails to send goes back into the composer: after a server error ahead of what was typed since, and offline', async () => {
  await page.goto(`${cloudUrl}/`);
  await sidebar().getByRole('link', { name: /Nova/ }).click();
  await composer().waitFor();

  // The cloud's error answer waits until more has been typed.
  /** @type {(value?: unknown) => void} */
  let answer = () => {};
  const held = new Promise((resolve) => (answer = resolve));
  await page.route('**/api/chats/*/messages', async (route) => {
    await held;
    await route.fulfill({ status: 500, contentType: 'application/json', body: SERVER_ERROR });
  });
  await composer().fill('Bitte prüf den Vertrag');
  await composer().press('Enter');
  assert.equal(await composer().inputValue(), '');
  await composer().pressSequentially('Und danach');
  answer();
  await page.getByText('Nachricht nicht gesendet. Something went wrong on the server.').waitFor();
  assert.equal(await composer().inputValue(), 'Bitte prüf den Vertrag\nUnd danach');
  assert.equal(await page.locator('.message.temporary').count(), 0);
  await page.unroute('**/api/chats/*/messages');

  await app.browser.context.setOffline(true);
  await composer().fill('Ruf den Kunden an');
  await composer().press('Enter');
  await page.getByText('Nachricht nicht gesendet. Marn Cloud ist gerade nicht erreichbar.').waitFor();
  assert.equal(await composer().inputValue(), 'Ruf den Kunden an');
  assert.equal(await page.locator('.message.temporary').count(), 0);
  await app.browser.context.setOffline(false);
});

/** What has the focus: its role or tag, and its name or text. */
const focusedOn = () =>
  page.evaluate(() => {
    const el = document.activeElement;
    return `${el?.getAttribute('role') ?? el?.tagName.toLowerCase()} ${el?.getAttribute('aria-label') ?? el?.textContent?.trim() ?? ''}`;
  });

test('the first Tab reaches a skip link, in German and English, which leads past the sidebar to the page', async () => {
  for (const [lang, text] of [
    ['en', 'Skip to content'],
    ['de', 'Zum Inhalt springen'],
  ]) {
    await page.goto(`${cloudUrl}/?lang=${lang}`);
    await page.getByRole('heading', { level: 1 }).waitFor();
    await page.keyboard.press('Tab');
    const skip = page.getByRole('link', { name: text });
    assert.equal(await skip.evaluate((el) => el === document.activeElement), true, lang);
    await settled(page);
    const box = await boxOf(skip);
    assert.ok(box.y >= 0 && box.x >= 0, `the focused skip link is in sight: ${JSON.stringify(box)}`);
    await page.keyboard.press('Enter');
    assert.equal(await page.evaluate(() => document.activeElement?.tagName), 'MAIN', lang);
    await page.keyboard.press('Tab');
    assert.equal(await page.evaluate(() => Boolean(document.activeElement?.closest('main'))), true, `${lang}: ${await focusedOn()}`);
  }
});

test('opening a chat puts the focus in its composer', async () => {
  await page.goto(`${cloudUrl}/`);
  await sidebar()
    .getByRole('link', { name: /Launch Frühjahr/ })
    .click();
  await composer().waitFor();
  assert.equal(await composer().evaluate((el) => el === document.activeElement), true);
  await sidebar().getByRole('link', { name: /Nova/ }).press('Enter');
  await page.getByRole('heading', { level: 1, name: 'Nova' }).waitFor();
  assert.equal(await composer().evaluate((el) => el === document.activeElement && el.getAttribute('aria-label')), 'Nachricht an Nova');
});

test('a menu moves with the arrow keys, Home and End and by typing, and Tab leaves it', async () => {
  await page.goto(`${cloudUrl}/`);
  const button = sidebar().getByRole('button', { name: /Ada Lovelace/ });
  await button.focus();
  const steps = [
    ['Enter', 'menuitemradio Wie das System'],
    ['ArrowDown', 'menuitemradio Hell'],
    ['End', 'menuitem Abmelden'],
    ['ArrowDown', 'menuitemradio Wie das System'],
    ['ArrowUp', 'menuitem Abmelden'],
    ['Home', 'menuitemradio Wie das System'],
    ['e', 'menuitem English'],
    ['e', 'menuitem Einstellungen'],
    ['Escape', 'button ALAda Lovelace'],
    ['ArrowUp', 'menuitem Abmelden'],
  ];
  for (const [key, to] of steps) {
    await page.keyboard.press(key);
    assert.ok((await focusedOn()).startsWith(to), `after ${key}: ${await focusedOn()}`);
  }
  await page.keyboard.press('Tab');
  await page.getByRole('menu').waitFor({ state: 'detached' });
  assert.equal(await page.evaluate(() => Boolean(document.activeElement?.closest('#layer'))), false);
});
