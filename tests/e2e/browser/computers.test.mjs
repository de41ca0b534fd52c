// @ts-check
// Computers in the browser version: connecting one by hand (Docker and Node.js commands),
// the card turning connected when a real runner dials in, steering the runner's real
// Chromium from the live view while a second person watches, and accessibility.
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { after, before, test } from 'node:test';
import { axeFindings } from '../lib/axe.mjs';
import { settled } from '../lib/settled.mjs';
import { runnerScript } from '../lib/desktop.mjs';
import { openBrowser, removeDir, runnerDataDir, signedInBrowserVersion, signInInPage } from './harness.mjs';

/** @type {import('./harness.mjs').BrowserVersion} */
let app;
/** @type {import('./harness.mjs').Browser} */
let browser;
/** @type {import('node:child_process').ChildProcess} */
let runner;
/** @type {string} */
let dataHome;

before(async () => {
  app = await signedInBrowserVersion();
  ({ browser } = app);
  dataHome = await runnerDataDir('runner');
});

after(async () => {
  runner?.kill('SIGKILL');
  await app?.close();
  await removeDir(dataHome);
});

const SERIOUS = ['serious', 'critical'];

test('the connect sheet in a browser: by hand with Docker, then with Node.js; a real runner connects the card', async () => {
  const { page } = browser;
  await browser.context.grantPermissions(['clipboard-read', 'clipboard-write'], { origin: app.cloudUrl });
  await page.goto(`${app.cloudUrl}/computers`);
  await page.getByRole('heading', { name: 'Noch kein Rechner verbunden' }).waitFor();
  await page.getByRole('button', { name: 'Rechner verbinden', exact: true }).click();
  const sheet = page.getByRole('dialog', { name: 'Rechner verbinden' });
  await sheet.getByRole('textbox', { name: 'Name für diesen Rechner' }).fill('Büro-PC');
  await sheet.getByRole('button', { name: 'Weiter' }).click();

  await sheet.getByRole('radiogroup', { name: 'Wo der Runner läuft' }).waitFor();
  assert.equal(await sheet.getByRole('radio', { name: 'Von Hand' }).getAttribute('aria-checked'), 'true');
  assert.equal(await sheet.getByRole('radio', { name: 'Dieser PC' }).count(), 0);
  const boxes = sheet.locator('.command-box pre');
  const [build, run] = await boxes.allTextContents();
  assert.equal(build, 'docker build -t ulvarion-marn-runner runner');
  assert.match(run, /^docker run -d --name marn-runner-pc_\S+ .*-e MARN_RUNNER_TOKEN=mrn_[A-Za-z0-9_-]{43} /);

  await sheet.getByRole('button', { name: 'Kopieren' }).nth(1).click();
  await sheet.getByRole('button', { name: 'Kopiert' }).waitFor();
  assert.equal(await page.evaluate(() => navigator.clipboard.readText()), run);
  await settled(page);
  assert.deepEqual(await axeFindings(page, SERIOUS), []);

  await sheet.getByRole('button', { name: 'Ohne Docker starten (Node.js)' }).click();
  const node = (await boxes.first().textContent()) ?? '';
  assert.match(node, /^MARN_URL=\S+ MARN_RUNNER_TOKEN=mrn_[A-Za-z0-9_-]{43} node runner\/runner\.mjs$/);
  assert.equal(await sheet.getByRole('radio', { name: 'Von Hand' }).getAttribute('aria-checked'), 'true');

  // The command as a person would run it in a terminal on this machine.
  const env = Object.fromEntries([...node.matchAll(/(MARN_[A-Z_]+)=(\S+)/g)].map((m) => [m[1], m[2]]));
  runner = spawn(process.execPath, [runnerScript], { env: { PATH: process.env.PATH, XDG_DATA_HOME: dataHome, ...env }, stdio: 'ignore' });
  await sheet.getByText('Verbunden', { exact: true }).waitFor();
  await sheet.getByRole('button', { name: 'Fertig' }).click();
  const card = page.locator('.computer-card', { hasText: 'Büro-PC' });
  await card.getByText('verbunden', { exact: true }).waitFor();
  assert.match((await page.locator('.computers-subtitle').textContent()) ?? '', /1 von 1 verbunden\.$/);
});

