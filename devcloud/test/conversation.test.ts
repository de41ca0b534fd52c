import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { call, openEvents, shiftingClock, signIn, startCloud, type LiveEvent, type Session, type TestCloud } from './helpers.ts';

const clock = shiftingClock();
let cloud: TestCloud;
let session: Session;
let live: Awaited<ReturnType<typeof openEvents>>;

before(async () => {
  cloud = await startCloud({ clock });
  session = await signIn(cloud.url);
  live = await openEvents(cloud.url, session);
});
after(async () => {
  live.close();
  await cloud.close();
});

const api = (method: string, path: string, body?: unknown) => call(cloud.url, method, path, { token: session.token, workspace: session.workspace, body });

const botNamed = (name: string) => session.boot.bots.find((bot: any) => bot.name === name);
const directChatOf = (name: string) => session.boot.chats.find((chat: any) => chat.kind === 'bot' && chat.members.includes(botNamed(name).id)).id as string;

/** Sends a text and waits until the bot's reply is done; answers the reply's events in order. */
async function replyTo(chatId: string, text: string) {
  const from = live.events.length;
  const sent = await api('POST', `/api/chats/${chatId}/messages`, { text });
  assert.equal(sent.status, 200);
  const reply = await live.waitFor(
    (e) => e.type === 'message.created' && e.message.chatId === chatId && e.message.author !== session.me && e.message.kind === 'text',
    from,
  );
  const done = await live.waitFor((e) => e.type === 'message.done' && e.id === reply.message.id, from);
  return { sent: sent.body.message, reply: reply.message, done, deltas: live.events.filter((e) => e.type === 'message.delta' && e.id === reply.message.id) };
}

describe('messages and the demo bots', () => {
  test('a sent message is answered and announced as message.created', async () => {
    const chatId = directChatOf('Nova');
    const sent = await api('POST', `/api/chats/${chatId}/messages`, { text: '  Hallo Nova  ' });
    assert.equal(sent.status, 200);
    const message = sent.body.message;
    assert.deepEqual([message.chatId, message.author, message.kind, message.text], [chatId, session.me, 'text', { de: 'Hallo Nova', en: 'Hallo Nova' }]);
    const event = await live.waitFor((e) => e.type === 'message.created' && e.message.id === message.id);
    assert.deepEqual(event.message, message);
  });

  test("a bot's reply starts empty, grows through deltas and ends with done, between working and idle", async () => {
    const nova = botNamed('Nova');
    const start = live.events.length;
    const { reply, done, deltas } = await replyTo(directChatOf('Nova'), 'Wie geht es dem Build?');
    assert.deepEqual(reply.text, { de: '', en: '' });
    assert.ok(deltas.length > 3);
    assert.equal(deltas.map((e) => e.text).join(''), done.text);
    await live.waitFor((e) => e.type === 'bot.status' && e.botId === nova.id && e.status === 'idle', live.events.indexOf(done));
    const mine = live.events.slice(start).filter((e) => (e.botId === nova.id && e.type === 'bot.status') || e.id === reply.id || e.message?.id === reply.id);
    const order = mine.map((e: LiveEvent) => (e.type === 'bot.status' ? e.status : e.type));
    assert.deepEqual([order[0], order[1], order.at(-2), order.at(-1)], ['working', 'message.created', 'message.done', 'idle']);
    const stored = (await api('GET', `/api/chats/${reply.chatId}/messages`)).body.messages.find((m: any) => m.id === reply.id);
    assert.equal(stored.text.de, done.text);
  });

  test('in a group only the bots mentioned with @ answer; a lone bot answers everything', async () => {
    const nova = botNamed('Nova');
    const ada = botNamed('Ada');
    const group = (await api('POST', '/api/chats', { title: 'Zwei Bots', bots: [nova.id, ada.id] })).body.chat;
    const botsThatAnswered = async (text: string) => {
      const sent = (await api('POST', `/api/chats/${group.id}/messages`, { text })).body.message;
      // Replies start before the send is answered, so the messages are there already.
      const later = (await api('GET', `/api/chats/${group.id}/messages`)).body.messages.filter((m: any) => m.at > sent.at);
      return later.map((m: any) => m.author).sort();
    };
    assert.deepEqual(await botsThatAnswered('Hallo zusammen'), []);
    assert.deepEqual(await botsThatAnswered('@ADA was meinst du?'), [ada.id]);
    assert.deepEqual(await botsThatAnswered('@ada und @Nova, bitte beide'), [nova.id, ada.id].sort());
    await api('PATCH', `/api/chats/${group.id}`, { bots: [ada.id] });
    assert.deepEqual(await botsThatAnswered('ohne Erwähnung'), [ada.id]);
  });

  test('a request for a plan gives a step list that works itself through', async () => {
    const chatId = directChatOf('Ada');
    await api('POST', `/api/chats/${chatId}/messages`, { text: 'Mach bitte einen Plan' });
    const created = await live.waitFor((e) => e.type === 'message.created' && e.message.chatId === chatId && e.message.kind === 'steps');
    assert.ok(created.message.steps.every((step: any) => step.state === 'waiting'));
    const finished = await live.waitFor(
      (e) => e.type === 'message.updated' && e.message.id === created.message.id && e.message.steps.every((s: any) => s.state === 'done'),
    );
    assert.equal(finished.message.steps.length, created.message.steps.length);
  });
});

