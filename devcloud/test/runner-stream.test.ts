import assert from 'node:assert/strict';
import { spawn, type ChildProcess } from 'node:child_process';
import { rmSync } from 'node:fs';
import net from 'node:net';
import { after, before, describe, test } from 'node:test';
import { call, openEvents, readFrame, runnerDataHome, signIn, startCloud, until, type Session, type TestCloud } from './helpers.ts';
import { runnerNode, runnerScript } from './runner-script.ts';

// A real runner streaming its headless Chromium to the real cloud, seen from the event stream:
// every picture the runner sends is announced there.

const RUNNER = await runnerScript();
const WATCH_MS = 2000;
/** The pictures of a scroll come closer together than this, even on a busy machine. */
const GLIDE_GAP_MS = 1000;

let cloud: TestCloud;
let ada: Session;
let live: Awaited<ReturnType<typeof openEvents>>;
before(async () => {
  cloud = await startCloud({ pace: { runnerGraceMs: 1000, browserWatchMs: WATCH_MS } });
  ada = await signIn(cloud.url, 'ada.lovelace@example.org');
  live = await openEvents(cloud.url, ada);
});
after(async () => {
  live.close();
  await cloud.close();
});

const as = (session: Session) => (method: string, path: string, body?: unknown) =>
  call(cloud.url, method, path, { token: session.token, workspace: session.workspace, body });
const sleep = (ms: number) => new Promise((resolve) => setTimeout(resolve, ms));

/**
 * Stands between the runner and the cloud and passes everything on; told to, it cuts the
 * connection that carries the runner's next picture, as a connection that drops does.
 */
async function cuttingProxy(target: string) {
  const state = { cutNextPicture: false };
  const server = net.createServer((runnerSide) => {
    const cloudSide = net.connect(Number(new URL(target).port), '127.0.0.1');
    runnerSide.on('data', (chunk: Buffer) => {
      if (state.cutNextPicture && chunk.includes('POST /runner/browser/frame')) {
        state.cutNextPicture = false;
        runnerSide.destroy();
        return;
      }
      cloudSide.write(chunk);
    });
    cloudSide.pipe(runnerSide);
    for (const [side, other] of [
      [runnerSide, cloudSide],
      [cloudSide, runnerSide],
    ]) {
      side.on('error', () => other.destroy());
      side.on('close', () => other.destroy());
    }
  });
  await new Promise<void>((resolve) => server.listen(0, '127.0.0.1', resolve));
  const url = `http://127.0.0.1:${(server.address() as net.AddressInfo).port}`;
  return { state, url, close: () => new Promise((resolve) => server.close(resolve)) };
}

