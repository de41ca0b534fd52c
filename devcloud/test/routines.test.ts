import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import type { Schedule } from '../src/data/routines.ts';
import { nextRunAt } from '../src/domain/routine-schedule.ts';
import { caller, joinAsMember, openEvents, shiftingClock, signIn, startCloud, type Session, type TestCloud } from './helpers.ts';

describe('next run times', () => {
  const at = (iso: string) => Date.parse(iso);
  const cases: [string, Schedule, string, string, string][] = [
    ['daily, later today', { kind: 'daily', time: '08:00', day: 1 }, 'Europe/Berlin', '2026-01-14T06:00:00Z', '2026-01-14T07:00:00.000Z'],
    ['daily, passed today', { kind: 'daily', time: '08:00', day: 1 }, 'Europe/Berlin', '2026-01-14T07:00:00Z', '2026-01-15T07:00:00.000Z'],
    [
      'daily across the spring change keeps 08:00 local',
      { kind: 'daily', time: '08:00', day: 1 },
      'Europe/Berlin',
      '2026-03-28T08:00:00Z',
      '2026-03-29T06:00:00.000Z',
    ],
    [
      'daily at a skipped time runs right after the gap',
      { kind: 'daily', time: '02:30', day: 1 },
      'Europe/Berlin',
      '2026-03-28T12:00:00Z',
      '2026-03-29T01:30:00.000Z',
    ],
    [
      'daily across the autumn change keeps 08:00 local',
      { kind: 'daily', time: '08:00', day: 1 },
      'Europe/Berlin',
      '2026-10-24T08:00:00Z',
      '2026-10-25T07:00:00.000Z',
    ],
    [
      'hourly during the autumn change runs each real hour',
      { kind: 'hourly', time: '00:15', day: 1 },
      'Europe/Berlin',
      '2026-10-25T00:20:00Z',
      '2026-10-25T01:15:00.000Z',
    ],
    ['hourly, later this hour', { kind: 'hourly', time: '00:45', day: 1 }, 'Asia/Kolkata', '2026-01-14T06:00:00Z', '2026-01-14T06:15:00.000Z'],
    [
      'weekdays from Friday evening to Monday',
      { kind: 'weekdays', time: '08:00', day: 1 },
      'Europe/Berlin',
      '2026-01-16T18:00:00Z',
      '2026-01-19T07:00:00.000Z',
    ],
    ['weekly on Sunday', { kind: 'weekly', time: '09:00', day: 0 }, 'Europe/Berlin', '2026-01-14T12:00:00Z', '2026-01-18T08:00:00.000Z'],
    ['weekly, the same weekday a week on', { kind: 'weekly', time: '09:00', day: 3 }, 'America/New_York', '2026-01-14T15:00:00Z', '2026-01-21T14:00:00.000Z'],
  ];
  for (const [what, schedule, zone, from, expected] of cases) {
    test(what, () => assert.equal(new Date(nextRunAt(schedule, zone, at(from))).toISOString(), expected));
  }
});

const clock = shiftingClock();
let cloud: TestCloud;
let owner: Session;
let member: Session;
let live: Awaited<ReturnType<typeof openEvents>>;

before(async () => {
  cloud = await startCloud({ clock });
  owner = await signIn(cloud.url, 'olga@example.org');
  member = await joinAsMember(cloud.url, owner, 'bob@example.org');
  live = await openEvents(cloud.url, owner);
});
after(async () => {
  live.close();
  await cloud.close();
});

const as = (session: Session) => caller(cloud.url, session);
const bot = () => owner.boot.bots[0];
const routine = (fields = {}) => ({
  botId: bot().id,
  title: ' Morgen-Briefing ',
  prompt: 'Fass die Nachrichten zusammen.',
  kind: 'daily',
  time: '08:00',
  day: 1,
  ...fields,
});

