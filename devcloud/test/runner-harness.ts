import assert from 'node:assert/strict';
import { spawn, type ChildProcess } from 'node:child_process';
import { chmodSync, chownSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { createServer, request, type ClientRequest, type IncomingMessage, type Server, type ServerResponse } from 'node:http';
import type { AddressInfo } from 'node:net';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { after, before } from 'node:test';
import { call, openEvents, signIn, startCloud, until, type Session, type TestCloud } from './helpers.ts';
import { runnerNode, runnerNodeForEveryone, runnerScript } from './runner-script.ts';

// The runner as a real child process against the real dev cloud, seen through a
// small relay that keeps every output line exactly as the runner sent it, before
// the cloud blacks anything out again.

const RUNNER = await runnerScript();
const NODE_FOR_EVERYONE = await runnerNodeForEveryone();
export const NOBODY = 65534;

export type SentLine = { stream: string; data: string };
export type UploadRecord = { seq: number; jobId: string; stream: string; text: string };

/** The lines an upload record carries. */
export const linesOf = ({ stream, text }: UploadRecord): SentLine[] => text.split('\n').map((data) => ({ stream, data }));

/** Cuts both ends of a relayed call at once, as a network that fails. */
function dropBoth(res: ServerResponse, upstream: ClientRequest) {
  upstream.destroy();
  res.destroy();
}

/** Sets up a cloud with its relay for the test file and answers what its tests use. */
export function runnerCloud() {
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
  const sent = new Map<string, SentLine[]>();
  /** The last record of the runners' uploads seen, by upload. */
  const seen = new Map<string, number>();
  /** Decides for each record of an upload on its way whether the connection drops before it goes on, or after. */
  let dropUpload: (record: UploadRecord) => 'before' | 'after' | undefined = () => undefined;
  /** The uploads on their way; while `uploadHeld`, the relay reads nothing more of them, as a cloud that does not keep up. */
  const uploads = new Set<IncomingMessage>();
  let uploadHeld = false;

  /** Passes an upload's bytes on record by record, noting the output lines the first time each record passes. */
  function uploadTap(req: IncomingMessage, res: ServerResponse, upstream: ClientRequest) {
    const upload = new URL(req.url!, 'http://relay').searchParams.get('upload')!;
    let rest = '';
    return (chunk: Buffer) => {
      const texts = (rest + chunk.toString('latin1')).split('\n');
      rest = texts.pop()!;
      for (const text of texts) {
        if (text === '') {
          upstream.write('\n');
          continue;
        }
        const record = JSON.parse(Buffer.from(text, 'latin1').toString()) as UploadRecord;
        const drop = dropUpload(record);
        if (drop === 'before') return dropBoth(res, upstream);
        upstream.write(`${text}\n`, 'latin1');
        if (record.seq > (seen.get(upload) ?? 0)) {
          seen.set(upload, record.seq);
          sent.set(record.jobId, [...(sent.get(record.jobId) ?? []), ...linesOf(record)]);
        }
        if (drop === 'after') return dropBoth(res, upstream);
      }
    };
  }

  const runners: ChildProcess[] = [];

  before(async () => {
    cloud = await startCloud({ pace: { runnerGraceMs: 3000, runnerPollMs: 1000 } });
    session = await signIn(cloud.url);
    live = await openEvents(cloud.url, session);
    relay = createServer((req, res) => {
      const headers = Object.fromEntries(
        ['authorization', 'content-type', 'content-length', 'transfer-encoding']
          .filter((name) => req.headers[name])
          .map((name) => [name, String(req.headers[name])]),
      );
      const upstream = request(cloud.url + req.url, { method: req.method, headers }, (answer) => {
        res.writeHead(answer.statusCode ?? 502, { 'content-type': answer.headers['content-type'] ?? 'text/plain' });
        answer.pipe(res);
      });
      upstream.on('error', () => res.destroy());
      // A runner that goes away takes its call to the cloud with it, as without the relay.
      res.on('close', () => upstream.destroy());
      const tap = req.url?.startsWith('/runner/upload') ? uploadTap(req, res, upstream) : undefined;
      if (tap) {
        uploads.add(req);
        req.on('close', () => uploads.delete(req));
        if (uploadHeld) req.pause();
      }
      req.on('data', (chunk: Buffer) => (tap ? tap(chunk) : upstream.write(chunk)));
      req.on('end', () => upstream.end());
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
  const chatOf = (bot: string) => session.boot.chats.find((chat: any) => chat.kind === 'bot' && chat.members.includes(botNamed(bot).id)).id as string;

  /** Starts a runner process and collects what it prints. */
  function spawnRunner(env: Record<string, string>, options: { asNobody?: boolean; args?: string[] } = {}) {
    const data = options.asNobody ? nobodyData : rootData;
    const child = spawn(options.asNobody ? NODE_FOR_EVERYONE : runnerNode, [RUNNER, ...(options.args ?? [])], {
      env: { PATH: process.env.PATH!, HOME: data, XDG_DATA_HOME: data, ...env },
      stdio: ['ignore', 'pipe', 'pipe'],
      ...(options.asNobody ? { uid: NOBODY, gid: NOBODY } : {}),
    });
    runners.push(child);
    let log = '';
    child.stdout!.on('data', (chunk) => (log += chunk));
    child.stderr!.on('data', (chunk) => (log += chunk));
    const exited = new Promise<number | null>((resolve) => child.on('exit', resolve));
    return { child, exited, log: () => log };
  }

  /** Starts the runner for a new computer that the given bots use, through the relay; as root, or as nobody. */
  async function startRunner(bots: string[], options: { asNobody?: boolean; args?: string[]; env?: Record<string, string> } = {}) {
    const { computer, token } = (await api('POST', '/api/computers', { name: 'Isoliert' })).body;
    for (const name of bots) await api('PATCH', `/api/bots/${botNamed(name).id}`, { computerId: computer.id, askCommands: false });
    const from = live.events.length;
    const runner = spawnRunner({ MARN_URL: relayUrl, MARN_RUNNER_TOKEN: token, ...options.env }, options);
    await live.waitFor((e) => e.type === 'computer.updated' && e.computer.id === computer.id && e.computer.status === 'online', from, 15_000);
    return { ...runner, token };
  }

  /** Puts a value in the vault for the given bots, named as the command will name it. */
  async function storeValue(name: string, value: string, bots: string[]) {
    const answer = await api('POST', '/api/vault', { name, value, note: '', ask: false, botIds: bots.map((bot) => botNamed(bot).id) });
    assert.equal(answer.status, 200, JSON.stringify(answer.body));
  }

  /** Has a bot run a command; answers its job id once the job is under way. */
  async function startCommand(bot: string, command: string): Promise<string> {
    const from = live.events.length;
    await api('POST', `/api/chats/${chatOf(bot)}/messages`, { text: `$ ${command}` });
    const started = await live.waitFor((e) => e.type === 'computer.output' && e.stream === 'cmd' && e.data === command, from);
    return started.jobId;
  }

  /** Waits until a bot's command in its chat since event `from` ended. */
  const ended = (bot: string, from: number) =>
    live.waitFor(
      (e) => e.type === 'message.updated' && e.message.chatId === chatOf(bot) && ['done', 'failed'].includes(e.message.steps?.[0]?.state),
      from,
      20_000,
    );

  /** Has a bot run a command to its end; answers the lines the runner sent. */
  async function runCommand(bot: string, command: string): Promise<SentLine[]> {
    const from = live.events.length;
    const jobId = await startCommand(bot, command);
    await ended(bot, from);
    return sent.get(jobId) ?? [];
  }

  /** A bot's working folder on a runner started as root, or as nobody. */
  const workOf = (bot: string, asNobody = false) => path.join(asNobody ? nobodyData : rootData, 'ulvarion-marn-runner', 'work', botNamed(bot).id);

  /**
   * Starts a command that keeps a vault value in its environment, and in its command line, until
   * a "release" file appears in its bot's working folder; answers what ends it and waits for its end.
   */
  async function startHolder(bot: string, name: string, asNobody = false) {
    const from = live.events.length;
    await startCommand(bot, `: "$${name}"; echo started; sh -c 'while [ ! -e release ]; do sleep 0.1; done' "$${name}"; rm release`);
    await live.waitFor((e) => e.type === 'computer.output' && e.stream === 'out' && e.data === 'started', from);
    return () => {
      writeFileSync(path.join(workOf(bot, asNobody), 'release'), '');
      return ended(bot, from);
    };
  }

  return {
    rootData,
    nobodyData,
    api,
    cloudUrl: () => cloud.url,
    spawnRunner,
    startRunner,
    storeValue,
    runCommand,
    startHolder,
    startCommand,
    workOf,
    botId: (name: string) => botNamed(name).id as string,
    ended,
    live: () => live,
    sentOf: (jobId: string) => sent.get(jobId) ?? [],
    dropUploadWhen: (decide: typeof dropUpload) => (dropUpload = decide),
    uploadsOpen: () => uploads.size,
    holdUpload: (held: boolean) => {
      uploadHeld = held;
      for (const req of uploads) held ? req.pause() : req.resume();
    },
  };
}
