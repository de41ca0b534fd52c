// @ts-check
// The chat details in the browser version: beside the chat on a wide screen, in a side sheet on
// a narrower one; a group edited and deleted from it; accessibility in both looks.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { axeFindings } from '../lib/axe.mjs';
import { waitFor } from '../lib/net.mjs';
import { saveShot } from '../lib/shots.mjs';
import { otherClient, signedInBrowserVersion } from './harness.mjs';

const SERIOUS = ['serious', 'critical'];
const WIDE = { width: 1400, height: 900 };
const MEDIUM = { width: 1000, height: 800 };
const NARROW = { width: 390, height: 844 };
const EMAIL = 'ada.lovelace@example.org';

/** @type {import('./harness.mjs').BrowserVersion} */
let app;
/** @type {string} */
let cloudUrl;
/** @type {import('playwright-core').Page} */
let page;
/** @type {import('./harness.mjs').OtherClient} */
let other;
/** @type {string} */
let ws;
/** @type {{ id: string }} */
let nova;

before(async () => {
  // Nova gets a number and a routine before the page loads, so its pane has something to show.
  app = await signedInBrowserVersion({
    email: EMAIL,
    viewport: WIDE,
    prepare: async ({ cloudUrl }) => {
      other = await otherClient(cloudUrl, EMAIL);
      const boot = await other.bootstrap();
      ws = boot.workspace.id;
      nova = boot.bots.find((b) => b.name === 'Nova');
      const [number] = (await other.request('GET', '/api/phone/numbers', ws)).numbers;
      await other.request('POST', `/api/bots/${nova.id}/phone`, ws, { numberId: number.id });
      await other.request('POST', '/api/routines', ws, {
        botId: nova.id,
        title: 'Morgenbericht',
        prompt: 'Fass den Tag zusammen',
        kind: 'daily',
        time: '08:00',
        day: 1,
      });
    },
  });
  ({ cloudUrl } = app);
  ({ page } = app.browser);
});

after(() => app?.close());

const shot = (/** @type {string} */ name) => saveShot(page, name);

const sidebar = () => page.locator('aside.sidebar');
const column = () => page.getByRole('complementary', { name: 'Details' });
// The details load on first use: wait for the choice before reading it.
/** @param {import('playwright-core').Locator} within */
async function panes(within) {
  const choice = within.getByRole('radiogroup', { name: 'Details' });
  await choice.waitFor();
  return choice.getByRole('radio').allTextContents();
}

/** @param {string} name */
async function openChat(name, lang = 'de', theme = 'light') {
  await page.goto(`${cloudUrl}/?theme=${theme}&lang=${lang}`);
  await sidebar()
    .getByRole('link', { name: new RegExp(name) })
    .first()
    .click();
  await page.getByRole('heading', { level: 1, name }).waitFor();
}

test('wide: the column beside a bot chat and a group, in both looks and languages, without serious findings', async () => {
  const looks = [
    { theme: 'light', lang: 'de', group: 'Launch Frühjahr', bot: ['Bot', 'Rechner', 'Anrufe'], members: 'Mitglieder', edit: 'Gruppe bearbeiten' },
    { theme: 'dark', lang: 'en', group: 'Spring launch', bot: ['Bot', 'Computer', 'Calls'], members: 'Members', edit: 'Edit group' },
  ];
  for (const { theme, lang, group, bot, members, edit } of looks) {
    await page.setViewportSize(WIDE);
    await openChat('Nova', lang, theme);
    assert.deepEqual(await panes(column()), bot);
    await column().getByText('Morgenbericht').waitFor();
    assert.equal(await page.getByRole('button', { name: /Details anzeigen|Show details/ }).count(), 0);
    const width = await column().evaluate((e) => e.getBoundingClientRect().width);
    assert.equal(width, 360);
    assert.deepEqual(await axeFindings(page, SERIOUS), [], `bot pane, ${theme}`);
    await shot(`details-bot-${theme}-${lang}`);

    await openChat(group, lang, theme);
    assert.deepEqual(await panes(column()), [members]);
    await column().getByRole('button', { name: edit }).waitFor();
    assert.deepEqual(await axeFindings(page, SERIOUS), [], `members pane, ${theme}`);
    await shot(`details-group-${theme}-${lang}`);
  }
});

