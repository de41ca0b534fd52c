// @ts-check
// The store stays current through the event stream, and catches up after the cloud was away.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { otherClient, signedInBrowserVersion } from './harness.mjs';

const EMAIL = 'ada.lovelace@example.org';

/** @type {import('./harness.mjs').BrowserVersion} */
let app;
/** @type {string} */
let cloudUrl;
/** @type {import('./harness.mjs').Browser} */
let browser;

before(async () => {
  app = await signedInBrowserVersion({ email: EMAIL });
  ({ cloudUrl, browser } = app);
  await browser.page.goto(`${cloudUrl}/chats`);
});

after(() => app?.close());

// The chats page shows each chat's newest message.
const lastMessage = (/** @type {string} */ chatId) => browser.page.locator(`a[href="/chat/${chatId}"] .chat-row-preview`);
const offlineBanner = () => browser.page.getByText('Keine Verbindung zu Marn Cloud. Die App versucht es weiter.');

test('a message sent from another client arrives live, and so does the growing reply of the bot', async () => {
  const other = await otherClient(cloudUrl, EMAIL);
  const chat = other.chats.find((c) => c.kind === 'bot');
  await other.send(chat.id, 'Hallo aus einem anderen Fenster');
  await lastMessage(chat.id).filter({ hasText: 'Hallo aus einem anderen Fenster' }).waitFor();

  // The bot answers piece by piece; the page ends on the same final text as the cloud.
  const final = await waitForReply(other, chat.id);
  await lastMessage(chat.id).filter({ hasText: final }).waitFor();
  assert.equal(await lastMessage(chat.id).textContent(), final);
});

test('with the cloud stopped the page is offline; after the restart it recovers with nothing missing', async () => {
  const { page } = browser;
  await app.stopCloud();
  await offlineBanner().waitFor();

  // Hold the page's stream back until the cloud has a message the page never saw live.
  await page.route('**/api/events', (route) => route.abort());
  app.stopCloud = await app.startCloud();
  const other = await otherClient(cloudUrl, EMAIL);
  const chat = other.chats.filter((c) => c.kind === 'bot')[1];
  await other.send(chat.id, 'Während du weg warst');
  const latest = await waitForReply(other, chat.id, 'Während du weg warst');
  await page.unroute('**/api/events');

  await offlineBanner().waitFor({ state: 'detached', timeout: 30_000 });
  await lastMessage(chat.id).filter({ hasText: latest }).waitFor();
  assert.ok(await page.evaluate(() => localStorage.getItem('marn.session')));
});

/**
 * The cloud's final text of the newest message in a chat once a bot has answered after `after`.
 * @param {import('./harness.mjs').OtherClient} client
 * @param {string} chatId
 * @param {string} [afterText]
 */
async function waitForReply(client, chatId, afterText) {
  const deadline = Date.now() + 20_000;
  for (;;) {
    assert.ok(Date.now() < deadline, `no reply in chat ${chatId}`);
    const record = await client.bootstrap();
    const messages = record.messages.filter((m) => m.chatId === chatId);
    const mine = messages.findLastIndex((m) => m.author === record.me && (!afterText || m.text?.de === afterText));
    const reply = messages.slice(mine + 1).findLast((m) => m.kind === 'text' && m.author !== record.me && m.text?.de);
    const busy = record.bots.some((b) => b.status === 'working');
    if (reply && !busy) return reply.text.de;
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
}