describe('routines', () => {
  test('a new routine goes to the direct chat, is planned in the workspace zone and reaches every page', async () => {
    const created = await as(owner)('POST', '/api/routines', routine({ kind: 'hourly', time: '07:30' }));
    assert.equal(created.status, 200, JSON.stringify(created.body));
    const r = created.body.routine;
    const direct = owner.boot.chats.find((c: { kind: string; members: string[] }) => c.kind === 'bot' && c.members.includes(bot().id));
    assert.deepEqual([r.title, r.time, r.enabled, r.chatId], [{ de: 'Morgen-Briefing', en: 'Morgen-Briefing' }, '00:30', true, direct.id]);
    assert.ok(Date.parse(r.nextRunAt) > clock.now() && Date.parse(r.nextRunAt) <= clock.now() + 3600_000);
    await live.waitFor((e) => e.type === 'routine.updated' && e.routine.id === r.id);
    assert.ok((await as(member)('GET', '/api/bootstrap')).body.routines.some((x: { id: string }) => x.id === r.id));
  });

  test('bad input names the field and stores nothing', async () => {
    const before = (await as(owner)('GET', '/api/bootstrap')).body.routines.length;
    const group = owner.boot.chats.find((c: { kind: string }) => c.kind === 'group');
    const otherBot = owner.boot.bots.find((b: { id: string }) => !group.members.includes(b.id));
    for (const [body, field] of [
      [routine({ time: '24:00' }), 'time'],
      [routine({ kind: 'monthly' }), 'kind'],
      [routine({ day: 7 }), 'day'],
      [routine({ day: -1 }), 'day'],
      [routine({ kind: 'hourly', time: '00:25' }), 'time'],
      [routine({ kind: 'hourly', time: '08:35' }), 'time'],
      [routine({ kind: 'hourly', time: '00:55' }), 'time'],
      [routine({ kind: 'hourly', time: '00:07' }), 'time'],
      [routine({ title: '  ' }), 'title'],
      [routine({ title: 'x'.repeat(81) }), 'title'],
      [routine({ prompt: 'x'.repeat(4001) }), 'prompt'],
      [routine({ botId: 'b_nobody' }), 'botId'],
      [routine({ botId: otherBot.id, chatId: group.id }), 'chatId'],
    ] as const) {
      const answer = await as(owner)('POST', '/api/routines', body);
      assert.deepEqual([answer.status, answer.body.error, answer.body.reason], [400, 'invalid_input', field], JSON.stringify(body));
    }
    assert.equal((await as(owner)('GET', '/api/bootstrap')).body.routines.length, before);
  });

  test('an hourly routine runs at the allowed minutes only, also when a change makes it hourly', async () => {
    for (const minute of ['00', '05', '10', '15', '20', '30', '40', '45', '50']) {
      const created = await as(owner)('POST', '/api/routines', routine({ kind: 'hourly', time: `08:${minute}` }));
      assert.deepEqual([created.status, created.body.routine?.time], [200, `00:${minute}`], minute);
    }
    const daily = (await as(owner)('POST', '/api/routines', routine({ time: '08:25' }))).body.routine;
    const hourly = (await as(owner)('POST', '/api/routines', routine({ kind: 'hourly', time: '00:20' }))).body.routine;
    const cases: [string, object][] = [
      [daily.id, { kind: 'hourly' }],
      [daily.id, { kind: 'hourly', time: '08:25' }],
      [hourly.id, { time: '00:35' }],
      [hourly.id, { time: '00:55', enabled: false, title: 'Neu' }],
    ];
    for (const [id, changes] of cases) {
      const answer = await as(owner)('PATCH', `/api/routines/${id}`, changes);
      assert.deepEqual([answer.status, answer.body.error, answer.body.reason], [400, 'invalid_input', 'time'], JSON.stringify(changes));
    }
    const kept = (await as(owner)('GET', '/api/bootstrap')).body.routines;
    assert.deepEqual(
      [daily, hourly].map((r) => kept.find((k: { id: string }) => k.id === r.id)),
      [daily, hourly],
      'a refused change changes nothing',
    );
    const moved = await as(owner)('PATCH', `/api/routines/${daily.id}`, { kind: 'hourly', time: '08:45' });
    assert.deepEqual([moved.status, moved.body.routine.kind, moved.body.routine.time], [200, 'hourly', '00:45']);
  });

  test("run now writes the routine card and the bot's answer into its chat", async () => {
    const r = (await as(owner)('POST', '/api/routines', routine())).body.routine;
    const from = live.events.length;
    assert.equal((await as(owner)('POST', `/api/routines/${r.id}/run`)).status, 202);
    await live.waitFor((e) => e.type === 'routine.updated' && e.routine.id === r.id && e.routine.lastStatus === 'running', from);
    const card = await live.waitFor((e) => e.type === 'message.created' && e.message.kind === 'routine' && e.message.chatId === r.chatId, from);
    assert.deepEqual([card.message.title.de, card.message.prompt], ['Morgen-Briefing', 'Fass die Nachrichten zusammen.']);
    await live.waitFor((e) => e.type === 'message.done', from);
    const done = await live.waitFor((e) => e.type === 'routine.updated' && e.routine.id === r.id && e.routine.lastStatus === 'done', from);
    assert.ok(done.routine.lastRunAt);
  });

  test('a due routine runs by itself and is planned again', async () => {
    const r = (await as(owner)('POST', '/api/routines', routine({ kind: 'hourly', time: '00:05' }))).body.routine;
    const from = live.events.length;
    clock.advance(Date.parse(r.nextRunAt) - clock.now() + 1000);
    const done = await live.waitFor((e) => e.type === 'routine.updated' && e.routine.id === r.id && e.routine.lastStatus === 'done', from, 10_000);
    assert.ok(Date.parse(done.routine.nextRunAt) > Date.parse(r.nextRunAt), 'the next hour');
  });

  test('only its creator or an admin changes it; pausing clears the next run; a new zone plans again', async () => {
    const r = (await as(owner)('POST', '/api/routines', routine())).body.routine;
    assert.equal((await as(member)('PATCH', `/api/routines/${r.id}`, { enabled: false })).status, 403);
    assert.equal((await as(member)('POST', `/api/routines/${r.id}/run`)).status, 403);
    assert.equal((await as(member)('DELETE', `/api/routines/${r.id}`)).status, 403);
    const paused = await as(owner)('PATCH', `/api/routines/${r.id}`, { enabled: false });
    assert.deepEqual([paused.body.routine.enabled, paused.body.routine.nextRunAt], [false, null]);
    const again = (await as(owner)('PATCH', `/api/routines/${r.id}`, { enabled: true, time: '09:15' })).body.routine;
    const tokyo = new Intl.DateTimeFormat('en-GB', { timeZone: 'Asia/Tokyo', hour: '2-digit', minute: '2-digit', hourCycle: 'h23' });
    const from = live.events.length;
    assert.equal((await as(owner)('PATCH', '/api/workspace', { timeZone: 'Asia/Tokyo' })).status, 204);
    const moved = await live.waitFor((e) => e.type === 'routine.updated' && e.routine.id === r.id, from);
    assert.notEqual(moved.routine.nextRunAt, again.nextRunAt);
    assert.equal(tokyo.format(new Date(moved.routine.nextRunAt)), '09:15');
    assert.equal((await as(owner)('DELETE', `/api/routines/${r.id}`)).status, 204);
    await live.waitFor((e) => e.type === 'routine.deleted' && e.id === r.id);
    assert.equal((await as(owner)('PATCH', `/api/routines/${r.id}`, { enabled: true })).status, 404);
  });
});
