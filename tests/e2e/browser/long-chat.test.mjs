// @ts-check
// A chat of 2,000 messages in the browser version: only what is near the view is drawn,
// the scroll bar stays true while far rows are left out, the end is still followed, and a
// search result far up is still scrolled to and marked.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { saveShot } from '../lib/shots.mjs';
import { otherClient, signedInBrowserVersion } from './harness.mjs';

const EMAIL = 'ada.lovelace@example.org';
const COUNT = 2000;
// Far fewer than the chat holds: the rows near the view, whatever the chat's length.
const MOST_ROWS = 200;

// Every seventh message is a long one, so rows differ in height.
const textOf = (/** @type {number} */ i) =>
  `Zeile ${String(i).padStart(4, '0')}${i % 7 === 0 ? '\n\nmit einem zweiten Absatz, der etwas länger ist.\n\nund einem dritten.' : ''}`;

/** @type {import('./harness.mjs').BrowserVersion} */
let app;
/** @type {import('playwright-core').Page} */
let page;
/** @type {import('./harness.mjs').OtherClient} */
let other;
/** @type {string} */
let chatId;

before(async () => {
  app = await signedInBrowserVersion({ email: EMAIL });
  page = app.browser.page;
  other = await otherClient(app.cloudUrl, EMAIL);
  const workspace = (await other.bootstrap()).workspace.id;
  chatId = (await other.request('POST', '/api/chats', workspace, { title: 'Langer Verlauf', bots: [] })).chat.id;
  for (let i = 0; i < COUNT; i++) await other.send(chatId, textOf(i));

  // The chat opens with its newest page; the older ones come a page at a time, as a person loads them.
  await page.goto(`${app.cloudUrl}/chat/${chatId}`);
  await row(COUNT - 1).waitFor();
  const older = page.getByRole('button', { name: 'Ältere Nachrichten laden' });
  while (await older.isVisible()) {
    await older.click();
    await page.getByRole('button', { name: 'Lädt …' }).waitFor({ state: 'detached' });
  }
  await row(0).waitFor();
});

after(() => app?.close());

const row = (/** @type {number} */ i) => page.locator('article.message').filter({ hasText: `Zeile ${String(i).padStart(4, '0')}` });

/**
 * Scrolls the list to a share (0 to 1) of its scroll range and answers its figures once it has settled.
 * @param {number} share
 */
function scrollTo(share) {
  return page.evaluate(async (share) => {
    const el = /** @type {HTMLElement} */ (document.querySelector('.message-scroll'));
    const frame = () => new Promise((resolve) => requestAnimationFrame(resolve));
    el.scrollTop = share * (el.scrollHeight - el.clientHeight);
    let before = '';
    for (let still = 0; still < 3; ) {
      await frame();
      const now = `${el.scrollHeight} ${el.scrollTop}`;
      still = now === before ? still + 1 : 0;
      before = now;
    }
    return { height: el.scrollHeight, top: el.scrollTop, view: el.clientHeight, rows: document.querySelectorAll('article.message').length };
  }, share);
}

test('only rows near the view are drawn, and heights of rows left out are kept, so the scroll bar stays true', async () => {
  const top = await scrollTo(0);
  assert.ok(top.rows <= MOST_ROWS, `${top.rows} rows drawn at the top`);

  // Down the whole chat a view at a time, so every row has been drawn once.
  /** @type {{ height: number, top: number, view: number }} */
  let at = top;
  while (at.top + at.view < at.height - 1) {
    at = await page.evaluate(async () => {
      const el = /** @type {HTMLElement} */ (document.querySelector('.message-scroll'));
      el.scrollTop += el.clientHeight;
      await new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
      return { height: el.scrollHeight, top: el.scrollTop, view: el.clientHeight };
    });
  }
  const bottom = await scrollTo(1);
  assert.ok(bottom.rows <= MOST_ROWS, `${bottom.rows} rows drawn at the bottom`);
  for (const share of [0, 0.5, 1]) {
    const { height, rows } = await scrollTo(share);
    assert.ok(Math.abs(height - bottom.height) <= 4, `scroll height ${height} at ${share} against ${bottom.height} at the end`);
    assert.ok(rows <= MOST_ROWS, `${rows} rows drawn at ${share}`);
  }

  // In the middle the rows on screen are the middle of the chat, in order.
  await scrollTo(0.5);
  await saveShot(page, 'long-chat-middle');
  const shown = await page.evaluate(() => {
    const view = /** @type {HTMLElement} */ (document.querySelector('.message-scroll')).getBoundingClientRect();
    return [...document.querySelectorAll('article.message')]
      .filter((r) => {
        const box = r.getBoundingClientRect();
        return box.bottom > view.top && box.top < view.bottom;
      })
      .map((r) => Number(/Zeile (\d+)/.exec(r.textContent ?? '')?.[1]));
  });
  assert.ok(shown.length > 5, `${shown.length} rows on screen`);
  assert.deepEqual(
    shown,
    shown.map((_, i) => shown[0] + i),
  );
  assert.ok(shown[0] > COUNT * 0.3 && shown[0] < COUNT * 0.7, `row ${shown[0]} at the top of the middle`);
});

test('at the end a new message is followed; a search result far up is scrolled to and marked', async () => {
  await scrollTo(1);
  await other.send(chatId, 'Zeile 9999, die neueste');
  await row(9999).waitFor();
  await page.waitForFunction(() => {
    const el = /** @type {HTMLElement} */ (document.querySelector('.message-scroll'));
    return el.scrollHeight - el.scrollTop - el.clientHeight < 2;
  });

  await page.keyboard.press('Control+K');
  await page.getByRole('combobox').fill('Zeile 0003');
  await page.getByRole('option').filter({ hasText: 'Zeile 0003' }).first().click();
  await page.waitForURL((url) => url.pathname === `/chat/${chatId}` && url.search === '');
  await row(3).and(page.locator('.marked')).waitFor();
  const inView = await row(3).evaluate((r) => {
    const box = r.getBoundingClientRect();
    const view = /** @type {HTMLElement} */ (r.closest('.message-scroll')).getBoundingClientRect();
    return box.bottom > view.top && box.top < view.bottom;
  });
  assert.ok(inView, 'the found message is in view');
});