/**
 * Calls the cloud as the person signed in on `page`, in the workspace shown there.
 * @param {import('playwright-core').Page} page
 * @param {string} method
 * @param {string} pathName
 * @param {unknown} [body]
 * @returns {Promise<any>}
 */
async function callAs(page, method, pathName, body) {
  const { token, workspace } = await page.evaluate(() => ({ token: localStorage.getItem('marn.session'), workspace: localStorage.getItem('marn.workspace') }));
  const response = await fetch(app.cloudUrl + pathName, {
    method,
    headers: { authorization: `Bearer ${token}`, ...(workspace ? { 'x-marn-workspace': workspace } : {}), 'content-type': 'application/json' },
    body: JSON.stringify(body),
  });
  return response.json();
}

/**
 * Clicks the picture where the remote page has the point (x, y).
 * @param {import('playwright-core').Locator} picture
 * @param {number} x
 * @param {number} y
 */
async function clickPage(picture, x, y) {
  const box = await picture.boundingBox();
  assert.ok(box, 'the picture is shown');
  await picture.click({ position: { x: (box.width * x) / 1280, y: (box.height * y) / 800 } });
}

test('the remote browser: take control, open a page, type into its field and click its button, hand back; a second person sees who steers', async () => {
  const { page } = browser;
  // Bob joins Ada's workspace as an admin and watches the same computer.
  const { code } = await callAs(page, 'POST', '/api/invites', { role: 'admin' });
  const second = await openBrowser();
  try {
    const bob = second.page;
    await bob.setViewportSize({ width: 1280, height: 900 });
    await signInInPage(bob, app.cloudUrl, 'bob@example.org');
    const { workspace } = await callAs(bob, 'POST', '/api/invites/join', { code });
    await bob.evaluate((id) => localStorage.setItem('marn.workspace', id), workspace.id);
    await bob.goto(`${app.cloudUrl}/computers`);
    await bob.getByRole('button', { name: 'Live ansehen' }).click();
    await bob.getByRole('radio', { name: 'Browser' }).click();
    await bob.getByRole('button', { name: 'Steuerung übernehmen' }).waitFor();

    await page.getByRole('button', { name: 'Live ansehen' }).click();
    const sheet = page.getByRole('dialog', { name: 'Live: Büro-PC' });
    await sheet.getByRole('radio', { name: 'Browser' }).click();
    await sheet.getByRole('button', { name: 'Steuerung übernehmen' }).click();
    await bob.getByText('Ada steuert den Browser gerade. Die Bots warten so lange.').waitFor();

    const address = sheet.getByRole('textbox', { name: 'Adresse' });
    await address.fill(`${app.cloudUrl}/demo/browser-test`);
    await address.press('Enter');
    const picture = sheet.locator('.browser-picture');
    await sheet.getByRole('img', { name: 'Test page' }).waitFor();
    const idle = () => sheet.getByText('Lädt').waitFor({ state: 'detached' });
    await idle();
    await clickPage(picture, 300, 80);
    await idle();
    await sheet.getByPlaceholder('Text für die Seite').fill('hallo welt');
    await sheet.getByRole('button', { name: 'Tippen' }).click();
    await idle();
    assert.equal(await sheet.getByPlaceholder('Text für die Seite').inputValue(), '');
    await clickPage(picture, 250, 250);
    await sheet.getByRole('img', { name: 'Sent: hallo welt' }).waitFor();
    // Bob's picture follows.
    await bob.getByRole('radio', { name: 'Browser' }).click();
    await bob
      .getByText('Du · Sent: hallo welt')
      .or(bob.getByText('Ada · Sent: hallo welt'))
      .or(bob.getByRole('img', { name: 'Sent: hallo welt' }))
      .first()
      .waitFor();
    await settled(page);
    assert.deepEqual(await axeFindings(page, SERIOUS), []);

    await sheet.getByRole('button', { name: 'An die Bots zurückgeben' }).click();
    await sheet.getByRole('button', { name: 'Steuerung übernehmen' }).waitFor();
    await bob.getByRole('button', { name: 'Steuerung übernehmen' }).waitFor();
  } finally {
    await second.close();
  }
});

