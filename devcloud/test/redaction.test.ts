import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { FRAGMENT_MIN } from '../src/runner/redaction.ts';
import { botOnComputer, call, caller, joinAsMember, openEvents, signIn, startCloud, type Session, type TestCloud } from './helpers.ts';

// A job's output as its runner sends it, in lines and batches, through the runner protocol;
// what pages, the chat and the database get must hold no vault value given out on the computer.

let cloud: TestCloud;
let owner: Session;
let watcher: Session;
let live: Awaited<ReturnType<typeof openEvents>>;
let botId: string;
let chatId: string;
let runner: (method: string, path: string, body?: unknown) => ReturnType<typeof call>;

const as = (session: Session) => caller(cloud.url, session);

before(async () => {
  cloud = await startCloud({ pace: { runnerGraceMs: 60_000, runnerPollMs: 200 } });
  owner = await signIn(cloud.url, 'olga@example.org');
  watcher = await joinAsMember(cloud.url, owner, 'wim@example.org');
  live = await openEvents(cloud.url, watcher);
  let token: string;
  ({ token, botId, chatId } = await botOnComputer(cloud.url, owner, 'Vault-PC'));
  runner = (method, path, body) => call(cloud.url, method, path, { token, body });
});
after(async () => {
  live.close();
  await cloud.close();
});

let entries = 0;
/** A vault entry the bot may use, and a job of the bot that names it, claimed by the runner. */
async function jobWith(value: string): Promise<{ id: string; name: string; env: Record<string, string> }> {
  const name = `SECRET_${++entries}`;
  assert.equal((await as(owner)('POST', '/api/vault', { name, value, note: '', ask: false, botIds: [botId] })).status, 200);
  await as(owner)('POST', `/api/chats/${chatId}/messages`, { text: `$ use $${name}` });
  for (;;) {
    const { jobs } = (await runner('GET', '/runner/jobs')).body;
    const job = jobs.find((j: { command: string }) => j.command.includes(name));
    if (job) return { ...job, name };
  }
}

type Batch = ['out' | 'err', string][];

/** Sends the batches as the job's output; answers every line pages saw of it once it ended. */
async function sent(jobId: string, batches: Batch[], end = true): Promise<string[]> {
  for (const batch of batches) {
    const answer = await runner('POST', `/runner/jobs/${jobId}/output`, { lines: batch.map(([stream, data]) => ({ stream, data })) });
    assert.equal(answer.status, 204);
  }
  if (!end) return [];
  const from = live.events.length;
  await runner('POST', `/runner/jobs/${jobId}/done`, { exitCode: 0 });
  // The bot is idle again only after the last lines went out.
  await live.waitFor((e) => e.type === 'bot.status' && e.botId === botId && e.status === 'idle', from);
  return live.events.filter((e) => e.type === 'computer.output' && e.jobId === jobId && e.stream !== 'cmd').map((e) => e.data as string);
}

/** No piece of the value of `FRAGMENT_MIN` characters in any line, nor in the lines joined. */
function assertNoPiece(value: string, lines: string[], what: string): void {
  const flat = value.replace(/[\r\n]/g, '');
  const joined = lines.join('');
  for (let i = 0; i + FRAGMENT_MIN <= flat.length; i++) {
    const piece = flat.slice(i, i + FRAGMENT_MIN);
    assert.ok(!joined.includes(piece), `${what}: "${piece}" shows in ${JSON.stringify(lines).slice(0, 300)}`);
  }
}

const KEY = 'sk_live_Qm4T9vXw2LpR7nZc8YbK3dHs';
const PEM = '-----BEGIN PRIVATE KEY-----\nMIIBVAIBADANBgkqhkiG9w0BAQEFAASCAT4wggE6\nAgEAAkEAu1SU1LfVLPHCozMxH2Mo4lgOEePzNm0t\n-----END PRIVATE KEY-----';
const LONG = Array.from({ length: 5000 }, (_, i) => 'ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz23456789'[(i * 7919) % 57]).join('');