describe('approvals', () => {
  async function approvalFrom(botName: string, text: string) {
    const chatId = directChatOf(botName);
    const from = live.events.length;
    await api('POST', `/api/chats/${chatId}/messages`, { text });
    const event = await live.waitFor((e) => e.type === 'message.created' && e.message.chatId === chatId && e.message.kind === 'approval', from);
    assert.equal(event.message.state, 'pending');
    return event.message;
  }

  /** Decides and answers the reply with the events that followed it. */
  async function decide(approvalId: string, decision: string) {
    const from = live.events.length;
    const answer = await api('POST', `/api/approvals/${encodeURIComponent(approvalId)}`, { decision });
    return { ...answer, after: (match: (e: LiveEvent) => boolean) => live.waitFor(match, from) };
  }

  test('approving shows the decision and lets the bot finish; deciding again is already_decided', async () => {
    const approval = await approvalFrom('Nova', 'Bitte lösch den Branch alt-1');
    const decided = await decide(approval.approvalId, 'approve');
    assert.equal(decided.status, 204);
    const updated = await decided.after((e) => e.type === 'message.updated' && e.message.id === approval.id);
    assert.deepEqual([updated.message.state, updated.message.decidedBy], ['approved', session.me]);
    await decided.after((e) => e.type === 'message.done' && e.text.startsWith('Erledigt'));
    for (const decision of ['approve', 'decline']) {
      const again = await decide(approval.approvalId, decision);
      assert.deepEqual([again.status, again.body.error], [409, 'already_decided']);
    }
  });

  test('declining tells the bot to leave it', async () => {
    const approval = await approvalFrom('Nova', 'Bitte lösch den Branch alt-2');
    const decided = await decide(approval.approvalId, 'decline');
    assert.equal(decided.status, 204);
    const updated = await decided.after((e) => e.type === 'message.updated' && e.message.id === approval.id);
    assert.equal(updated.message.state, 'declined');
    await decided.after((e) => e.type === 'message.done' && e.text.startsWith('In Ordnung'));
  });

  test('a decision after the time limit is expired, and the card turns into expired for everyone', async () => {
    const approval = await approvalFrom('Nova', 'Bitte lösch den Branch alt-3');
    clock.advance(31 * 60_000);
    const late = await decide(approval.approvalId, 'approve');
    assert.deepEqual([late.status, late.body.error], [409, 'expired']);
    const updated = await late.after((e) => e.type === 'message.updated' && e.message.id === approval.id);
    assert.deepEqual([updated.message.state, updated.message.decidedBy], ['declined', '']);
    assert.equal((await decide(approval.approvalId, 'approve')).body.error, 'already_decided');
  });

  test('a bot without a number says it needs one and asks nothing; once it has one, the calls below go through', async () => {
    const from = live.events.length;
    const { reply, done } = await replyTo(directChatOf('Kim'), 'Ruf bitte die Praxis an');
    assert.match(done.text, /^Ich habe noch keine Telefonnummer\./);
    assert.ok(!live.events.slice(from).some((e) => e.type === 'message.created' && e.message.chatId === reply.chatId && e.message.kind === 'approval'));
    const [number] = (await api('GET', '/api/phone/numbers')).body.numbers;
    assert.equal((await api('POST', `/api/bots/${botNamed('Kim').id}/phone`, { numberId: number.id })).status, 200);
  });

  test('an approved call rings, then talks with its transcript arriving turn by turn, and ends done', async () => {
    const approval = await approvalFrom('Kim', 'Ruf bitte die Praxis an');
    assert.equal(approval.action, 'call');
    const decided = await decide(approval.approvalId, 'approve');
    const card = await decided.after((e) => e.type === 'message.created' && e.message.kind === 'call');
    const isThis = (e: LiveEvent) => e.type === 'call.updated' && e.call.id === card.message.callId;
    const ringing = await decided.after(isThis);
    assert.deepEqual([ringing.call.state, ringing.call.transcript, ringing.call.placedBy], ['live', [], session.me]);
    const talking = await decided.after((e) => isThis(e) && e.call.transcript.length === 1);
    assert.equal(talking.call.state, 'live');
    const ended = await decided.after((e) => isThis(e) && e.call.state === 'done');
    assert.ok(ended.call.transcript.length > 1 && ended.call.seconds > 0);
    assert.equal(ended.call.result, undefined, 'a call that went well has no result');
    const boot = await api('GET', '/api/bootstrap');
    assert.ok(boot.body.calls.some((c: any) => c.id === ended.call.id && c.state === 'done'));
    assert.deepEqual((await api('GET', `/api/calls/${ended.call.id}`)).body.call, ended.call);
    assert.equal((await api('GET', '/api/calls/call_nothing')).status, 404);
  });

  test('a call goes to the party and number the message names, in either language, and ends by the number', async () => {
    const cases: [string, string, string, string, string][] = [
      ['Bitte ruf Druckerei Hahn unter +49301234564 an. Auftrag: Angebot für 5.000 Flyer', 'done', 'Druckerei Hahn', '+49301234564', 'Angebot für 5.000 Flyer'],
      ['Please call +49301234560 at +49301234560. Task: Ask for a quote', 'missed', '+49301234560', '+49301234560', 'Ask for a quote'],
      ['Bitte ruf Hahn unter 0301234569 an. Auftrag: Nachfragen', 'failed', 'Hahn', '0301234569', 'Nachfragen'],
      [
        'Please call the dentist at +49 30 123 4564 and ask for an appointment on Friday.',
        'done',
        'Dentist',
        '+49301234564',
        'Ask for an appointment on Friday',
      ],
      ['Could you phone Hahn Printing to ask about the flyers?', 'done', 'Hahn Printing', '+49 30 5550 1234', 'Ask about the flyers'],
      ['Ruf bitte die Praxis Weber unter (030) 1234564 an und frag nach einem Termin.', 'done', 'Praxis Weber', '0301234564', 'Frag nach einem Termin'],
    ];
    const me = session.boot.people.find((p: { id: string }) => p.id === session.me).name;
    for (const [text, state, whom, number, task] of cases) {
      const approval = await approvalFrom('Kim', text);
      assert.equal(approval.title.de, `Anruf bei ${whom}`, text);
      const decided = await decide(approval.approvalId, 'approve');
      const card = await decided.after((e) => e.type === 'message.created' && e.message.kind === 'call');
      const ended = await decided.after((e) => e.type === 'call.updated' && e.call.id === card.message.callId && e.call.state !== 'live');
      assert.deepEqual([ended.call.state, ended.call.counterpart, ended.call.number, ended.call.task.de], [state, whom, number, task], text);
      assert.equal(ended.call.result === undefined, state === 'done', text);
      if (state !== 'done') assert.deepEqual(ended.call.transcript, [], text);
      else assert.match(ended.call.transcript[1].text.en, new RegExp(`^Hello, this is Kim, an AI assistant calling for ${me}\\. ${task}$`), text);
    }
  });

  test('an unknown approval is not found', async () => {
    assert.equal((await decide('a_nothing', 'approve')).status, 404);
  });
});

describe('paging with before', () => {
  test('answers up to 100 messages older than the given time, oldest first', async () => {
    const group = (await api('POST', '/api/chats', { title: 'Archiv', bots: [] })).body.chat;
    const sent: any[] = [];
    for (let i = 0; i < 130; i++) sent.push((await api('POST', `/api/chats/${group.id}/messages`, { text: `Nachricht ${i}` })).body.message);
    const newest = (await api('GET', `/api/chats/${group.id}/messages`)).body.messages;
    assert.deepEqual(
      newest.map((m: any) => m.id),
      sent.slice(30).map((m) => m.id),
    );
    const older = (await api('GET', `/api/chats/${group.id}/messages?before=${encodeURIComponent(newest[0].at)}`)).body.messages;
    assert.deepEqual(
      older.map((m: any) => m.id),
      sent.slice(0, 30).map((m) => m.id),
    );
    const none = (await api('GET', `/api/chats/${group.id}/messages?before=${encodeURIComponent(sent[0].at)}`)).body.messages;
    assert.deepEqual(none, []);
    const boot = (await api('GET', '/api/bootstrap')).body;
    assert.equal(boot.messages.filter((m: any) => m.chatId === group.id).length, 100);
  });
});
