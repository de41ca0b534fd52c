import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { caller, joinAsMember, openEvents, signIn, startCloud, type Session, type TestCloud } from './helpers.ts';

let cloud: TestCloud;
let owner: Session;
let grace: Session;
let kim: Session;

before(async () => {
  cloud = await startCloud();
  owner = await signIn(cloud.url);
  grace = await joinAsMember(cloud.url, owner, 'grace.hopper@example.org');
  kim = await joinAsMember(cloud.url, owner, 'kim.lee@example.org');
});
after(() => cloud.close());

const as = (session: Session) => caller(cloud.url, session);
const bots = () => owner.boot.bots.map((b: { id: string }) => b.id) as string[];

/** A group Grace starts, with a message and a routine in it. */
async function gracesGroup(title: string) {
  const chat = (await as(grace)('POST', '/api/chats', { title, bots: [bots()[0]] })).body.chat;
  await as(grace)('POST', `/api/chats/${chat.id}/messages`, { text: 'Hallo' });
  const routine = await as(grace)('POST', '/api/routines', {
    botId: bots()[0],
    chatId: chat.id,
    title: 'Bericht',
    prompt: 'Fass zusammen',
    kind: 'daily',
    time: '08:00',
    day: 1,
  });
  assert.equal(routine.status, 200);
  return chat;
}

describe('groups', () => {
  test('the person who starts a group comes first among its people', async () => {
    const chat = await gracesGroup('Launch');
    assert.deepEqual(chat.members, [bots()[0], grace.me, owner.me, kim.me]);
    const seen = (await as(kim)('GET', '/api/bootstrap')).body.chats.find((c: { id: string }) => c.id === chat.id);
    assert.deepEqual(seen.members, chat.members);
  });

  test('any member edits a group; the answer and the event carry the change', async () => {
    const chat = await gracesGroup('Alt');
    const live = await openEvents(cloud.url, owner);
    try {
      const edited = await as(kim)('PATCH', `/api/chats/${chat.id}`, { title: '  Neu  ', topic: 'Worum', bots: bots().slice(0, 2).reverse() });
      assert.equal(edited.status, 200);
      assert.deepEqual(
        [edited.body.chat.title, edited.body.chat.topic, edited.body.chat.members.slice(0, 2)],
        [{ de: 'Neu', en: 'Neu' }, { de: 'Worum', en: 'Worum' }, bots().slice(0, 2).reverse()],
      );
      const event = await live.waitFor((e) => e.type === 'chat.updated' && e.chat.id === chat.id);
      assert.deepEqual(event.chat, edited.body.chat);
      const cleared = await as(kim)('PATCH', `/api/chats/${chat.id}`, { topic: '' });
      assert.equal(cleared.body.chat.topic, undefined);
    } finally {
      live.close();
    }
  });

  test('bad edits are refused with a clear 4xx and change nothing', async () => {
    const chat = await gracesGroup('Fest');
    const direct = owner.boot.chats.find((c: { kind: string }) => c.kind === 'bot').id;
    const cases: [string, string, unknown, number, string][] = [
      ['an unknown bot', chat.id, { bots: ['b_nope'] }, 400, 'invalid_input'],
      ['an empty title', chat.id, { title: '   ' }, 400, 'invalid_input'],
      ['a field it does not know', chat.id, { owner: 'me' }, 400, 'invalid_input'],
      ['a direct chat', direct, { title: 'X' }, 400, 'invalid_input'],
      ['an unknown chat', 'c_nope', { title: 'X' }, 404, 'not_found'],
    ];
    for (const [what, id, body, status, code] of cases) {
      const answer = await as(owner)('PATCH', `/api/chats/${id}`, body);
      assert.deepEqual([what, answer.status, answer.body.error], [what, status, code]);
    }
    const after = (await as(grace)('GET', '/api/bootstrap')).body.chats.find((c: { id: string }) => c.id === chat.id);
    assert.deepEqual([after.title, after.members], [{ de: 'Fest', en: 'Fest' }, chat.members]);
  });

  test('a member who did not start a group may not delete it; the starter and an owner may', async () => {
    const first = await gracesGroup('Erste');
    const refused = await as(kim)('DELETE', `/api/chats/${first.id}`);
    assert.deepEqual([refused.status, refused.body.error], [403, 'forbidden']);
    assert.ok((await as(kim)('GET', `/api/chats/${first.id}/messages`)).body.messages.length > 0);

    const live = await openEvents(cloud.url, kim);
    try {
      assert.equal((await as(grace)('DELETE', `/api/chats/${first.id}`)).status, 204);
      await live.waitFor((e) => e.type === 'chat.deleted' && e.chatId === first.id);
    } finally {
      live.close();
    }
    const boot = (await as(grace)('GET', '/api/bootstrap')).body;
    assert.equal(
      boot.chats.some((c: { id: string }) => c.id === first.id),
      false,
    );
    assert.equal(
      boot.routines.some((r: { chatId: string }) => r.chatId === first.id),
      false,
    );
    assert.equal((await as(grace)('GET', `/api/chats/${first.id}/messages`)).status, 404);

    const second = await gracesGroup('Zweite');
    assert.equal((await as(owner)('DELETE', `/api/chats/${second.id}`)).status, 204);
    assert.equal((await as(owner)('DELETE', `/api/chats/${second.id}`)).status, 404);
  });

  test('a direct chat cannot be deleted', async () => {
    const direct = owner.boot.chats.find((c: { kind: string }) => c.kind === 'bot').id;
    const answer = await as(owner)('DELETE', `/api/chats/${direct}`);
    assert.deepEqual([answer.status, answer.body.error], [400, 'invalid_input']);
  });
});