describe('the cloud blacks out values however the output splits them', () => {
  const cases: [string, string, (value: string) => Batch[]][] = [
    ['a value with line breaks, one line each', PEM, (v) => [v.split('\n').map((l) => ['out', l])]],
    ['a value ending in \\r, stripped by the runner', `${KEY}\r`, (v) => [[['out', `token=${v.slice(0, -1)}`]]]],
    [
      'longer than the line cut, the rest dropped',
      LONG,
      (v) => [
        [
          ['out', v.slice(0, 4000)],
          ['out', 'next'],
        ],
      ],
    ],
    [
      'straddling the line cut',
      KEY,
      (v) => [
        [
          ['out', `${'x'.repeat(3990)}${v.slice(0, 10)}`],
          ['out', 'after the cut'],
        ],
      ],
    ],
    [
      'folded over lines',
      KEY,
      (v) => [
        [
          ['out', v.slice(0, 10)],
          ['out', v.slice(10, 20)],
          ['out', v.slice(20)],
        ],
      ],
    ],
    [
      'split over stdout and stderr',
      KEY,
      (v) => [
        [
          ['out', `a=${v.slice(0, 15)}`],
          ['err', `${v.slice(15)} b`],
        ],
      ],
    ],
    [
      'its end on stderr before its start on stdout',
      KEY,
      (v) => [
        [
          ['err', v.slice(15)],
          ['out', v.slice(0, 15)],
        ],
      ],
    ],
    ['one character a batch', KEY, (v) => [...v].map((ch) => [['out', ch]] as Batch)],
    ['split over batches', KEY, (v) => [[['out', `x ${v.slice(0, 12)}`]], [['err', `${v.slice(12)} y`]]]],
    ['twice on a line', KEY, (v) => [[['out', `${v} and ${v}!`]]]],
  ];
  for (const [what, value, batches] of cases) {
    test(what, async () => {
      const job = await jobWith(value);
      assert.equal(job.env[job.name], value, 'the job was given the value');
      const lines = await sent(job.id, batches(value));
      assert.ok(lines.join('').includes(`[TRESOR:${job.name}]`), `marked: ${JSON.stringify(lines).slice(0, 200)}`);
      assertNoPiece(value, lines, what);
    });
  }

  test('lines without a value go out unchanged, at once', async () => {
    const job = await jobWith('tok_Pr9sQ2wE8rT4yU6i');
    const from = live.events.length;
    await sent(
      job.id,
      [
        [
          ['out', 'hello'],
          ['err', 'tok_ is a prefix only'],
          ['out', 'bye'],
        ],
      ],
      false,
    );
    await live.waitFor((e) => e.type === 'computer.output' && e.data === 'bye', from);
    const lines = live.events
      .slice(from)
      .filter((e) => e.type === 'computer.output' && e.stream !== 'cmd')
      .map((e) => e.data);
    assert.deepEqual(lines, ['hello', 'tok_ is a prefix only', 'bye']);
    await runner('POST', `/runner/jobs/${job.id}/done`, { exitCode: 0 });
  });
});

test("a job's output is blacked out with the values of every other job running on the computer", async () => {
  const first = await jobWith('ghp_OtherJobsValue9Xk2Lm');
  const second = await jobWith('xoxb_SecondJobsValue77');
  assert.equal(second.env[first.name], undefined, 'the second job was not given the first value');
  const lines = await sent(second.id, [[['out', `read from /proc: ${first.env[first.name]}`]]]);
  assertNoPiece(first.env[first.name], lines, 'the other job value');
  await runner('POST', `/runner/jobs/${first.id}/done`, { exitCode: 0 });
  const stored = JSON.stringify(cloud.db.prepare('SELECT * FROM messages').all());
  for (const value of ['ghp_OtherJobsValue9Xk2Lm', 'xoxb_SecondJobsValue77', KEY, LONG.slice(0, 40)])
    assert.ok(!stored.includes(value.slice(0, FRAGMENT_MIN + 4)), 'nothing in the database');
});
