// @ts-check
// The workspace's pages in the browser version: inviting by code and joining from a second
// browser, what a member may not touch, and accessibility of every page in both looks.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { axeFindings } from '../lib/axe.mjs';
import { saveShot } from '../lib/shots.mjs';
import { openBrowser, signedInBrowserVersion, signInInPage } from './harness.mjs';

const SERIOUS = ['serious', 'critical'];
const WIDE = { width: 1280, height: 900 };
const NARROW = { width: 390, height: 844 };

/** @type {import('./harness.mjs').BrowserVersion} */
let app;
/** @type {string} */
let cloudUrl;
/** @type {import('playwright-core').Page} */
let page;
/** @type {import('./harness.mjs').Browser} */
let second;

before(async () => {
  app = await signedInBrowserVersion({ email: 'olga.owner@example.org', viewport: WIDE });
  ({ cloudUrl } = app);
  ({ page } = app.browser);
});

after(async () => {
  await second?.close();
  await app?.close();
});

const shot = (/** @type {string} */ name) => saveShot(page, name, { fullPage: true });
/** @typedef {{ x: number, y: number, width: number, height: number }} Box */
const overlaps = (/** @type {Box} */ a, /** @type {Box} */ b) => a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;

test('an invite code made by the owner lets a person join from another browser, as a member without role controls', async () => {
  await page.goto(`${cloudUrl}/team`);
  await page.getByRole('button', { name: 'Einladen' }).click();
  const sheet = page.getByRole('dialog', { name: 'Menschen einladen' });
  await sheet.getByRole('button', { name: 'Code erzeugen' }).click();
  const code = (await sheet.locator('.team-code code').textContent()) ?? '';
  assert.match(code, /^MARN-[A-Z2-9]{4}-[A-Z2-9]{4}-[A-Z2-9]{4}$/);
  await shot('invite-code');
  await sheet.getByRole('button', { name: 'Fertig' }).click();
  await page.getByText(`${code.slice(0, 9)}-····-····`).waitFor();

  second = await openBrowser();
  const other = second.page;
  await other.setViewportSize(WIDE);
  await signInInPage(other, cloudUrl, 'max.member@example.org');
  await other.goto(`${cloudUrl}/team?join=1`);
  const join = other.getByRole('dialog', { name: 'Mit Code beitreten' });
  await join.getByLabel('Einladungscode').fill(` ${code.toLowerCase()} `);
  await join.getByRole('button', { name: 'Beitreten' }).click();
  await other.getByText('Willkommen in „Olgas Marn“.').waitFor();

  await other.goto(`${cloudUrl}/team`);
  await other.getByText('Max Member (du)').waitFor();
  assert.equal(await other.getByRole('button', { name: /^Rolle von/ }).count(), 0, 'a member has no role controls');
  assert.equal(await other.getByRole('button', { name: 'Einladen' }).count(), 0);
  assert.equal(await other.getByRole('heading', { name: 'Offene Einladungen' }).count(), 0);

  // A used code is gone from the owner's list, and the owner may change the new member's role.
  await page.goto(`${cloudUrl}/team`);
  await page.getByRole('button', { name: 'Rolle von Max Member ändern: Mitglied' }).waitFor();
  assert.equal(await page.getByText(`${code.slice(0, 9)}-····-····`).count(), 0);
  await shot('team-owner');
});

test('a routine made in the editor runs at once and writes its result into its chat', async () => {
  await page.goto(`${cloudUrl}/routines?new=1`);
  const editor = page.getByRole('dialog', { name: 'Neue Routine' });
  await editor.getByLabel('Name').fill('Morgen-Briefing');
  await editor.getByLabel('Was der Bot tun soll').fill('Fass die Nachrichten zusammen.');
  await editor.getByRole('button', { name: 'Routine anlegen' }).click();
  await editor.waitFor({ state: 'detached' });
  const row = page.locator('.routine-row', { hasText: 'Morgen-Briefing' });
  await row.getByText(/Werktags um 08:00 · nächster Lauf/).waitFor();
  await shot('routines');
  await row.getByRole('button', { name: 'Jetzt ausführen' }).click();
  const running = page.getByText('„Morgen-Briefing“ läuft.');
  await running.waitFor();
  // The toast covers neither the page's title nor its header buttons.
  const [toast, title, create] = await Promise.all([
    page.locator('.toast').boundingBox(),
    page.getByRole('heading', { level: 1 }).boundingBox(),
    page.getByRole('button', { name: 'Neue Routine' }).boundingBox(),
  ]);
  assert.ok(toast && title && create, 'the toast, the title and the button are shown');
  for (const box of [title, create]) assert.ok(!overlaps(toast, box), `toast ${JSON.stringify(toast)} over ${JSON.stringify(box)}`);
  await row.getByText(/^zuletzt /).waitFor();
  await running.waitFor({ state: 'detached' });
  await row.getByRole('link', { name: 'im Chat' }).click();
  await page.getByText(/^Routine Morgen-Briefing · /).waitFor();
});

