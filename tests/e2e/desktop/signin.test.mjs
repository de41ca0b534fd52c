// @ts-check
// Desktop sign-in end to end: the program opens the system browser (a stand-in that acts like a
// person), the dev cloud redirects to the loopback listener, and the window ends signed in.
// Then the signed-in window works with a bot over the real cloud and its event stream.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { fileURLToPath } from 'node:url';
import { startCloud } from '../browser/harness.mjs';
import { startDesktop } from '../lib/desktop.mjs';
import { waitFor } from '../lib/net.mjs';
import { standInBrowser } from '../lib/system-browser.mjs';

const follow = fileURLToPath(new URL('./follow-signin.mjs', import.meta.url));
/** @type {() => Promise<void>} */
let stopCloud;
/** @type {import('../lib/desktop.mjs').Desktop} */
let desktop;
/** @type {ReturnType<typeof import('../lib/system-browser.mjs').standInBrowser>} */
let browser;

before(async () => {
  // The desktop build talks to the dev cloud's fixed address.
  stopCloud = await startCloud({ port: 8787, webRoot: fileURLToPath(new URL('../../../web/dist', import.meta.url)) });
});
after(async () => {
  await desktop?.close();
  await stopCloud?.();
});

for (const [decision, outcome] of [
  ['deny', 'denied'],
  ['allow', 'signed in'],
]) {
  test(`a person who chooses ${decision} in the browser ends ${outcome}`, async () => {
    await desktop?.close();
    browser = standInBrowser({ follow });
    desktop = await startDesktop({ env: { ...browser.env, MARN_TEST_DECISION: decision } });
    await desktop.run('localStorage.clear(); location.reload()');
    await waitFor(
      () => desktop.run('return [...document.querySelectorAll("button")].some((b) => b.textContent.includes("Mit Ulvarion anmelden"))'),
      'the sign-in screen',
    );
    await desktop.run('[...document.querySelectorAll("button")].find((b) => b.textContent.includes("Mit Ulvarion anmelden")).click()');

    if (decision === 'deny') {
      await waitFor(() => desktop.run('return document.body.textContent.includes("Du hast den Zugriff im Browser abgelehnt.")'), 'the denied text', 20_000);
      assert.equal(await desktop.run('return localStorage.getItem("marn.session")'), null);
    } else {
      const token = await waitFor(() => desktop.run('return localStorage.getItem("marn.session")'), 'the session token', 20_000);
      assert.match(token, /.{20,}/);
      await waitFor(() => desktop.run('return !document.body.textContent.includes("Mit Ulvarion anmelden")'), 'the signed-in app', 20_000);
    }
    const [opened] = browser.opened();
    assert.match(opened, /^http:\/\/127\.0\.0\.1:8787\/auth\/login\//);
  });
}

test('signed in, a message to a bot gets its reply live in the window', async () => {
  const chat = await waitFor(
    () => desktop.run('return [...document.querySelectorAll("a[href^=\'/chat/\']")].find((a) => a.textContent.includes("Nova"))?.getAttribute("href")'),
    'the direct chat with Nova',
  );
  await desktop.navigate(`marn://app${chat}`);
  await waitFor(() => desktop.run('return !!document.querySelector("textarea")'), 'the composer');
  await desktop.type('textarea', 'Hallo aus dem Fenster\uE007');

  const reply = await waitFor(
    () =>
      desktop.run(`
        const texts = [...document.querySelectorAll('.message-text')].map((p) => p.textContent);
        const mine = texts.indexOf('Hallo aus dem Fenster');
        // Finished: nothing is being written and no bot of the chat is still working.
        const working = !!document.querySelector('.writing, .working-line .working-bot');
        return mine >= 0 && texts.length > mine + 1 && !working ? texts[texts.length - 1] : null;`),
    "the bot's finished reply",
    20_000,
  );
  assert.ok(reply.length > 0);
  assert.equal(await desktop.run('return localStorage.getItem("marn.session") !== null'), true);
});
