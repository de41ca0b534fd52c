import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { call, openEvents, readFrame, signIn, startCloud, until, type LiveEvent, type Session, type TestCloud } from './helpers.ts';

// The cloud's side of the browser stream, its runner played from here: when it tells
// the runner to stream, and who gets the pictures.
/** Long, so that a poll answering early shows the cloud had news for the runner. */
const POLL_MS = 8000;
const WATCH_MS = 2000;

let cloud: TestCloud;
let ada: Session;
/** A person of another workspace. */
let eve: Session;
let live: Awaited<ReturnType<typeof openEvents>>;
before(async () => {
  cloud = await startCloud({ pace: { runnerGraceMs: 200, runnerPollMs: POLL_MS, browserWatchMs: WATCH_MS } });
  ada = await signIn(cloud.url, 'ada.lovelace@example.org');
  eve = await signIn(cloud.url, 'eve@example.org');
  live = await openEvents(cloud.url, ada);
});
after(async () => {
  live.close();
  await cloud.close();
});

const as =
  (session: Session, workspace = session.workspace) =>
  (method: string, path: string, body?: unknown) =>
    call(cloud.url, method, path, { token: session.token, workspace, body });

const frameOf = (session: Session, computerId: string, workspace?: string) => readFrame(cloud.url, session, computerId, workspace);

const sleep = (ms: number) => new Promise((resolve) => setTimeout(resolve, ms));
const framesOf = (computerId: string, from: number) => live.events.slice(from).filter((e) => e.type === 'browser.frame' && e.computerId === computerId);

describe('the browser stream', () => {
  /** A computer of Ada's whose runner is played from here, with its browser running. */
  async function fakeRunner(name: string) {
    const { computer, token } = (await as(ada)('POST', '/api/computers', { name })).body;
    const runner = (method: string, path: string, body?: unknown) => call(cloud.url, method, path, { token, body });
    const hello = { host: 'test', os: 'Linux', cpu: 2, ram: '4 GB', docker: false, version: '1.0.0' };
    assert.equal((await runner('POST', '/runner/hello', hello)).status, 200);
    assert.equal((await runner('POST', '/runner/browser', { available: true })).status, 204);
    /** The poll, saying what the runner believes; answers whether anyone watches and how long the answer took. */
    const poll = async (watched: boolean) => {
      const start = Date.now();
      const answer = await runner('GET', `/runner/jobs?watched=${watched ? 1 : 0}`);
      assert.equal(answer.status, 200);
      return { watched: answer.body.watched as boolean, ms: Date.now() - start };
    };
    /** A picture whose bytes are `text`, titled so; without text, only the address. */
    const frame = (text?: string) =>
      runner('POST', '/runner/browser/frame', {
        url: 'https://example.org/',
        title: text ?? 'Example',
        by: { kind: 'bot', id: 'b' },
        jpeg: text && Buffer.from(text).toString('base64'),
      });
    return { id: computer.id as string, poll, frame };
  }

  test('a read of the state or the picture, or a hold, tells the waiting runner at once; the watch lapses a few seconds after the last read', async () => {
    const { id, poll } = await fakeRunner('Watch-PC');
    const reads: [string, () => Promise<unknown>][] = [
      ['the state', () => as(ada)('GET', `/api/computers/${id}/browser`)],
      ['the picture', () => frameOf(ada, id)],
      ['a take-over', () => as(ada)('POST', `/api/computers/${id}/browser/control`, { take: true })],
    ];
    for (const [what, read] of reads) {
      const told = poll(false);
      await sleep(100);
      await read();
      const { watched, ms } = await told;
      assert.ok(watched && ms < POLL_MS / 2, `${what}: told after ${ms} ms`);
      // Believing it watched, the runner hears when that ends.
      const ended = await poll(true);
      if (what === 'a take-over') {
        assert.equal(ended.watched, true, 'a hold keeps it watched without reads');
        await as(ada)('POST', `/api/computers/${id}/browser/control`, { take: false });
        await poll(true).then((later) => assert.equal(later.watched, false));
      } else {
        assert.equal(ended.watched, false, what);
        assert.ok(ended.ms >= WATCH_MS - 500 && ended.ms < WATCH_MS + 3000, `${what}: lapsed after ${ended.ms} ms`);
      }
    }
  });

  test('the picture is read from memory, no query about computers; pictures faster than the reader are skipped, the latest announced once it read', async () => {
    const { id, frame } = await fakeRunner('Memory-PC');
    const from = live.events.length;
    for (const text of ['first', 'second', 'third']) assert.equal((await frame(text)).status, 204);
    await live.waitFor((e) => e.type === 'browser.frame' && e.computerId === id, from);
    // The state shows the announced frame: an answer of the page's own calls must not make it fetch another.
    assert.equal((await as(ada)('GET', `/api/computers/${id}/browser`)).body.frame.title, 'first');

    const prepare = cloud.db.prepare.bind(cloud.db);
    const asked: string[] = [];
    cloud.db.prepare = ((sql: string) => {
      asked.push(sql);
      return prepare(sql);
    }) as typeof cloud.db.prepare;
    try {
      const read = await frameOf(ada, id);
      assert.deepEqual([read.status, read.bytes.toString()], [200, 'third']);
    } finally {
      cloud.db.prepare = prepare;
    }
    assert.deepEqual(
      asked.filter((sql) => /computers/i.test(sql)),
      [],
    );
    await until(() => framesOf(id, from).length === 2, 5000, 'the latest is announced');
    assert.deepEqual(
      framesOf(id, from).map((e) => e.frame.title),
      ['first', 'third'],
    );

    // Only the address is new: the picture stays, under the same `at`, so no page reads it again,
    // and the next picture is announced without waiting for such a read.
    assert.equal((await frame()).status, 204);
    await until(() => framesOf(id, from).length === 3, 5000, 'the new address is announced');
    const [, third, addressOnly] = framesOf(id, from);
    assert.deepEqual([addressOnly.frame.title, addressOnly.frame.at], ['Example', third.frame.at]);
    const sent = Date.now();
    assert.equal((await frame('fourth')).status, 204);
    await until(() => framesOf(id, from).length === 4, 5000, 'the next picture is announced');
    assert.ok(Date.now() - sent < 500, 'announced at once');
    assert.notEqual(framesOf(id, from)[3].frame.at, third.frame.at);
    assert.equal((await frameOf(ada, id)).bytes.toString(), 'fourth');
  });

  test("another workspace's member neither sees a picture nor starts the stream, with its own workspace or with the computer's", async () => {
    const { id, poll, frame } = await fakeRunner('Private-PC');
    await frame('secret page');
    const eveLive = await openEvents(cloud.url, eve);
    try {
      const told = poll(false);
      await sleep(100);
      const attempts: [string, number][] = [
        [eve.workspace, 404],
        [ada.workspace, 403],
      ];
      for (const [workspace, status] of attempts) {
        const read = await frameOf(eve, id, workspace);
        assert.equal(read.status, status, workspace);
        assert.ok(!read.bytes.includes('secret page'));
        assert.equal((await as(eve, workspace)('GET', `/api/computers/${id}/browser`)).status, status);
      }
      await frame('another secret page');
      const { watched, ms } = await told;
      assert.ok(!watched && ms >= POLL_MS - 1000, `told ${watched} after ${ms} ms`);
      assert.deepEqual(
        eveLive.events.filter((e: LiveEvent) => e.type.startsWith('browser.')),
        [],
      );
    } finally {
      eveLive.close();
    }
  });
});