test('on a narrow window the routine editor keeps every rhythm and its time inside the sheet', async () => {
  await page.setViewportSize(NARROW);
  await page.goto(`${cloudUrl}/routines?new=1&lang=de`);
  const editor = page.getByRole('dialog', { name: 'Neue Routine' });
  const sheet = await editor.boundingBox();
  assert.ok(sheet);
  for (const rhythm of ['Stündlich', 'Täglich', 'Werktags', 'Wöchentlich']) {
    await editor.getByRole('radio', { name: rhythm }).click();
    const fieldset = editor.getByRole('group', { name: 'Wann' });
    const rights = await fieldset.locator('button, select, input').evaluateAll((controls) => controls.map((control) => control.getBoundingClientRect().right));
    assert.ok(Math.max(...rights) <= sheet.x + sheet.width, `${rhythm}: ${rights.join(', ')} within ${sheet.x + sheet.width}`);
  }
  await editor.getByRole('button', { name: 'Abbrechen' }).click();
  await page.setViewportSize(WIDE);
});

test('a monthly limit below what was spent over 80 % brings the limit banner', async () => {
  await page.goto(`${cloudUrl}/settings#ai-spend`);
  await page.getByRole('heading', { name: /^KI-Kosten im / }).waitFor();
  const spent = await page.evaluate(async () => {
    const answer = await fetch('/api/spend', { headers: { authorization: `Bearer ${localStorage.getItem('marn.session')}` } });
    return (await answer.json()).eur;
  });
  const limit = Math.max(1, Math.ceil((spent / 0.85) * 100) / 100);
  assert.ok(spent / limit >= 0.8 && spent / limit < 1, `${spent} of ${limit}`);
  await page.getByLabel('Monatslimit').fill(String(limit).replace('.', ','));
  await page.getByRole('button', { name: 'Limit speichern' }).click();
  await page.getByText(/^\d+ % des KI-Budgets sind verbraucht: /).waitFor();
  assert.equal(await page.getByRole('meter', { name: 'Verbrauch des Limits' }).getAttribute('class'), 'ai-meter warn');
  await shot('settings-spend');
});

test('a vault entry is put in and listed by name, its value never shown again', async () => {
  await page.goto(`${cloudUrl}/vault`);
  await page.getByRole('button', { name: 'Ersten Eintrag anlegen' }).click();
  const dialog = page.getByRole('dialog', { name: 'Neuer Eintrag' });
  await dialog.getByLabel('Name').fill('github token');
  assert.equal(await dialog.getByLabel('Name').inputValue(), 'GITHUB_TOKEN');
  await dialog.getByRole('textbox', { name: 'Wert' }).fill('ghp_e2eSecretValue123');
  await dialog.getByRole('switch', { name: 'Nova darf GITHUB_TOKEN nutzen' }).click();
  await dialog.getByRole('button', { name: 'In den Tresor legen' }).click();
  await page.getByText('GITHUB_TOKEN liegt im Tresor.').waitFor();
  await page.getByText(/Nova · fragt dich vor jeder Nutzung · noch nie genutzt/).waitFor();
  assert.ok(!(await page.content()).includes('ghp_e2eSecretValue123'));
  await shot('vault');
});

test('the workspace pages have no serious accessibility findings, in both looks, wide and narrow', async () => {
  /** @type {[string, Record<string, string>][]} */
  const pages = [
    ['/team', { de: 'Team', en: 'Team' }],
    ['/routines', { de: 'Routinen', en: 'Routines' }],
    ['/vault', { de: 'Tresor', en: 'Vault' }],
    ['/integrations', { de: 'Integrationen', en: 'Integrations' }],
    ['/settings', { de: 'Einstellungen', en: 'Settings' }],
    ['/more', { de: 'Mehr', en: 'More' }],
  ];
  for (const [size, viewport] of /** @type {[string, { width: number, height: number }][]} */ ([
    ['wide', WIDE],
    ['narrow', NARROW],
  ])) {
    await page.setViewportSize(viewport);
    for (const [theme, lang] of [
      ['light', 'de'],
      ['dark', 'en'],
    ]) {
      for (const [path, title] of pages) {
        await page.goto(`${cloudUrl}${path}?theme=${theme}&lang=${lang}`);
        await page.getByRole('heading', { level: 1, name: title[lang] }).waitFor();
        assert.deepEqual(await axeFindings(page, SERIOUS), [], `${path}, ${theme}, ${size}`);
        await shot(`${path.slice(1)}-${theme}-${lang}-${size}`);
      }
    }
  }
  await page.setViewportSize(WIDE);
  await page.goto(`${cloudUrl}/?lang=de&theme=light`);
});
