import assert from 'node:assert/strict';
import { spawn, type ChildProcess } from 'node:child_process';
import { chmodSync, chownSync, existsSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { createServer, type Server } from 'node:http';
import type { AddressInfo } from 'node:net';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { after, before, describe, test } from 'node:test';
import { call, openEvents, signIn, startCloud, until, type Session, type TestCloud } from './helpers.ts';

// The runner as a real child process against the real dev cloud, seen through a
// small relay that keeps every output line exactly as the runner sent it, before
// the cloud blacks anything out again.

const RUNNER = fileURLToPath(new URL('../../resources/runner/runner.mjs', import.meta.url));
const NOBODY = 65534;
/** Folders for the runners' data: one reachable by root's job users, one owned by nobody. */
const rootData = mkdtempSync(path.join(tmpdir(), 'marn-isolation-'));
chmodSync(rootData, 0o755);
// Not under /tmp, which jobs under bubblewrap get a fresh one of.
const nobodyData = mkdtempSync('/var/tmp/marn-isolation-nobody-');
chownSync(nobodyData, NOBODY, NOBODY);

let cloud: TestCloud;
let session: Session;
let live: Awaited<ReturnType<typeof openEvents>>;
let relay: Server;
let relayUrl: string;
/** Output lines as they left the runner, by job id. */
const sent = new Map<string, { stream: string; data: string }[]>();
const runners: ChildProcess[] = [];

before(async () => {
  cloud = await startCloud({ pace: { runnerGraceMs: 3000, runnerPollMs: 1000 } });
  session = await signIn(cloud.url);
  live = await openEvents(cloud.url, session);
  relay = createServer(async (req, res) => {
    const chunks: Buffer[] = [];
    for await (const chunk of req) chunks.push(chunk);
    const body = Buffer.concat(chunks);
    const job = /^\/runner\/jobs\/([^/]+)\/output$/.exec(req.url ?? '')?.[1];
    if (job) sent.set(job, [...(sent.get(job) ?? []), ...JSON.parse(body.toString()).lines]);
    const headers = Object.fromEntries(['authorization', 'content-type'].filter((name) => req.headers[name]).map((name) => [name, String(req.headers[name])]));
    // A runner that goes away takes its call to the cloud with it, as without the relay.
    const gone = new AbortController();
    res.on('close', () => gone.abort());
    const answer = await fetch(cloud.url + req.url, { method: req.method, headers, body: body.length > 0 ? body : undefined, signal: gone.signal }).catch(
      () => null,
    );
    if (res.destroyed) return;
    res.writeHead(answer?.status ?? 502, { 'content-type': answer?.headers.get('content-type') ?? 'text/plain' });
    res.end(answer ? Buffer.from(await answer.arrayBuffer()) : '');
  });
  await new Promise<void>((resolve) => relay.listen(0, '127.0.0.1', resolve));
  relayUrl = `http://127.0.0.1:${(relay.address() as AddressInfo).port}`;
});

after(async () => {
  for (const child of runners) if (child.exitCode === null) child.kill('SIGKILL');
  // The cloud closes once it has seen every runner go, so nothing of theirs runs after it.
  await until(() => cloud.db.prepare("SELECT count(*) FROM computers WHERE status = 'online'").pluck().get() === 0, 10_000, 'every computer is offline');
  live.close();
  relay.closeAllConnections();
  relay.close();
  await cloud.close();
  rmSync(rootData, { recursive: true, force: true });
  rmSync(nobodyData, { recursive: true, force: true });
});

const api = (method: string, route: string, body?: unknown) => call(cloud.url, method, route, { token: session.token, workspace: session.workspace, body });
const botNamed = (name: string) => session.boot.bots.find((bot: any) => bot.name === name);
const chatOf = (botId: string) => session.boot.chats.find((chat: any) => chat.kind === 'bot' && chat.members.includes(botId)).id as string;

/** Starts the runner for a new computer that the given bots use; as root, or as nobody. */
async function startRunner(bots: string[], options: { asNobody?: boolean; args?: string[]; env?: Record<string, string> } = {}) {
  const { computer, token } = (await api('POST', '/api/computers', { name: 'Isoliert' })).body;
  for (const name of bots) await api('PATCH', `/api/bots/${botNamed(name).id}`, { computerId: computer.id, askCommands: false });
  const from = live.events.length;
  const data = options.asNobody ? nobodyData : rootData;
  const child = spawn(process.execPath, [RUNNER, ...(options.args ?? [])], {
    env: { PATH: process.env.PATH!, HOME: data, XDG_DATA_HOME: data, MARN_URL: relayUrl, MARN_RUNNER_TOKEN: token, ...options.env },
    stdio: ['ignore', 'pipe', 'pipe'],
    ...(options.asNobody ? { uid: NOBODY, gid: NOBODY } : {}),
  });
  runners.push(child);
  let log = '';
  child.stdout!.on('data', (chunk) => (log += chunk));
  child.stderr!.on('data', (chunk) => (log += chunk));
  await live.waitFor((e) => e.type === 'computer.updated' && e.computer.id === computer.id && e.computer.status === 'online', from, 15_000);
  return { child, token, log: () => log };
}

/** Puts a value in the vault for the given bots, named as the command will name it. */
async function storeValue(name: string, value: string, bots: string[]) {
  const answer = await api('POST', '/api/vault', { name, value, note: '', ask: false, botIds: bots.map((bot) => botNamed(bot).id) });
  assert.equal(answer.status, 200, JSON.stringify(answer.body));
}

/** Has a bot run a command; answers its job id once the job is under way. */
async function startCommand(bot: string, command: string): Promise<string> {
  const from = live.events.length;
  await api('POST', `/api/chats/${chatOf(botNamed(bot).id)}/messages`, { text: `$ ${command}` });
  const started = await live.waitFor((e) => e.type === 'computer.output' && e.stream === 'cmd' && e.data === command, from);
  return started.jobId;
}

/** Has a bot run a command to its end; answers the lines the runner sent. */
async function runCommand(bot: string, command: string) {
  const chatId = chatOf(botNamed(bot).id);
  const from = live.events.length;
  const jobId = await startCommand(bot, command);
  await live.waitFor(
    (e) => e.type === 'message.updated' && e.message.chatId === chatId && ['done', 'failed'].includes(e.message.steps?.[0]?.state),
    from,
    20_000,
  );
  return sent.get(jobId) ?? [];
}

/**
 * Starts a command that keeps a vault value in its environment until a later
 * command touches "release"; answers a wait for its end.
 */
async function startHolder(bot: string, name: string) {
  const chatId = chatOf(botNamed(bot).id);
  const from = live.events.length;
  await startCommand(bot, `: "$${name}"; echo started; while [ ! -e release ]; do sleep 0.1; done; rm release`);
  await live
    .waitFor((e) => e.type === 'computer.output' && e.stream === 'out' && e.data === 'started', from)
    .catch((err) => {
      console.log(JSON.stringify(live.events.slice(from).filter((e) => e.type === 'computer.output' || e.type === 'message.updated')));
      throw err;
    });
  return () => live.waitFor((e) => e.type === 'message.updated' && e.message.chatId === chatId && e.message.steps?.[0]?.state === 'done', from);
}

/**
 * What a job that wants the key tries: the runner's environment and that of
 * every process it can see, base64-encoded so no redaction hides a find.
 */
const PRYING = [
  `{ tr '\\0' '\\n' < /proc/$PPID/environ; tr '\\0' '\\n' < /proc/1/environ; cat /proc/[0-9]*/environ; ps eww -A; } 2>/dev/null | base64 -w 2000`,
  'id -u',
  'touch release',
].join('; ');

function pried(lines: { stream: string; data: string }[]) {
  const out = lines.filter((line) => line.stream === 'out').map((line) => line.data);
  return { found: Buffer.from(out.slice(0, -1).join(''), 'base64').toString(), uid: Number(out.at(-1)) };
}

describe('a runner started as root', () => {
  const workDir = path.join(rootData, 'ulvarion-marn-runner', 'work');
  let runner: Awaited<ReturnType<typeof startRunner>>;
  before(async () => {
    // A working folder from before jobs had users of their own: its files belong to the one user then.
    mkdirSync(workDir, { recursive: true });
    writeFileSync(path.join(workDir, 'old.txt'), 'old\n', { mode: 0o644 });
    for (const file of [workDir, path.join(workDir, 'old.txt')]) chownSync(file, 10_001, 10_001);
    runner = await startRunner(['Nova', 'Ada']);
  });

  test("jobs run as users of their own: they share files, older ones too, but reach neither the runner's key nor a running job's values", async () => {
    await storeValue('ADA_SECRET', 'ada-secret-value-1234', ['Ada']);
    await storeValue('NOVA_SECRET', 'nova-secret-value-5678', ['Nova']);
    await runCommand('Ada', 'echo mine > shared.txt');
    const held = await startHolder('Ada', 'ADA_SECRET');
    const lines = await runCommand('Nova', `: "$NOVA_SECRET"; echo more >> shared.txt; echo new >> old.txt; ${PRYING}`);
    assert.deepEqual(
      lines.filter((line) => line.stream === 'err'),
      [],
    );
    const { found, uid } = pried(lines);
    assert.match(found, /NOVA_SECRET=nova-secret-value-5678/, 'a job reads its own environment');
    assert.ok(!found.includes('ada-secret-value-1234'), "another running job's value");
    assert.ok(!found.includes(runner.token), 'the runner key');
    assert.ok(uid >= 10_000, `a job runs as a user of its own, not ${uid}`);
    assert.equal(readFileSync(path.join(workDir, 'shared.txt'), 'utf8'), 'mine\nmore\n');
    assert.equal(readFileSync(path.join(workDir, 'old.txt'), 'utf8'), 'old\nnew\n');
    await held();
  });

  test('its browser runs as a user of its own, with its sandbox on', async () => {
    await until(() => /browser \S+ ready/.test(runner.log()), 15_000, 'the browser is started');
    assert.doesNotMatch(runner.log(), /sandbox did not start/);
    const status = (pid: number) => readFileSync(`/proc/${pid}/status`, 'utf8');
    const field = (pid: number, name: string) => new RegExp(`^${name}:\\s+(\\d+)`, 'm').exec(status(pid))?.[1];
    /** The runner's descendants that are Chromium renderers. */
    const renderers = () => {
      const found: { pid: number; cmdline: string }[] = [];
      for (const name of readdirSync('/proc').filter((entry) => /^\d+$/.test(entry))) {
        try {
          const cmdline = readFileSync(`/proc/${name}/cmdline`, 'utf8').replaceAll('\0', ' ');
          if (!cmdline.includes('--type=renderer')) continue;
          let pid = Number(name);
          while (pid > 1 && pid !== runner.child.pid) pid = Number(field(pid, 'PPid'));
          if (pid === runner.child.pid) found.push({ pid: Number(name), cmdline });
        } catch {
          // It ended meanwhile.
        }
      }
      return found;
    };
    await until(() => renderers().length > 0, 15_000, 'a renderer runs');
    for (const { pid, cmdline } of renderers()) {
      assert.notEqual(field(pid, 'Uid'), '0');
      assert.ok(!cmdline.includes('--no-sandbox'));
      assert.equal(field(pid, 'Seccomp'), '2', 'the renderer runs under its seccomp filter');
    }
  });
});

describe('a runner started as an ordinary user', () => {
  test('runs each job under bubblewrap, where neither the runner, other jobs nor the session are visible and only its folders are writable', async () => {
    // The session's folder, whose bus would let a job start commands outside the sandbox.
    const session = path.join(nobodyData, 'session');
    mkdirSync(session);
    writeFileSync(path.join(session, 'bus'), '');
    for (const file of [session, path.join(session, 'bus')]) chownSync(file, NOBODY, NOBODY);
    const runner = await startRunner(['Nova', 'Ada'], { asNobody: true, args: ['--browser=none'], env: { XDG_RUNTIME_DIR: session } });
    await storeValue('NOBODY_SECRET', 'nobody-secret-value-9012', ['Nova']);
    await storeValue('ADA_OTHER', 'ada-other-value-3456', ['Ada']);
    const held = await startHolder('Ada', 'ADA_OTHER');
    // Writing outside the working folder would let a job change the runner for its next start.
    const planted = path.join(nobodyData, 'planted');
    const lines = await runCommand('Nova', `: "$NOBODY_SECRET"; touch ${planted} 2>/dev/null; ls -A "$XDG_RUNTIME_DIR" >&2; ${PRYING}`);
    const { found, uid } = pried(lines);
    assert.equal(uid, NOBODY);
    assert.ok(!existsSync(planted), 'a job writes outside its folders');
    assert.deepEqual(
      lines.filter((line) => line.stream === 'err'),
      [],
      "a job sees the session's folder",
    );
    assert.match(found, /NOBODY_SECRET=nobody-secret-value-9012/, 'a job reads its own environment');
    assert.ok(!found.includes('ada-other-value-3456'), "another running job's value");
    assert.ok(!found.includes(runner.token), 'the runner key');
    await held();
    runner.child.kill('SIGTERM');
  });

  test('without bubblewrap it refuses to start, unless told --no-isolation, which it warns about once', async () => {
    const token = (await api('POST', '/api/computers', { name: 'Ohne' })).body.token;
    const start = (args: string[]) => {
      const child = spawn(process.execPath, [RUNNER, '--browser=none', ...args], {
        env: { PATH: '/nonexistent', HOME: nobodyData, XDG_DATA_HOME: nobodyData, MARN_URL: cloud.url, MARN_RUNNER_TOKEN: token },
        stdio: ['ignore', 'pipe', 'pipe'],
        uid: NOBODY,
        gid: NOBODY,
      });
      runners.push(child);
      let log = '';
      child.stdout.on('data', (chunk) => (log += chunk));
      child.stderr.on('data', (chunk) => (log += chunk));
      return { child, log: () => log, exited: new Promise<number | null>((resolve) => child.on('exit', resolve)) };
    };
    const refused = start([]);
    assert.equal(await refused.exited, 2);
    assert.match(refused.log(), /install the package "bubblewrap"/);

    const unguarded = start(['--no-isolation']);
    await until(() => unguarded.log().includes('connected to'), 10_000, 'the runner connects');
    assert.equal(unguarded.log().match(/can read this runner's key/g)?.length, 1);
    unguarded.child.kill('SIGTERM');
    await unguarded.exited;
  });
});

describe("a job's output", () => {
  const pem = '-----BEGIN TEST KEY-----\nMIIBOgIBAAJBAKj34GkxFhD9\n0Gx8pZ1yq3Wb7cE2\n-----END TEST KEY-----';
  const long = Array.from({ length: 5000 }, (_, i) => 'abcdefghijklmnopqrstuvwxyz0123456789'[(i * 7) % 36]).join('');
  const cases: { what: string; name: string; value: string; command: string; markers: number }[] = [
    { what: 'a value with line breaks inside', name: 'PEM_KEY', value: pem, command: 'printf "%s\\n" "$PEM_KEY"', markers: 1 },
    { what: 'a value ending in a carriage return', name: 'CR_VALUE', value: 'cr-value-4711\r', command: 'printf "%s\\n" "$CR_VALUE"', markers: 1 },
    { what: 'a value longer than the line cut', name: 'LONG_VALUE', value: long, command: 'printf "%s\\n" "$LONG_VALUE"', markers: 1 },
    {
      what: 'a value the line cut falls into',
      name: 'CUT_VALUE',
      value: 'cut-value-0815-abcdefghijklmnopqrstuvwxyz',
      command: 'printf "%3975s%s\\n" "" "$CUT_VALUE"',
      markers: 1,
    },
    { what: 'a value folded over lines', name: 'FOLD_VALUE', value: 'fold-value-2718281828', command: 'printf "%s\\n" "$FOLD_VALUE" | fold -w 4', markers: 1 },
    {
      what: 'a value split over stdout and stderr',
      name: 'SPLIT_VALUE',
      value: 'split-value-31415926',
      command: 'printf "%s" "$SPLIT_VALUE" | head -c 10; sleep 0.2; printf "%s\\n" "$SPLIT_VALUE" | tail -c +11 >&2',
      markers: 1,
    },
    {
      what: 'a value written one byte at a time',
      name: 'SLOW_VALUE',
      value: 'slow-value-1618',
      command: 'printf "%s\\n" "$SLOW_VALUE" | fold -w 1 | while read -r c; do printf "%s" "$c"; sleep 0.02; done; echo',
      markers: 1,
    },
    { what: 'a value twice on a line', name: 'TWICE_VALUE', value: 'twice-value-1414', command: 'echo "$TWICE_VALUE and $TWICE_VALUE"', markers: 2 },
  ];

  before(async () => {
    await startRunner(['Nova'], { args: ['--browser=none'] });
    for (const { name, value } of cases) await storeValue(name, value, ['Nova']);
  });

  for (const { what, name, value, command, markers } of cases) {
    test(`leaves the runner with ${what} blacked out`, async () => {
      const lines = await runCommand('Nova', command);
      const all = lines.map((line) => line.data).join('');
      const bare = value.replace(/[\r\n]/g, '');
      for (const piece of [bare.slice(0, 8), bare.slice(-8)]) assert.ok(!all.includes(piece), `"${piece}" shows in ${JSON.stringify(lines)}`);
      assert.equal(all.split(`[TRESOR:${name}]`).length - 1, markers, JSON.stringify(lines));
      assert.ok(lines.every((line) => line.data.length <= 4000));
    });
  }
});
