// Bots in the browser version: the bots page, creating a bot from a preset, its settings
// surviving a reload, memories, a number, and deleting it; accessibility in both looks.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { axeFindings } from '../lib/axe.mjs';
import { signInInPage, startBrowserVersion } from './harness.mjs';

let app;
let cloudUrl;
let page;

before(async () => {
  app = await startBrowserVersion();
  ({ cloudUrl } = app);
  page = app.browser.page;
  await page.setViewportSize({ width: 1280, height: 900 });
  await signInInPage(page, cloudUrl, 'ada.lovelace@example.org');
});

after(() => app?.close());

const SERIOUS = ['serious', 'critical'];

/** Opens an address of the app in the given look and waits for its first heading. */
async function open(address, theme = 'light') {
  const [path, hash = ''] = address.split('#');
  const join = path.includes('?') ? '&' : '?';
  await page.goto(`${cloudUrl}${path}${join}theme=${theme}${hash && `#${hash}`}`);
  await page.getByRole('heading', { level: 1 }).first().waitFor();
}

test('the bots page and the new-bot page have no serious accessibility findings in either look', async () => {
  for (const theme of ['light', 'dark']) {
    await open('/bots', theme);
    await page.getByRole('region', { name: 'Alle Bots' }).getByRole('link', { name: /Nova/ }).waitFor();
    assert.deepEqual(await axeFindings(page, SERIOUS), [], `bots page, ${theme}`);
    await open('/bots/new', theme);
    assert.deepEqual(await axeFindings(page, SERIOUS), [], `new-bot page, ${theme}`);
  }
});

test('a bot made from a preset lands in its new direct chat', async () => {
  await open('/bots');
  await page.getByRole('main').getByRole('link', { name: 'Neuer Bot' }).click();
  await page.waitForURL(/\/bots\/new$/);
  await page.getByRole('radio', { name: 'Recherche', exact: true }).click();
  assert.equal(await page.getByLabel('Anweisungen').inputValue(), 'Recherchiere gründlich und nenne immer die Quelle mit Link und Datum.');
  await page.getByLabel('Name').pressSequentially('Quill 2!');
  assert.equal(await page.getByLabel('Name').inputValue(), 'Quill2');
  await page.getByRole('button', { name: 'Quill2 erstellen' }).click();
  await page.waitForURL(/\/chat\//);
  await page.getByRole('heading', { level: 1, name: 'Quill2' }).waitFor();
  await open('/bots');
  await page.getByText('4 Bots in Adas Marn. Keiner wartet auf dich.').waitFor();
  const card = page.getByRole('region', { name: 'Alle Bots' }).getByRole('link', { name: /Quill2/ });
  assert.equal(await card.textContent(), 'Quill2Recherchebereit');
});

/** The id of the bot named so, from the bots page's card. */
async function botAddress(name) {
  await open('/bots');
  const card = page.getByRole('region', { name: 'Alle Bots' }).getByRole('link', { name: new RegExp(`^${name}`) });
  return card.getAttribute('href');
}

test("a bot's model, instructions and ask rule are still there after a reload", async () => {
  const address = await botAddress('Quill2');
  await open(`${address}#profile`);
  await page.getByLabel('Anweisungen').fill('Antworte immer mit Quellen.');
  await page.getByRole('radio', { name: /^Haiku 5.5/ }).check();
  await page.getByRole('button', { name: 'Speichern' }).click();
  await page.getByText('Gespeichert.').waitFor();
  await page.getByRole('radio', { name: 'Freigaben' }).click();
  assert.equal(new URL(page.url()).hash, '#asks');
  await page.getByLabel('Neue Regel').fill('Geld  überweist!!');
  await page.getByRole('button', { name: 'Regel hinzufügen' }).click();
  await page.getByText('Fragt, bevor er Geld überweist').waitFor();

  await page.reload();
  await page.getByText('Fragt, bevor er Geld überweist').waitFor();
  await page.getByRole('radio', { name: 'Überblick' }).click();
  await page.getByText('Mit Claude Haiku 5.5, über den Schlüssel des Workspaces.').waitFor();
  await page.getByRole('radio', { name: 'Steckbrief' }).click();
  assert.equal(await page.getByLabel('Anweisungen').inputValue(), 'Antworte immer mit Quellen.');
});

test('every tab of the bot page has no serious accessibility findings in either look', async () => {
  const address = await botAddress('Quill2');
  for (const theme of ['light', 'dark']) {
    for (const tab of ['', '#profile', '#memory', '#asks', '#computer', '#phone']) {
      await page.goto(`${cloudUrl}${address}?theme=${theme}${tab}`);
      await page.getByRole('heading', { level: 1, name: 'Quill2' }).waitFor();
      assert.deepEqual(await axeFindings(page, SERIOUS), [], `${tab || 'overview'}, ${theme}`);
    }
  }
});
