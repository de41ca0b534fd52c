// @ts-check
// Knowing when you are needed, in the desktop window: its own page may notify without asking
// again after a start, and the window's title carries the count of approvals that wait for the
// person, as the system's window list shows it.
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { promisify } from 'node:util';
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

before(async () => {
  // The desktop build talks to the dev cloud's fixed address.
  stopCloud = await startCloud({ port: 8787, webRoot: fileURLToPath(new URL('../../../web/dist', import.meta.url)) });
  desktop = await startDesktop();
});
after(async () => {
  await desktop?.close();
  await stopCloud?.();
});

/** The names of the X server's windows, as a window list reads them. */
async function windowNames() {
  const { stdout } = await promisify(execFile)('xwininfo', ['-root', '-tree']);
  return [...stdout.matchAll(/^\s+0x[0-9a-f]+ "([^"]*)"/gm)].map((m) => m[1]);
}

test("the window's own page may notify; the window's title counts the approvals that wait", async () => {
  const ada = await otherClient(CLOUD, 'ada.lovelace@example.org');
  await desktop.signIn(ada.token);
  assert.equal(await desktop.run('return Notification.permission'), 'granted');
  assert.ok((await windowNames()).includes('Ulvarion Marn'));

  const nova = (await ada.bootstrap()).bots.find((b) => b.name === 'Nova');
  const chatId = ada.chats.find((c) => c.kind === 'bot' && c.members.includes(nova.id)).id;
  await ada.send(chatId, 'Bitte lösch den alten Branch');
  await waitFor(async () => (await windowNames()).includes('(1) Ulvarion Marn'), 'the count in the window title', 20_000);
  assert.equal(await desktop.run('return document.title'), '(1) Ulvarion Marn');
});
