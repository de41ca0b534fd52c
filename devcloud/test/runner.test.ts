import assert from 'node:assert/strict';
import { spawn, type ChildProcess } from 'node:child_process';
import { rmSync } from 'node:fs';
import { after, before, describe, test } from 'node:test';
import { call, openEvents, runnerDataHome, signIn, startCloud, until, type Session, type TestCloud } from './helpers.ts';
import { runnerNode, runnerScript } from './runner-script.ts';

const RUNNER = await runnerScript();
const dataHome = runnerDataHome('runner');

let cloud: TestCloud;
let session: Session;
let live: Awaited<ReturnType<typeof openEvents>>;
before(async () => {
  cloud = await startCloud({ pace: { runnerGraceMs: 300, runnerPollMs: 1000 } });
  session = await signIn(cloud.url);
  live = await openEvents(cloud.url, session);
});
const runners: ChildProcess[] = [];
after(async () => {
  for (const child of runners) if (child.exitCode === null) child.kill('SIGKILL');
  live.close();
  await cloud.close();
  rmSync(dataHome, { recursive: true });
});

const api = (method: string, path: string, body?: unknown) => call(cloud.url, method, path, { token: session.token, workspace: session.workspace, body });

function startRunner(env: Record<string, string>) {
  const child = spawn(runnerNode, [RUNNER], {
    env: { PATH: process.env.PATH!, XDG_DATA_HOME: dataHome, ...env },
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  runners.push(child);
  let log = '';
  child.stdout!.on('data', (chunk) => (log += chunk));
  child.stderr!.on('data', (chunk) => (log += chunk));
  const exited = new Promise<number | null>((resolve) => child.on('exit', (code) => resolve(code)));
  return { child, exited, log: () => log };
}

const stopRunner = async (runner: { child: ChildProcess; exited: Promise<number | null> }) => {
  if (runner.child.exitCode === null) runner.child.kill('SIGTERM');
  return runner.exited;
};

describe('computers and the runner', () => {
  test('a new computer comes with an id, a key in the fixed forms and the commands to start its runner', async () => {
    const answer = await api('POST', '/api/computers', { name: '  Büro-PC ' });
    assert.equal(answer.status, 200);
    const { computer, token, commands } = answer.body;
    assert.match(computer.id, /^pc_[A-Za-z0-9_-]{20}$/);
    assert.match(token, /^mrn_[A-Za-z0-9_-]{43}$/);
    assert.deepEqual([computer.name, computer.status, computer.lastSeen], ['Büro-PC', 'offline', null]);
    assert.equal(commands.url, cloud.url);
    assert.equal(commands.serverReachable, false);
    assert.match(commands.node, /node runner\/runner\.mjs/);
    assert.ok(commands.docker.includes(token) && commands.docker.includes(`marn-work-${computer.id}:/work`));
    const stored = cloud.db.prepare('SELECT key_hash FROM computers WHERE id = ?').pluck().get(computer.id) as string;
    assert.notEqual(stored, token);
    assert.ok(!stored.includes(token.slice(4)));

    const renewed = await api('POST', `/api/computers/${computer.id}/token`);
    assert.match(renewed.body.token, /^mrn_[A-Za-z0-9_-]{43}$/);
    assert.notEqual(renewed.body.token, token);
  });

  test("a runner goes online, runs a bot's command with its output live, and goes offline when it stops", async () => {
    const { computer, token } = (await api('POST', '/api/computers', { name: 'Laptop' })).body;
    const nova = session.boot.bots.find((bot: any) => bot.name === 'Nova');
    const chatId = session.boot.chats.find((chat: any) => chat.kind === 'bot' && chat.members.includes(nova.id)).id;
    assert.equal((await api('PATCH', `/api/bots/${nova.id}`, { computerId: computer.id, askCommands: false })).status, 200);

    const from = live.events.length;
    const runner = startRunner({ MARN_URL: `${cloud.url}/`, MARN_RUNNER_TOKEN: token });
    const online = await live.waitFor((e) => e.type === 'computer.updated' && e.computer.id === computer.id && e.computer.status === 'online', from);
    assert.ok(online.computer.lastSeen);
    assert.equal(online.computer.host.de.length > 0 && online.computer.cpu > 0, true);
    assert.equal(online.computer.docker, false);
    assert.ok(!runner.log().includes(token), 'the key is never printed');

    const jobFrom = live.events.length;
    const command = "echo hello; echo oops >&2; env | grep -c MARN_RUNNER_TOKEN; printf 'ends in CR LF\\r\\n'; printf 'no newline'; exit 3";
    await api('POST', `/api/chats/${chatId}/messages`, { text: `Bitte:\n$ ${command}` });
    const steps = await live.waitFor((e) => e.type === 'message.created' && e.message.kind === 'steps' && e.message.chatId === chatId, jobFrom);
    const finished = await live.waitFor((e) => e.type === 'message.updated' && e.message.id === steps.message.id, jobFrom);
    assert.deepEqual([finished.message.steps[0].state, finished.message.steps[0].meta.en], ['failed', 'Exit 3']);
    const output = live.events.slice(jobFrom).filter((e) => e.type === 'computer.output' && e.computerId === computer.id);
    const lines = (stream: string) => output.filter((e) => e.stream === stream).map((e) => e.data);
    assert.deepEqual([output[0].stream, output[0].data], ['cmd', command]);
    // "0": the command's environment holds no runner key.
    assert.deepEqual(lines('out'), ['hello', '0', 'ends in CR LF', 'no newline']);
    assert.deepEqual(lines('err'), ['oops']);
    const note = await live.waitFor((e) => e.type === 'message.created' && e.message.kind === 'note' && e.message.chatId === chatId, jobFrom);
    assert.match(note.message.detail, /hello/);

    // Lines of the longest length kept reach the pages whole and in order, none lost to a call the
    // cloud refuses; every tenth line is longer and is cut to that length.
    const longFrom = live.events.length;
    const long = `awk 'BEGIN { s = sprintf("%4097s", ""); gsub(/ /, "x", s); for (i = 1; i <= 300; i++) printf "%03d%s\\n", i, i % 10 ? substr(s, 1, 3997) : s }'`;
    await api('POST', `/api/chats/${chatId}/messages`, { text: `$ ${long}` });
    const longSteps = await live.waitFor((e) => e.type === 'message.created' && e.message.kind === 'steps' && e.message.chatId === chatId, longFrom);
    const longDone = await live.waitFor((e) => e.type === 'message.updated' && e.message.id === longSteps.message.id, longFrom, 20_000);
    assert.equal(longDone.message.steps[0].state, 'done');
    const longLines = live.events
      .slice(longFrom)
      .filter((e) => e.type === 'computer.output' && e.stream === 'out')
      .map((e: any) => e.data);
    assert.equal(longLines.length, 300);
    assert.ok(longLines.every((line: string, i: number) => line.length === 4000 && line.startsWith(String(i + 1).padStart(3, '0'))));

    const offFrom = live.events.length;
    assert.equal(await stopRunner(runner), 0);
    const offline = await live.waitFor((e) => e.type === 'computer.updated' && e.computer.id === computer.id && e.computer.status === 'offline', offFrom);
    assert.ok(offline.computer.lastSeen);
  });

  test('a job whose runner goes away fails, and its bot stops working', async () => {
    const { computer, token } = (await api('POST', '/api/computers', { name: 'Wackelig' })).body;
    const ada = session.boot.bots.find((bot: any) => bot.name === 'Ada');
    const chatId = session.boot.chats.find((chat: any) => chat.kind === 'bot' && chat.members.includes(ada.id)).id;
    await api('PATCH', `/api/bots/${ada.id}`, { computerId: computer.id, askCommands: false });
    const from = live.events.length;
    const runner = startRunner({ MARN_URL: cloud.url, MARN_RUNNER_TOKEN: token });
    await live.waitFor((e) => e.type === 'computer.updated' && e.computer.id === computer.id && e.computer.status === 'online', from);
    await api('POST', `/api/chats/${chatId}/messages`, { text: '$ sleep 30' });
    await live.waitFor((e) => e.type === 'computer.output' && e.computerId === computer.id && e.stream === 'cmd', from);
    await stopRunner(runner);
    const failed = await live.waitFor((e) => e.type === 'message.updated' && e.message.chatId === chatId && e.message.steps?.[0].state === 'failed', from);
    assert.equal(failed.message.steps[0].meta.en, 'Exit –');
    await live.waitFor((e) => e.type === 'bot.status' && e.botId === ada.id && e.status === 'idle', live.events.indexOf(failed));
  });

  test('a runner stops for good once its computer is removed', async () => {
    const { computer, token } = (await api('POST', '/api/computers', { name: 'Alt' })).body;
    const from = live.events.length;
    const runner = startRunner({ MARN_URL: cloud.url, MARN_RUNNER_TOKEN: token });
    await live.waitFor((e) => e.type === 'computer.updated' && e.computer.id === computer.id && e.computer.status === 'online', from);
    assert.equal((await api('DELETE', `/api/computers/${computer.id}`)).status, 204);
    assert.equal(await runner.exited, 1);
    assert.match(runner.log(), /refused this key/);
  });

  test('a runner refuses to start without a proper key or with a foreign plain-http cloud', async () => {
    for (const env of [
      { MARN_URL: cloud.url, MARN_RUNNER_TOKEN: '' },
      { MARN_URL: cloud.url, MARN_RUNNER_TOKEN: 'mrn_short' },
      { MARN_URL: 'http://cloud.example', MARN_RUNNER_TOKEN: `mrn_${'a'.repeat(43)}` },
      { MARN_URL: 'not a url', MARN_RUNNER_TOKEN: `mrn_${'a'.repeat(43)}` },
    ]) {
      const runner = startRunner(env);
      assert.equal(await runner.exited, 2, JSON.stringify(env));
    }
  });

  test('started on a terminal without the key in its environment, a runner asks for it and never shows it', async () => {
    const { computer, token } = (await api('POST', '/api/computers', { name: 'Terminal' })).body;
    const from = live.events.length;
    // `script` gives the runner a terminal, as a person's shell does; what is typed there is the key.
    const child = spawn('script', ['-qfec', `${runnerNode} ${RUNNER} --browser=none`, '/dev/null'], {
      env: { PATH: process.env.PATH!, XDG_DATA_HOME: dataHome, MARN_URL: cloud.url },
      stdio: ['pipe', 'pipe', 'pipe'],
    });
    runners.push(child);
    let screen = '';
    child.stdout!.on('data', (chunk) => (screen += chunk));
    await until(() => screen.includes('Runner key (not shown):'), 10_000, 'the runner asks for its key');
    child.stdin!.write(`${token}\r`);
    await live.waitFor((e) => e.type === 'computer.updated' && e.computer.id === computer.id && e.computer.status === 'online', from);
    assert.ok(!screen.includes(token), 'the key is shown on the terminal');
    child.kill('SIGTERM');
  });

  test('a runner that cannot reach the cloud keeps trying', async () => {
    const { computer, token } = (await api('POST', '/api/computers', { name: 'Später' })).body;
    const runner = startRunner({ MARN_URL: 'http://127.0.0.1:9', MARN_RUNNER_TOKEN: token });
    await until(() => /trying again in 1 s/.test(runner.log()), 5000, 'a retry is announced');
    assert.equal(runner.child.exitCode, null);
    await stopRunner(runner);
    assert.equal(cloud.db.prepare('SELECT status FROM computers WHERE id = ?').pluck().get(computer.id), 'offline');
  });
});