test('the live terminal keeps showing the newest lines, wrapped ones too, until the person scrolls away from them', async () => {
  const { page } = browser;
  const { bots, chats, computers } = await callAs(page, 'GET', '/api/bootstrap');
  const bot = bots[0];
  await callAs(page, 'PATCH', `/api/bots/${bot.id}`, { computerId: computers[0].id, askCommands: false });
  const chat = chats.find((/** @type {{ kind: string, members: string[] }} */ c) => c.kind === 'bot' && c.members.includes(bot.id));
  /**
   * Has the bot print `lines` lines, every seventh one wider than the terminal, then `tag`; waits until the terminal shows it.
   * @param {number} lines
   * @param {string} tag
   */
  const print = async (lines, tag) => {
    const wide = ' and a long tail that wraps over the width of the terminal, as a compiler prints a warning with its whole path';
    await callAs(page, 'POST', `/api/chats/${chat.id}/messages`, {
      text: `$ awk 'BEGIN { for (i = 1; i <= ${lines}; i++) printf "line %d%s\\n", i, (i % 7 == 0 ? "${wide}" : "") }'; echo ${tag}`,
    });
    await page.waitForFunction((text) => document.querySelector('.terminal-box')?.textContent?.endsWith(`\n${text}\n`), tag);
    await settled(page);
  };
  // Where the terminal is scrolled to, once a wheel's smooth scroll came to rest.
  const position = () =>
    page.locator('.terminal-box').evaluate(
      (box) =>
        new Promise((resolve) => {
          let last = -1;
          let same = 0;
          const look = () => {
            same = box.scrollTop === last ? same + 1 : 0;
            last = box.scrollTop;
            if (same < 5) return requestAnimationFrame(look);
            resolve({ top: box.scrollTop, atEnd: box.scrollTop + box.clientHeight >= box.scrollHeight - 2 });
          };
          look();
        }),
    );

  await page.goto(`${app.cloudUrl}/computers`);
  await page.getByRole('button', { name: 'Live ansehen' }).click();
  const sheet = page.getByRole('dialog', { name: 'Live: Büro-PC' });
  await sheet.getByRole('radio', { name: 'Terminal' }).click();
  await print(300, 'first-done');
  assert.equal((await position()).atEnd, true, 'the terminal shows its last line');
  // A narrower window wraps more lines; the terminal still shows the end, and follows it.
  const wide = page.viewportSize();
  assert.ok(wide);
  await page.setViewportSize({ width: 390, height: wide.height });
  assert.equal((await position()).atEnd, true, 'narrower, the terminal still shows its last line');
  await page.setViewportSize(wide);
  assert.equal((await position()).atEnd, true, 'wide again, the terminal still shows its last line');

  const box = await sheet.getByRole('log').boundingBox();
  assert.ok(box, 'the terminal is shown');
  await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
  await page.mouse.wheel(0, -400);
  const away = await position();
  assert.equal(away.atEnd, false, 'the wheel scrolled up');
  await print(20, 'second-done');
  assert.deepEqual(await position(), away, 'new lines leave the person where they scrolled to');

  await page.mouse.wheel(0, 100_000);
  assert.equal((await position()).atEnd, true);
  await print(20, 'third-done');
  assert.equal((await position()).atEnd, true, 'back at the end, the terminal follows again');
});
