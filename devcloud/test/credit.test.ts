import assert from 'node:assert/strict';
import { after, before, beforeEach, describe, test } from 'node:test';
import { PURCHASES_PER_HOUR, setBilling, topUp, type Billing } from '../src/domain/credit.ts';
import { setUlvarionAi } from '../src/data/models.ts';
import { caller, openEvents, shiftingClock, signIn, startCloud, type Session, type TestCloud } from './helpers.ts';

let cloud: TestCloud;
let owner: Session;
let live: Awaited<ReturnType<typeof openEvents>>;
const clock = shiftingClock();

before(async () => {
  cloud = await startCloud({ clock });
  owner = await signIn(cloud.url, 'olga@example.org');
  live = await openEvents(cloud.url, owner);
});
after(async () => {
  live.close();
  await cloud.close();
});

const as = (session: Session) => caller(cloud.url, session);
const credit = async () => (await as(owner)('GET', '/api/ulvarion-ai')).body.credit;
const almostUsedUp = () => setUlvarionAi(cloud.db, owner.workspace, { available: true, more: true, creditEur: 0.4 });
const account = (changes: Partial<Billing> = {}) =>
  setBilling(cloud.app.cloud, owner.workspace, { reachable: true, connected: true, billingProfile: true, balanceEur: 50, ...changes });

describe('credit purchases', () => {
  beforeEach(() => {
    cloud.db.prepare('DELETE FROM credit_purchases').run();
    cloud.db.prepare('UPDATE ulvarion_ai SET failed = NULL').run();
    account();
  });

  test('a workspace starts with a block size it can choose, no failure and no purchase', async () => {
    assert.deepEqual(await credit(), { eur: 0, blockEur: 5, purchases: [] });
  });

  test("each refusal of the owner's account is kept as its code and leaves the credit as it was", async () => {
    const cases: [Partial<Billing>, string][] = [
      [{ reachable: false }, 'unreachable'],
      [{ connected: false }, 'not_connected'],
      [{ billingProfile: false }, 'billing_profile'],
      [{ balanceEur: 4.99 }, 'no_balance'],
    ];
    for (const [changes, code] of cases) {
      almostUsedUp();
      account(changes);
      const from = live.events.length;
      assert.equal(topUp(cloud.app.cloud, owner.workspace), code);
      await live.waitFor((e) => e.type === 'credit.changed', from);
      assert.deepEqual(await credit(), { eur: 0.4, failed: code, blockEur: 5, purchases: [] }, code);
    }
  });

  test('the next try after a refusal buys a block and clears the failure; enough credit buys nothing', async () => {
    almostUsedUp();
    account({ billingProfile: false });
    topUp(cloud.app.cloud, owner.workspace);
    account();
    assert.equal(topUp(cloud.app.cloud, owner.workspace), 'bought');
    const after = await credit();
    assert.deepEqual([after.eur, after.failed, after.purchases.map((p: { eur: number }) => p.eur)], [5.4, undefined, [5]]);
    assert.equal(topUp(cloud.app.cloud, owner.workspace), 'enough');
    assert.equal((await credit()).purchases.length, 1);
  });

  test('the block size chosen in the settings is what the next purchase buys', async () => {
    assert.equal((await as(owner)('PATCH', '/api/workspace', { aiBlockEur: 2 })).status, 204);
    setUlvarionAi(cloud.db, owner.workspace, { available: true, more: true, creditEur: 0.3 });
    assert.equal(topUp(cloud.app.cloud, owner.workspace), 'bought');
    assert.deepEqual(
      (await credit()).purchases.map((p: { eur: number }) => p.eur),
      [2],
    );
    assert.equal((await as(owner)('PATCH', '/api/workspace', { aiBlockEur: 5 })).status, 204);
  });

  test(`more than ${PURCHASES_PER_HOUR} purchases within an hour are refused as too_many, and an hour later it buys again`, async () => {
    account({ balanceEur: 1000 });
    for (let i = 0; i < PURCHASES_PER_HOUR; i++) {
      almostUsedUp();
      assert.equal(topUp(cloud.app.cloud, owner.workspace), 'bought');
    }
    almostUsedUp();
    assert.equal(topUp(cloud.app.cloud, owner.workspace), 'too_many');
    const refused = await credit();
    assert.deepEqual([refused.failed, refused.purchases.length], ['too_many', 8], 'the page gets the latest eight');
    clock.advance(3600_000 + 1000);
    assert.equal(topUp(cloud.app.cloud, owner.workspace), 'bought');
  });

  test("a bot's reply on a model via Ulvarion is paid from the credit, which is topped up when almost used up", async () => {
    const nova = owner.boot.bots.find((b: { name: string }) => b.name === 'Nova');
    const chatId = owner.boot.chats.find((c: { kind: string; members: string[] }) => c.kind === 'bot' && c.members.includes(nova.id)).id;
    assert.equal((await as(owner)('PATCH', `/api/bots/${nova.id}`, { model: 'ulvarion/claude-sonnet-5-5' })).status, 200);
    setUlvarionAi(cloud.db, owner.workspace, { available: true, more: true, creditEur: 1.1 });
    const from = live.events.length;
    await as(owner)('POST', `/api/chats/${chatId}/messages`, { text: 'Wie sieht es aus?' });
    await live.waitFor((e) => e.type === 'message.done', from);
    await live.waitFor((e) => e.type === 'credit.changed', from);
    // The reply reads 20,000 tokens at 2.80 € per million and writes a few: about 0.06 € with what it wrote.
    const paid = await credit();
    assert.ok(paid.eur < 1.1 && paid.eur > 1, `paid ${paid.eur}`);
    assert.deepEqual(paid.purchases, [], 'more than a fifth of the block is left');

    setUlvarionAi(cloud.db, owner.workspace, { available: true, more: true, creditEur: 1.01 });
    const next = live.events.length;
    await as(owner)('POST', `/api/chats/${chatId}/messages`, { text: 'Und jetzt?' });
    await live.waitFor((e) => e.type === 'message.done', next);
    const bought = await credit();
    assert.deepEqual(
      bought.purchases.map((p: { eur: number }) => p.eur),
      [5],
    );
    assert.ok(bought.eur > 5.9 && bought.eur < 6.01, `after the purchase ${bought.eur}`);
  });

  test('with the credit used up and no block to be had, bots on models via Ulvarion do not answer', async () => {
    const nova = owner.boot.bots.find((b: { name: string }) => b.name === 'Nova');
    const chatId = owner.boot.chats.find((c: { kind: string; members: string[] }) => c.kind === 'bot' && c.members.includes(nova.id)).id;
    setUlvarionAi(cloud.db, owner.workspace, { available: true, more: true, creditEur: 0 });
    account({ balanceEur: 0 });
    const from = live.events.length;
    await as(owner)('POST', `/api/chats/${chatId}/messages`, { text: 'Bist du da?' });
    assert.equal((await credit()).failed, 'no_balance');
    account();
    await as(owner)('POST', `/api/chats/${chatId}/messages`, { text: 'Und jetzt?' });
    await live.waitFor((e) => e.type === 'message.done', from);
    const replies = live.events.slice(from).filter((e) => e.type === 'message.done');
    assert.deepEqual(
      replies.map((e) => e.text.includes('Und jetzt?')),
      [true],
      'only the message sent after the top-up is answered',
    );
  });
});
