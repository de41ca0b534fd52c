// @ts-check
// Bots in the browser version: the bots page, creating a bot from a preset, its settings
// surviving a reload, memories, a number, and deleting it; accessibility in both looks.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { axeFindings } from '../lib/axe.mjs';
import { callAsPage, otherClient, signedInBrowserVersion } from './harness.mjs';

/** @type {import('./harness.mjs').BrowserVersion} */
let app;
/** @type {string} */
let cloudUrl;
/** @type {import('playwright-core').Page} */
let page;

before(async () => {
  app = await signedInBrowserVersion();
  ({ cloudUrl } = app);
  ({ page } = app.browser);
});

after(() => app?.close());

const SERIOUS = ['serious', 'critical'];

/**
 * Opens an address of the app in the given look and waits for its first heading.
 * @param {string} address
 */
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

/**
 * The address of the bot named so, from the link on the bots page's card.
 * @param {string} name
 */
async function botAddress(name) {
  await open('/bots');
  const card = page.getByRole('region', { name: 'Alle Bots' }).getByRole('link', { name: new RegExp(`^${name}`) });
  const address = await card.getAttribute('href');
  assert.ok(address, `the card of ${name} links to the bot`);
  return address;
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

test('a private memory stays with its person; forgetting can be undone', async () => {
  const address = await botAddress('Quill2');
  // Bob joins Ada's workspace with an invite code, as a member.
  const { code } = await callAsPage(page, cloudUrl, 'POST', '/api/invites', { role: 'member' });
  const bob = await otherClient(cloudUrl, 'bob@example.org');
  const ws = (await bob.request('POST', '/api/invites/join', undefined, { code })).workspace.id;

  await open(`${address}#memory`);
  await page.getByRole('heading', { name: 'Quill2 hat sich noch nichts gemerkt' }).waitFor();
  await page.getByLabel('Quill2 etwas merken lassen').fill('Mein Geheimnis');
  await page.getByRole('radio', { name: 'Nur für mich' }).click();
  await page.getByRole('button', { name: 'Merken' }).click();
  await page.getByRole('heading', { name: /Nur für dich/ }).waitFor();
  await page.getByText('Mein Geheimnis', { exact: true }).waitFor();
  const botId = address.split('/').pop();
  assert.deepEqual((await bob.request('GET', `/api/bots/${botId}/memories`, ws)).memories, []);

  await page.getByLabel('Quill2 etwas merken lassen').fill('Fürs ganze Team');
  await page.getByRole('radio', { name: 'Fürs Team' }).click();
  await page.getByRole('button', { name: 'Merken' }).click();
  await page.getByText('Fürs ganze Team', { exact: true }).waitFor();
  assert.deepEqual(
    (await bob.request('GET', `/api/bots/${botId}/memories`, ws)).memories.map((/** @type {{ text: string }} */ m) => m.text),
    ['Fürs ganze Team'],
  );

  await page.getByRole('button', { name: 'Quill2 vergisst das' }).first().click();
  await page.getByText('Fürs ganze Team', { exact: true }).waitFor({ state: 'detached' });
  await page.getByText('Vergessen.').waitFor();
  await page.getByRole('button', { name: /Rückgängig/ }).click();
  await page.getByText('Fürs ganze Team', { exact: true }).waitFor();
});

test('a bot gets a number, and a deleted bot leaves the sidebar and its groups', async () => {
  const address = await botAddress('Quill2');
  await open(`${address}#phone`);
  await page.getByRole('button', { name: 'Nummer geben' }).click();
  await page.getByText('deine Nummer', { exact: false }).waitFor();
  await page.getByRole('switch', { name: 'Anrufe annehmen' }).click();
  await page.getByText('ruft an und nimmt Anrufe an', { exact: false }).waitFor();

  // A group with the bot, made from the chats page's cloud call the group dialog uses.
  const botId = address.split('/').pop();
  const group = await page.evaluate(
    async ([url, id]) => {
      /** @type {Record<string, string>} */
      const headers = { authorization: `Bearer ${localStorage.getItem('marn.session')}`, 'content-type': 'application/json' };
      const workspace = localStorage.getItem('marn.workspace');
      if (workspace) headers['x-marn-workspace'] = workspace;
      const response = await fetch(`${url}/api/chats`, { method: 'POST', headers, body: JSON.stringify({ title: 'Mit Quill', bots: [id] }) });
      return (await response.json()).chat.id;
    },
    [cloudUrl, botId],
  );
  const sidebar = page.getByRole('complementary');
  await sidebar.getByRole('link', { name: 'Quill2' }).waitFor();

  await page.getByRole('button', { name: 'Mehr' }).click();
  await page.getByRole('menuitem', { name: 'Quill2 löschen' }).click();
  const dialog = page.getByRole('alertdialog', { name: 'Quill2 löschen?' });
  assert.match((await dialog.textContent()) ?? '', /die Nummer bekommt ihren vorigen Sprachagenten zurück/);
  await dialog.getByRole('button', { name: 'Löschen' }).click();
  await page.waitForURL(/\/bots$/);
  await page.getByText('Bot gelöscht.').waitFor();
  await sidebar.getByRole('link', { name: 'Quill2' }).waitFor({ state: 'detached' });
  assert.equal(
    await page
      .getByRole('region', { name: 'Alle Bots' })
      .getByRole('link', { name: /Quill2/ })
      .count(),
    0,
  );
  await page.goto(`${cloudUrl}/chat/${group}`);
  await page.getByRole('heading', { level: 1, name: 'Mit Quill' }).waitFor();
  await page.getByText('Noch kein Bot in dieser Gruppe. Hol einen über die Mitglieder rechts dazu.').waitFor();
});
