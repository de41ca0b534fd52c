// @ts-check
// Calls in the browser version: a call assigned in the dialog becomes a chat message, is approved,
// runs live and leaves its transcript on the card and on the calls page; a call to a bot's number
// arrives live. The dialog in both looks and languages, wide and narrow, without serious findings.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { axeFindings } from '../lib/axe.mjs';
import { saveShot } from '../lib/shots.mjs';
import { callAsPage, otherClient, signedInBrowserVersion } from './harness.mjs';

const SERIOUS = ['serious', 'critical'];
const WIDE = { width: 1280, height: 900 };
const NARROW = { width: 390, height: 844 };
const EMAIL = 'ada.lovelace@example.org';

/** @type {import('./harness.mjs').BrowserVersion} */
let app;
/** @type {string} */
let cloudUrl;
/** @type {import('playwright-core').Page} */
let page;
/** @type {{ id: string }} */
let kim;

before(async () => {
  // Kim gets a number that answers calls before the page loads.
  app = await signedInBrowserVersion({
    email: EMAIL,
    viewport: WIDE,
    prepare: async ({ cloudUrl }) => {
      const other = await otherClient(cloudUrl, EMAIL);
      const boot = await other.bootstrap();
      const ws = boot.workspace.id;
      kim = boot.bots.find((b) => b.name === 'Kim');
      const [number] = (await other.request('GET', '/api/phone/numbers', ws)).numbers;
      await other.request('POST', `/api/bots/${kim.id}/phone`, ws, { numberId: number.id });
      await other.request('PATCH', `/api/bots/${kim.id}/phone`, ws, { inbound: true });
    },
  });
  ({ cloudUrl } = app);
  ({ page } = app.browser);
});

after(() => app?.close());

const shot = (/** @type {string} */ name) => saveShot(page, name);

/** @typedef {Window & typeof globalThis & { seen: (string | null)[] }} Watched */

/**
 * Starts noting in the page every text that matches `selector` while it exists, for short-lived states.
 * @param {string} selector
 */
async function watchFor(selector) {
  await page.evaluate((wanted) => {
    const watched = /** @type {Watched} */ (window);
    watched.seen = [];
    new MutationObserver(() => {
      for (const element of document.querySelectorAll(wanted)) if (!watched.seen.includes(element.textContent)) watched.seen.push(element.textContent);
    }).observe(document.body, { subtree: true, childList: true, characterData: true, attributes: true });
  }, selector);
}
const seen = () => page.evaluate(() => /** @type {Watched} */ (window).seen);

test('the dialog in both looks and languages, wide and narrow, without serious findings', async () => {
  const looks = [
    { theme: 'light', lang: 'de', size: WIDE, title: 'Anruf beauftragen', send: 'An den Bot geben', error: 'Beschreib kurz, worum es geht.' },
    { theme: 'dark', lang: 'en', size: WIDE, title: 'Assign a call', send: 'Hand to the bot', error: 'Describe briefly what it is about.' },
    { theme: 'dark', lang: 'de', size: NARROW, title: 'Anruf beauftragen', send: 'An den Bot geben', error: 'Beschreib kurz, worum es geht.' },
    { theme: 'light', lang: 'en', size: NARROW, title: 'Assign a call', send: 'Hand to the bot', error: 'Describe briefly what it is about.' },
  ];
  for (const { theme, lang, size, title, send, error } of looks) {
    await page.setViewportSize(size);
    await page.goto(`${cloudUrl}/calls?new=1&theme=${theme}&lang=${lang}`);
    const dialog = page.getByRole('dialog', { name: title });
    await dialog.waitFor();
    const look = `${theme}-${lang}-${size.width}`;
    assert.deepEqual(await axeFindings(page, SERIOUS), [], `dialog, ${look}`);
    await shot(`assign-call-${look}`);
    await dialog.getByRole('button', { name: send }).click();
    await dialog.getByText(error).waitFor();
    assert.deepEqual(await axeFindings(page, SERIOUS), [], `dialog with errors, ${look}`);
    await shot(`assign-call-errors-${look}`);
  }
  // Closing the dialog clears the query.
  await page.getByRole('button', { name: 'Cancel' }).click();
  await page.waitForURL((url) => url.pathname === '/calls' && url.search === '');
  await page.getByRole('dialog').waitFor({ state: 'detached' });
});

