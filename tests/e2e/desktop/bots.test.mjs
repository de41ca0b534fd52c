// @ts-check
// Bots in the desktop window: made from a preset, configured, pinned and deleted, each step
// checked against what the dev cloud keeps.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { fileURLToPath } from 'node:url';
import { otherClient, startCloud } from '../browser/harness.mjs';
import { startDesktop } from '../lib/desktop.mjs';
import { waitFor } from '../lib/net.mjs';

const CLOUD = 'http://127.0.0.1:8787';
/** @type {() => Promise<void>} */
let stopCloud;
/** @type {import('../lib/desktop.mjs').Desktop} */
let desktop;
/** @type {import('../browser/harness.mjs').OtherClient} */
let ada;

before(async () => {
  stopCloud = await startCloud({ port: 8787, webRoot: fileURLToPath(new URL('../../../web/dist', import.meta.url)) });
  ada = await otherClient(CLOUD, 'ada@example.org');
  desktop = await startDesktop();
  await desktop.signIn(ada.token);
});
after(async () => {
  await desktop?.close();
  await stopCloud?.();
});

const shows = (/** @type {string} */ needle) => `return document.body.textContent.includes(${JSON.stringify(needle)})`;
const click = (/** @type {string} */ selector, /** @type {string} */ label) =>
  `[...document.querySelectorAll(${JSON.stringify(selector)})].find((e) => e.textContent.trim() === ${JSON.stringify(label)}).click()`;
const cloudBot = async (/** @type {string} */ name) => (await ada.bootstrap()).bots.find((b) => b.name === name);

test('a person makes, configures, pins and deletes a bot in the window', async () => {
  await desktop.navigate('marn://app/bots/new');
  await waitFor(() => desktop.run('return !!document.querySelector("#new-bot-name")'), 'the new-bot form');
  await desktop.run(click('button[role="radio"]', 'Recherche'));
  await desktop.type('#new-bot-name', 'Quill');
  await desktop.run(click('button[type="submit"]', 'Quill erstellen'));
  await waitFor(
    () => desktop.run('return location.pathname.startsWith("/chat/") && document.querySelector("h1")?.textContent === "Quill"'),
    'the new direct chat',
  );
  const { id, role } = await cloudBot('Quill');
  assert.equal(role.de, 'Recherche');

  await desktop.navigate(`marn://app/bots/${id}#profile`);
  await waitFor(() => desktop.run('return !!document.querySelector("#profile-instructions")'), 'the profile tab');
  await desktop.type('#profile-instructions', ' Immer auf Deutsch.');
  await desktop.run(click('button', 'Speichern'));
  await waitFor(() => desktop.run(shows('Gespeichert.')), 'the saved toast');
  assert.match((await cloudBot('Quill')).instructions.de, /Immer auf Deutsch\.$/);

  await desktop.run('document.querySelector(".bot-more").click()');
  await desktop.run(click('[role="menuitem"]', 'In der Seitenleiste anpinnen'));
  await waitFor(
    () => desktop.run('return [...document.querySelectorAll(".pinned-name")].some((e) => e.textContent === "Quill")'),
    'the pinned tile in the sidebar',
  );
  await waitFor(async () => (await cloudBot('Quill')).pinned, 'the pin kept by the cloud');

  await desktop.run('document.querySelector(".bot-more").click()');
  await desktop.run(click('[role="menuitem"]', 'Quill löschen'));
  await waitFor(() => desktop.run(shows('Quill löschen?')), 'the confirm dialog');
  await desktop.run(click('[role="alertdialog"] button', 'Löschen'));
  await waitFor(() => desktop.run('return location.pathname === "/bots"'), 'the bots page');
  await waitFor(async () => !(await cloudBot('Quill')), 'the bot gone from the cloud');
  await waitFor(
    () => desktop.run('return !document.querySelector(".pinned") && ![...document.querySelectorAll("main a")].some((a) => a.textContent.startsWith("Quill"))'),
    'the bot gone from the page and the sidebar',
  );
});