test('narrower: the header opens the same pane in a side sheet, which closes on Escape', async () => {
  for (const [size, name] of /** @type {[{ width: number, height: number }, string][]} */ ([
    [MEDIUM, 'medium'],
    [NARROW, 'narrow'],
  ])) {
    await page.setViewportSize(size);
    for (const [theme, lang, open, title, edit] of [
      ['light', 'de', 'Details anzeigen', 'Launch Frühjahr', 'Gruppe bearbeiten'],
      ['dark', 'en', 'Show details', 'Spring launch', 'Edit group'],
    ]) {
      await page.goto(`${cloudUrl}/chats?theme=${theme}&lang=${lang}`);
      await page
        .getByRole('main')
        .getByRole('link', { name: new RegExp(`^${title}`) })
        .click();
      assert.equal(await column().count(), 0);
      await page.getByRole('button', { name: open }).click();
      const sheet = page.getByRole('dialog', { name: title });
      await sheet.waitFor();
      // Strict: waiting fails if the sheet held more than one choice.
      await sheet.getByRole('radiogroup', { name: 'Details' }).waitFor();
      assert.deepEqual(await axeFindings(page, SERIOUS), [], `sheet, ${name}, ${theme}`);
      await shot(`details-sheet-${name}-${theme}-${lang}`);
      // The group dialog opens over the sheet; Escape closes only the one on top.
      await sheet.getByRole('button', { name: edit }).click();
      const dialog = page.getByRole('dialog', { name: edit });
      await dialog.waitFor();
      await page.keyboard.press('Escape');
      await dialog.waitFor({ state: 'detached' });
      assert.equal(await sheet.isVisible(), true);
      await page.keyboard.press('Escape');
      await sheet.waitFor({ state: 'detached' });
      assert.equal(await page.evaluate(() => document.activeElement?.getAttribute('aria-label')), open);
    }
  }
});

test('a group edited from the pane shows its new name and bots, and deleting it leads home', async () => {
  await page.setViewportSize(WIDE);
  await page.goto(`${cloudUrl}/?lang=de`);
  await sidebar().getByRole('button', { name: 'Neue Gruppe' }).click();
  const create = page.getByRole('dialog', { name: 'Neue Gruppe' });
  await create.getByLabel('Name').fill('Umzug');
  await create.getByRole('checkbox', { name: /Nova/ }).check();
  await create.getByRole('checkbox', { name: /Kim/ }).check();
  await create.getByRole('button', { name: 'Gruppe anlegen' }).click();
  await page.getByRole('heading', { level: 1, name: 'Umzug' }).waitFor();
  const bots = () => column().locator('.details-section').first().getByRole('link');
  // The pane's code loads on first use, so its sections may come after the heading.
  const botsShown = (/** @type {number} */ count) => waitFor(async () => (await bots().count()) === count, `${count} bots in the pane`);
  await botsShown(2);

  await column().getByRole('button', { name: 'Gruppe bearbeiten' }).click();
  const edit = page.getByRole('dialog', { name: 'Gruppe bearbeiten' });
  await edit.getByLabel('Name').fill('Umzug Büro');
  await edit.getByRole('checkbox', { name: /Kim/ }).uncheck();
  await edit.getByRole('button', { name: 'Speichern' }).click();
  await edit.waitFor({ state: 'detached' });
  await page.getByRole('heading', { level: 1, name: 'Umzug Büro' }).waitFor();
  await botsShown(1);
  assert.match((await bots().first().textContent()) ?? '', /Nova/);
  // After a reload the cloud's copy says the same.
  await page.reload();
  await page.getByRole('heading', { level: 1, name: 'Umzug Büro' }).waitFor();
  await botsShown(1);

  await column().getByRole('button', { name: 'Löschen' }).click();
  const confirm = page.getByRole('alertdialog', { name: '„Umzug Büro“ löschen?' });
  await confirm.getByRole('button', { name: 'Gruppe löschen' }).click();
  await page.waitForURL((url) => url.pathname === '/');
  await page.getByText('Gruppe gelöscht.').waitFor();
  assert.equal(await sidebar().getByRole('link', { name: /Umzug/ }).count(), 0);
});

test("a bot's computer and calls: the live view of its computer, and a call that opens its details", async () => {
  const chatId = other.chats.find((c) => c.kind === 'bot' && c.members.includes(nova.id)).id;
  const { computer } = await other.request('POST', '/api/computers', ws, { name: 'Werkbank' });
  await other.request('PATCH', `/api/bots/${nova.id}`, ws, { computerId: computer.id, alwaysOn: true });
  await other.send(chatId, 'Melde dich morgen dazu');
  await other.send(chatId, 'Bitte ruf Praxis Weber unter +4930123456 an. Auftrag: Einen Termin ausmachen');

  await page.setViewportSize(WIDE);
  await openChat('Nova');
  const approve = page.getByRole('button', { name: 'Anrufen', exact: true });
  await approve.waitFor();
  await approve.click();
  await column().getByText('Dauerbetrieb').waitFor();
  await column().getByText('Werkbank').waitFor();
  await column().getByRole('heading', { name: 'Wiedervorlagen' }).waitFor();
  await shot('details-bot-abilities-light-de');

  await column().getByRole('radio', { name: 'Rechner' }).click();
  await column().getByRole('radiogroup', { name: 'Ansicht des Rechners' }).waitFor();
  await shot('details-computer-light-de');

  await column().getByRole('radio', { name: 'Anrufe' }).click();
  const call = column().getByRole('button', { name: /Praxis Weber/ });
  await call.waitFor();
  assert.deepEqual(await axeFindings(page, SERIOUS), [], 'calls pane');
  await shot('details-calls-light-de');
  await call.click();
  const dialog = page.getByRole('dialog', { name: 'Nova: Anruf' });
  await dialog.getByText('Einen Termin ausmachen', { exact: true }).waitFor();
  await page.keyboard.press('Escape');
  await dialog.waitFor({ state: 'detached' });
});