test('an assigned call becomes the chat message, runs live after approval, and its transcript opens from the card and the calls page', async () => {
  await page.setViewportSize(WIDE);
  await page.goto(`${cloudUrl}/calls?theme=light&lang=de`);
  await page.getByRole('button', { name: 'Anruf beauftragen' }).click();
  const dialog = page.getByRole('dialog', { name: 'Anruf beauftragen' });
  assert.equal(await dialog.getByLabel('Wer ruft an').inputValue(), kim.id);
  await dialog.getByLabel('Wen').fill('Druckerei Hahn');
  await dialog.getByLabel('Nummer').fill('030 / 1234-5678');
  await dialog.getByLabel('Was der Bot klären soll').fill('Nach einem Angebot für 5.000 Flyer fragen');
  await dialog.getByRole('button', { name: 'An den Bot geben' }).click();

  await page.waitForURL(/\/chat\//);
  await page.getByRole('heading', { level: 1, name: 'Kim' }).waitFor();
  const rows = page.locator('.message-list article.message');
  await rows.filter({ hasText: 'Bitte ruf Druckerei Hahn unter 03012345678 an. Auftrag: Nach einem Angebot für 5.000 Flyer fragen' }).waitFor();
  await watchFor('.call-card.live .call-card-line');
  await page.getByRole('button', { name: 'Anrufen', exact: true }).click();

  const card = page.locator('.call-card');
  await card.filter({ hasText: 'Mitschrift' }).waitFor();
  assert.ok(
    (await seen()).some((text) => text?.startsWith('Anruf bei Druckerei Hahn') && text.includes('läuft')),
    'the card showed the call live',
  );
  await rows.filter({ hasText: 'Ich habe mit Druckerei Hahn gesprochen.' }).waitFor();
  await card.click();
  const detail = page.getByRole('dialog', { name: 'Kim: Anruf' });
  const turns = detail.locator('.transcript li');
  await turns.nth(2).waitFor();
  assert.deepEqual(await turns.locator('.transcript-who').allTextContents(), ['Druckerei Hahn', 'Kim', 'Druckerei Hahn']);
  assert.match(
    (await turns.nth(1).textContent()) ?? '',
    /„Guten Tag, hier spricht Kim, ein KI-Assistent im Auftrag von Ada Lovelace\. Nach einem Angebot für 5\.000 Flyer fragen“/,
  );
  await detail.getByText('Nach einem Angebot für 5.000 Flyer fragen', { exact: true }).waitFor();
  await detail.getByText('Freigegeben von Ada Lovelace').waitFor();
  await shot('call-detail-from-card');
  await page.keyboard.press('Escape');
  await detail.waitFor({ state: 'detached' });

  await page.goto(`${cloudUrl}/calls`);
  await page.locator('.call-row').filter({ hasText: 'Druckerei Hahn' }).click();
  await page.getByRole('dialog', { name: 'Kim: Anruf' }).locator('.transcript li').nth(2).waitFor();
  await page.keyboard.press('Escape');
});

test("a call to Kim's number arrives live on the calls page and ends in the history as incoming", async () => {
  await page.goto(`${cloudUrl}/calls`);
  await page.getByRole('heading', { name: 'Verlauf' }).waitFor();
  await watchFor('.call-row.live');
  await callAsPage(page, cloudUrl, 'POST', '/api/test/inbound-call', { botId: kim.id, from: '+4940555123', name: 'Bea Hahn' });
  await page.getByRole('radio', { name: 'Eingehend' }).click();
  const row = page.locator('.call-row').filter({ hasText: 'Bea Hahn' });
  await row.waitFor();
  assert.ok(
    (await seen()).some((text) => text?.startsWith('Kim spricht mit Bea Hahn')),
    'the call was shown on the phone now',
  );
  await row.click();
  const detail = page.getByRole('dialog', { name: 'Kim: Anruf' });
  await detail.getByText('Kim hat abgenommen').waitFor();
  await detail.locator('.transcript li').first().getByText('„Hallo, hier ist Kim, der KI-Assistent von Ada.“').waitFor();
  await shot('call-detail-incoming');
});