describe('the stream of the browser', () => {
  let computerId: string;
  let runner: ChildProcess;
  let log = '';
  let proxy: Awaited<ReturnType<typeof cuttingProxy>>;
  const dataHome = runnerDataHome('stream-home');
  before(async () => {
    const created = (await as(ada)('POST', '/api/computers', { name: 'Stream-PC' })).body;
    computerId = created.computer.id;
    proxy = await cuttingProxy(cloud.url);
    runner = spawn(runnerNode, [RUNNER], {
      env: { PATH: process.env.PATH!, HOME: dataHome, XDG_DATA_HOME: dataHome, MARN_URL: proxy.url, MARN_RUNNER_TOKEN: created.token },
      stdio: ['ignore', 'pipe', 'pipe'],
    });
    runner.stdout!.on('data', (chunk) => (log += chunk));
    runner.stderr!.on('data', (chunk) => (log += chunk));
    await until(() => /browser \S+ ready/.test(log), 30_000, 'the browser is started');
  });
  after(async () => {
    const exited = new Promise((resolve) => runner.once('exit', resolve));
    runner.kill('SIGTERM');
    await exited;
    await proxy.close();
    // The cloud marks the computer offline after its grace time; that ends before the cloud closes.
    await sleep(1200);
    rmSync(dataHome, { recursive: true, force: true });
  });

  const browserCall = (what: string, body?: unknown) => as(ada)(what === '' ? 'GET' : 'POST', `/api/computers/${computerId}/browser${what}`, body);
  const frames = (from: number) => live.events.slice(from).filter((e) => e.type === 'browser.frame' && e.computerId === computerId);

  /** Takes the browser over and opens the test page, with `query`, in it. */
  async function steerTestPage(query = '') {
    await browserCall('/control', { take: true });
    const from = live.events.length;
    await browserCall('/act', { action: 'open', url: `${cloud.url}/demo/browser-test${query}` });
    await live.waitFor((e) => e.type === 'browser.frame' && e.computerId === computerId && e.frame?.title === 'Test page', from, 20_000);
  }

  /** Reads every announced picture, as the live view does, until stopped; answers the stop. */
  function watchLikeThePage() {
    let seen = live.events.length;
    let reading = true;
    const done = (async () => {
      while (reading) {
        if (frames(seen).length > 0) {
          seen = live.events.length;
          assert.equal((await readFrame(cloud.url, ada, computerId)).status, 200);
        }
        await sleep(10);
      }
    })();
    return async () => {
      reading = false;
      await done;
    };
  }

  /** Waits until no picture was announced for `quietMs`; answers when the last one came. */
  async function quiet(quietMs: number, timeoutMs = 20_000) {
    let last = Date.now();
    let count = live.events.length;
    const start = Date.now();
    while (Date.now() - last < quietMs) {
      if (Date.now() - start > timeoutMs) throw new Error(`pictures kept coming for ${timeoutMs} ms`);
      if (frames(count).length > 0) {
        count = live.events.length;
        last = Date.now();
      }
      await sleep(20);
    }
    return last;
  }

  test('a moving page streams while it is watched, stops a few seconds after the last read, and sends nothing while nobody watches', async () => {
    await steerTestPage('?moving');
    await browserCall('/control', { take: false });

    // The rate depends on the machine's load; the benchmark measures it.
    const stop = watchLikeThePage();
    const streamFrom = live.events.length;
    await until(() => frames(streamFrom).length >= 5, 20_000, 'pictures stream without any action');
    await stop();
    const lastRead = Date.now();
    assert.ok(frames(streamFrom).every((e) => e.frame.url.endsWith('?moving')));

    const lastPicture = await quiet(1500);
    const after = lastPicture - lastRead;
    assert.ok(after >= WATCH_MS - 1000 && after < WATCH_MS + 5000, `the stream ended ${after} ms after the last read`);
    const idleFrom = live.events.length;
    await sleep(2000);
    assert.equal(frames(idleFrom).length, 0, 'the page still moves, but nobody watches');

    // One read starts it again.
    await readFrame(cloud.url, ada, computerId);
    await live.waitFor((e) => e.type === 'browser.frame' && e.computerId === computerId, idleFrom, 10_000);
    await quiet(1500);
  });

  /**
   * Shows pictures as the live view does: it reads the picture whenever the frame of an event
   * or of its own call's answer changes, and shows a read unless a later one was shown already.
   */
  function viewLikeThePage() {
    let at: string | undefined;
    let begun = 0;
    let floor = 0;
    let reading = 0;
    const view = { shown: Buffer.alloc(0), pictures: [] as Buffer[], reading: () => reading > 0, follow };
    function follow(frame: { at: string } | null | undefined) {
      if (!frame || frame.at === at) return;
      at = frame.at;
      const read = ++begun;
      reading += 1;
      void readFrame(cloud.url, ada, computerId).then(({ status, bytes }) => {
        reading -= 1;
        if (status !== 200 || read < floor) return;
        floor = read + 1;
        view.shown = bytes;
        view.pictures.push(bytes);
      });
    }
    let seen = live.events.length;
    const timer = setInterval(() => {
      for (const event of frames(seen)) follow(event.frame);
      seen = live.events.length;
    }, 5);
    return { view, stop: () => clearInterval(timer) };
  }

  /** Waits until the page is still and every announced picture was read; answers the latest picture. */
  async function settled(view: { reading: () => boolean }) {
    for (;;) {
      await quiet(GLIDE_GAP_MS);
      const still = live.events.length;
      await until(() => !view.reading(), 5000, 'the reads are answered');
      const latest = (await readFrame(cloud.url, ada, computerId)).bytes;
      // A picture announced meanwhile: on a busy machine the page had not come to rest yet.
      if (frames(still).length === 0) return latest;
    }
  }

  test('every scroll of a person ends with its picture shown, however its pictures and the answer cross, and when the connection of a picture drops', async () => {
    await steerTestPage();
    const { view, stop } = viewLikeThePage();
    try {
      let before = await settled(view);
      for (let n = 0; n < 20; n++) {
        const acted = live.events.length;
        proxy.state.cutNextPicture = n % 4 === 3;
        const answer = await browserCall('/act', { action: 'scroll', dy: n % 2 === 0 ? 600 : -600 });
        assert.equal(answer.status, 200);
        view.follow(answer.body.frame);
        await until(() => frames(acted).length > 0, 15_000, `a picture of scroll ${n}`);
        const latest = await settled(view);
        assert.ok(!latest.equals(before), `scroll ${n} changed the picture`);
        assert.ok(view.shown.equals(latest), `scroll ${n}: the page shows the latest picture`);
        before = latest;
      }
    } finally {
      stop();
      await browserCall('/control', { take: false });
    }
  });

  test('a scroll glides: the reader is shown several pictures of the way, the last one the place scrolled to', async () => {
    await steerTestPage();
    const { view, stop } = viewLikeThePage();
    try {
      const top = await settled(view);
      const ends: Buffer[] = [];
      for (const dy of [600, -600, 600]) {
        const start = view.shown;
        const shownFrom = view.pictures.length;
        const answer = await browserCall('/act', { action: 'scroll', dy });
        assert.equal(answer.status, 200);
        view.follow(answer.body.frame);
        const end = await settled(view);
        const onTheWay = view.pictures.slice(shownFrom).filter((bytes) => !bytes.equals(start) && !bytes.equals(end));
        assert.ok(onTheWay.length > 0, `scroll by ${dy}: no picture between its start and its end was shown`);
        assert.ok(view.shown.equals(end), `scroll by ${dy}: the last picture is shown`);
        ends.push(end);
      }
      assert.ok(!ends[0].equals(top), 'the page moved down');
      assert.ok(ends[1].equals(top), 'scrolled back up, the page shows its top again');
      assert.ok(ends[2].equals(ends[0]), 'scrolled down again, the page shows the same place');

      // Scrolls pressed as fast as they are taken join the glide under way, whenever they come;
      // one the cloud turns away while its queue is full is pressed again.
      for (let n = 0; n < 8; n++) {
        for (let status = 0; status !== 200; await sleep(20)) {
          status = (await browserCall('/act', { action: 'scroll', dy: n % 2 === 0 ? -600 : 600 })).status;
          assert.ok([200, 429].includes(status), `answered ${status}`);
        }
      }
      assert.ok((await settled(view)).equals(ends[0]), 'back and forth, the page ends where it started');
    } finally {
      stop();
      await browserCall('/control', { take: false });
    }
  });

  test("a bot's page load while nobody watches sends only its address; the read it causes starts the stream", async () => {
    await browserCall('/control', { take: true });
    await browserCall('/act', { action: 'open', url: `${cloud.url}/demo/browser-test` });
    await browserCall('/control', { take: false });
    await quiet(1500);
    // Still watched: this read starts nothing new, and the watch lapses after it.
    const before = await readFrame(cloud.url, ada, computerId);
    await sleep(WATCH_MS + 1000);

    const kim = ada.boot.bots.find((bot: any) => bot.name === 'Kim');
    const chatId = ada.boot.chats.find((chat: any) => chat.kind === 'bot' && chat.members.includes(kim.id)).id;
    await as(ada)('PATCH', `/api/bots/${kim.id}`, { computerId });
    const from = live.events.length;
    await as(ada)('POST', `/api/chats/${chatId}/messages`, { text: `Please browse ${cloud.url}/demo/browser-test?moving` });
    const announced = await live.waitFor((e) => e.type === 'browser.frame' && e.computerId === computerId && e.frame?.url.endsWith('?moving'), from, 20_000);
    assert.deepEqual(announced.frame.by, { kind: 'bot', id: kim.id });
    const stale = await readFrame(cloud.url, ada, computerId);
    assert.deepEqual(stale.bytes, before.bytes, 'no picture was taken');

    // The picture of the moving page follows, like every picture, with an announcement.
    let seen = live.events.length;
    const start = Date.now();
    for (;;) {
      assert.ok(Date.now() - start < 20_000, 'no picture of the new page came');
      if (frames(seen).length > 0) {
        seen = live.events.length;
        if (!(await readFrame(cloud.url, ada, computerId)).bytes.equals(before.bytes)) break;
      }
      await sleep(20);
    }
  });
});
