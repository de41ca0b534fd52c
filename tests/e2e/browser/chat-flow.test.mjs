// @ts-check
// Working with bots in the browser version: a direct chat with a reply that grows, an
// approval, a group with a mention, a reload on a chat address, reduced motion and accessibility.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { axeFindings } from '../lib/axe.mjs';
import { moving } from '../lib/settled.mjs';
import { signedInBrowserVersion } from './harness.mjs';

/** @type {import('./harness.mjs').BrowserVersion} */
let app;
/** @type {string} */
let cloudUrl;
/** @type {import('./harness.mjs').Browser} */
let browser;

before(async () => {
  app = await signedInBrowserVersion();
  ({ cloudUrl, browser } = app);
});

after(() => app?.close());

const sidebar = () => browser.page.getByRole('complementary');
const composer = () => browser.page.getByRole('textbox', { name: /^Nachricht an/ });
const rows = () => browser.page.locator('.message-list article.message');

/**
 * Sends a text through the composer with Enter.
 * @param {string} text
 */
async function send(text) {
  await composer().fill(text);
  await composer().press('Enter');
}

const SERIOUS = ['serious', 'critical'];

/** @typedef {Window & typeof globalThis & { lengths: number[] }} Grown */

test('a direct chat: the sent message, then the reply growing piece by piece and finishing', async () => {
  const { page } = browser;
  await sidebar().getByRole('link', { name: /Nova/ }).click();
  await page.waitForURL(/\/chat\//);
  await page.getByRole('heading', { level: 1, name: 'Nova' }).waitFor();

  // Record every length the newest bot text goes through while it is written.
  await page.evaluate(() => {
    const watched = /** @type {Grown} */ (window);
    watched.lengths = [];
    new MutationObserver(() => {
      const texts = [...document.querySelectorAll('.message-list .message-text')];
      const last = texts.at(-1)?.textContent ?? '';
      if (last.startsWith('Verstanden') && watched.lengths.at(-1) !== last.length) watched.lengths.push(last.length);
    }).observe(document.body, { subtree: true, childList: true, characterData: true });
  });
  await send('Bitte schau dir die Tests an');
  await rows().filter({ hasText: 'Bitte schau dir die Tests an' }).waitFor();
  const final = rows().filter({ hasText: 'Ich habe es mir angesehen und melde mich, sobald es Neues gibt.' });
  await final.waitFor();
  await page.locator('.working-line .working-bot').waitFor({ state: 'detached' });
  const lengths = await page.evaluate(() => /** @type {Grown} */ (window).lengths);
  assert.ok(lengths.length >= 3, `the reply grew in ${lengths.length} steps`);
  assert.deepEqual(
    [...lengths].sort((a, b) => a - b),
    lengths,
  );
  // The sent message is the cloud's copy now, drawn at full strength.
  assert.equal(await page.locator('.message.temporary').count(), 0);
});

test('an approval: approving shows who approved, and the bot carries on', async () => {
  const { page } = browser;
  await send('Bitte lösch den alten Branch');
  const approve = page.getByRole('button', { name: 'Freigeben' });
  await approve.waitFor();
  assert.equal(
    await sidebar()
      .getByRole('link', { name: /Braucht dich/ })
      .textContent(),
    'Braucht dich1',
  );
  await approve.click();
  await page.getByText('Freigegeben von Ada: Änderung freigeben').waitFor();
  await rows().filter({ hasText: 'Erledigt: Bitte lösch den alten Branch' }).waitFor();
  assert.equal(
    await sidebar()
      .getByRole('link', { name: /Braucht dich/ })
      .textContent(),
    'Braucht dich',
  );
});

test('a new group: mention a bot through the suggestions and get its answer; a reload stays in the chat', async () => {
  const { page } = browser;
  await sidebar().getByRole('button', { name: 'Neue Gruppe' }).click();
  const dialog = page.getByRole('dialog', { name: 'Neue Gruppe' });
  await dialog.getByLabel('Name').fill('  Release  ');
  for (const name of ['Nova', 'Ada', 'Kim']) await dialog.getByRole('checkbox', { name: new RegExp(name) }).check();
  await dialog.getByRole('button', { name: 'Gruppe anlegen' }).click();
  await page.waitForURL(/\/chat\//);
  await page.getByRole('heading', { level: 1, name: 'Release' }).waitFor();
  await page.getByText('Sprich einen Bot mit @ an, zum Beispiel @Nova.', { exact: false }).waitFor();

  await composer().pressSequentially('Was meinst du, @ad');
  const suggestions = page.getByRole('listbox', { name: 'Bots in diesem Chat' });
  assert.deepEqual(
    await suggestions
      .getByRole('option')
      .allInnerTexts()
      .then((t) => t.map((s) => s.split('\n')[0])),
    ['Ada'],
  );
  await composer().press('Enter');
  assert.equal(await composer().inputValue(), 'Was meinst du, @Ada ');
  await composer().pressSequentially('zum Plan?');
  await composer().press('Enter');
  await rows().filter({ hasText: 'Was meinst du, Ada zum Plan?' }).locator('.mention').waitFor();
  await rows().filter({ hasText: 'Mein Plan' }).waitFor();
  await page.getByRole('list', { name: '4 von 4 Schritten erledigt' }).waitFor({ timeout: 15_000 });

  const address = page.url();
  await page.reload();
  await page.getByRole('heading', { level: 1, name: 'Release' }).waitFor();
  assert.equal(page.url(), address);
  await rows().filter({ hasText: 'Mein Plan' }).waitFor();
});

test('with reduced motion nothing moves, even with the animation clock stopped: home, palette, menu, sheet', async () => {
  const { page } = browser;
  const cdp = await page.context().newCDPSession(page);
  await cdp.send('Animation.enable');
  // A stopped clock holds anything that takes time at its first frame, however fast the machine.
  await cdp.send('Animation.setPlaybackRate', { playbackRate: 0 });
  const surfaces = [
    {
      name: 'the home page',
      open: () => page.goto(`${cloudUrl}/`).then(() => page.getByRole('heading', { level: 1, name: 'Hallo Ada' }).waitFor()),
      close: async () => {},
    },
    {
      name: 'the palette',
      open: () => page.keyboard.press('Control+K').then(() => page.getByRole('combobox').waitFor()),
      close: () => page.keyboard.press('Escape'),
    },
    {
      name: 'the account menu',
      open: () =>
        sidebar()
          .locator('.account-button')
          .click()
          .then(() => page.getByRole('menu').waitFor()),
      close: () => page.keyboard.press('Escape'),
    },
    {
      name: 'the new group sheet',
      open: () =>
        sidebar()
          .getByRole('button', { name: 'Neue Gruppe' })
          .click()
          .then(() => page.getByRole('dialog', { name: 'Neue Gruppe' }).waitFor()),
      close: () => page.keyboard.press('Escape'),
    },
  ];
  try {
    for (const { name, open, close } of surfaces) {
      await open();
      assert.deepEqual(await moving(page), [], name);
      await close();
    }
  } finally {
    await cdp.send('Animation.setPlaybackRate', { playbackRate: 1 });
    await cdp.detach();
  }
});

test('the home page, a chat and the palette have no serious accessibility findings, in both looks and languages', async () => {
  const { page } = browser;
  const looks = [
    { theme: 'light', lang: 'de', hello: 'Hallo Ada', group: 'Launch Frühjahr' },
    { theme: 'dark', lang: 'en', hello: 'Hello Ada', group: 'Spring launch' },
  ];
  for (const { theme, lang, hello, group } of looks) {
    await page.goto(`${cloudUrl}/?theme=${theme}&lang=${lang}`);
    await page.getByRole('heading', { level: 1, name: hello }).waitFor();
    assert.deepEqual(await axeFindings(page, SERIOUS), [], `home, ${theme}`);
    await sidebar()
      .getByRole('link', { name: new RegExp(group) })
      .click();
    await rows().first().waitFor();
    assert.deepEqual(await axeFindings(page, SERIOUS), [], `chat, ${theme}`);
    await page.keyboard.press('Control+K');
    await page.getByRole('combobox').waitFor();
    assert.deepEqual(await axeFindings(page, SERIOUS), [], `palette, ${theme}`);
    await page.keyboard.press('Escape');
  }
  await page.goto(`${cloudUrl}/?lang=de`);
});

test('narrow, 390 by 844: the tab bar leads to the chats, and the search button leaves chat pages', async () => {
  const { page } = browser;
  await page.setViewportSize({ width: 390, height: 844 });
  await page.goto(`${cloudUrl}/`);
  const tabs = page.getByRole('navigation', { name: 'Bereiche' });
  await tabs.waitFor();
  assert.equal(await page.getByRole('complementary').count(), 0);
  const search = page.getByRole('button', { name: 'Suchen oder Befehl' });
  await search.waitFor();
  await tabs.getByRole('link', { name: /Chats/ }).click();
  await page.getByRole('heading', { level: 1, name: 'Chats' }).waitFor();
  await page.getByRole('link', { name: /^Release/ }).click();
  await page.getByRole('link', { name: 'Zurück zu den Chats' }).waitFor();
  assert.equal(await search.count(), 0);
  assert.equal(await tabs.getByRole('link', { name: /Chats/ }).getAttribute('aria-current'), 'page');
  await page.goBack();
  await page.getByRole('heading', { level: 1, name: 'Chats' }).waitFor();
});
