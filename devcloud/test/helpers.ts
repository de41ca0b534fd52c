import { createHash, randomBytes } from 'node:crypto';
import { chmodSync, mkdtempSync } from 'node:fs';
import type { AddressInfo } from 'node:net';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { Compile } from 'typebox/compile';
import { LiveEvent as LiveEventSchema } from '../../contract/index.ts';
import type { HubSettings } from '../src/domain/hub-relay.ts';
import type { App } from '../src/app-type.ts';
import { buildApp } from '../src/app.ts';
import type { Clock, Pace, SpeechSettings } from '../src/cloud.ts';
import { openDatabase, type Db } from '../src/db.ts';

export interface TestCloud {
  url: string;
  app: App;
  db: Db;
  close(): Promise<void>;
}

/** A settable clock: real time plus an offset that tests move forward. */
export function shiftingClock(): Clock & { advance(ms: number): void } {
  let offset = 0;
  return { now: () => Date.now() + offset, advance: (ms) => (offset += ms) };
}

/**
 * A data folder for a runner started by a test. Started as root, the runner runs its jobs as other
 * users, who must reach the working folder inside, so the folder is open to them.
 */
export function runnerDataHome(name: string): string {
  const dataHome = mkdtempSync(path.join(tmpdir(), `marn-${name}-`));
  chmodSync(dataHome, 0o755);
  return dataHome;
}

/** A fresh cloud on an in-memory database, listening on a free loopback port. */
export async function startCloud(
  options: {
    clock?: Clock;
    pace?: Partial<Pace>;
    webRoot?: string;
    releasesDir?: string;
    speech?: SpeechSettings;
    testRoutes?: boolean;
    hub?: HubSettings;
  } = {},
): Promise<TestCloud> {
  const db = openDatabase(':memory:');
  const app = buildApp({
    db,
    pace: { replyMs: 2, ...options.pace },
    clock: options.clock,
    webRoot: options.webRoot,
    releasesDir: options.releasesDir,
    speech: options.speech,
    testRoutes: options.testRoutes,
    hub: options.hub,
  });
  await app.listen({ port: 0, host: '127.0.0.1' });
  const { port } = app.server.address() as AddressInfo;
  return {
    url: `http://127.0.0.1:${port}`,
    app,
    db,
    async close() {
      await app.close();
      db.close();
    },
  };
}

export function pkcePair() {
  const secret = randomBytes(32).toString('base64url');
  const challenge = createHash('sha256').update(secret).digest('base64url');
  return { secret, challenge };
}

export interface Reply {
  status: number;
  body: any;
}

/** One JSON call; `body` may be a value (sent as JSON) or a raw text. */
export async function call(
  url: string,
  method: string,
  path: string,
  options: { token?: string; workspace?: string; body?: unknown; raw?: string; headers?: Record<string, string> } = {},
): Promise<Reply> {
  const headers: Record<string, string> = { ...options.headers };
  if (options.token) headers.authorization = `Bearer ${options.token}`;
  if (options.workspace) headers['x-marn-workspace'] = options.workspace;
  let body: string | undefined = options.raw;
  if (options.body !== undefined) {
    headers['content-type'] = 'application/json';
    body = JSON.stringify(options.body);
  }
  const res = await fetch(url + path, { method, headers, body, redirect: 'manual' });
  const text = await res.text();
  let parsed: unknown = null;
  try {
    parsed = text ? JSON.parse(text) : null;
  } catch {
    parsed = text;
  }
  return { status: res.status, body: parsed };
}

/** The frame read of a computer's browser as one person, in their workspace unless another is named. */
export async function readFrame(url: string, session: Pick<Session, 'token' | 'workspace'>, computerId: string, workspace = session.workspace) {
  const res = await fetch(`${url}/api/computers/${computerId}/browser/frame`, {
    headers: { authorization: `Bearer ${session.token}`, 'x-marn-workspace': workspace },
  });
  return { status: res.status, bytes: Buffer.from(await res.arrayBuffer()) };
}

/** Starts a desktop sign-in and answers the sign-in page's redirect for the given decision. */
export async function startSignIn(url: string, email: string, decision: 'allow' | 'deny' = 'allow') {
  const { secret, challenge } = pkcePair();
  const start = await call(url, 'POST', '/auth/desktop/start', {
    body: { challenge, returnTo: 'http://127.0.0.1:45678/callback' },
  });
  const { loginId, loginUrl } = start.body;
  const res = await fetch(loginUrl, {
    method: 'POST',
    headers: { 'content-type': 'application/x-www-form-urlencoded' },
    body: new URLSearchParams({ email, decision }).toString(),
    redirect: 'manual',
  });
  const location = new URL(res.headers.get('location') ?? 'http://invalid/');
  return { loginId, secret, status: res.status, location };
}

export interface Session {
  token: string;
  me: string;
  workspace: string;
  boot: any;
}

/** Signs a person in through the whole flow and loads their bootstrap record. */
export async function signIn(url: string, email = 'ada.lovelace@example.org'): Promise<Session> {
  const { loginId, secret, location } = await startSignIn(url, email);
  const exchange = await call(url, 'POST', '/auth/desktop/exchange', {
    body: { loginId, code: location.searchParams.get('code'), secret, device: 'Desktop-App' },
  });
  const token = exchange.body.token as string;
  const boot = (await call(url, 'GET', '/api/bootstrap', { token })).body;
  return { token, me: boot.me, workspace: boot.workspace.id, boot };
}

/** Calls of the cloud as one person, in the workspace of that session. */
export const caller =
  (url: string, session: Pick<Session, 'token' | 'workspace'>) =>
  (method: string, path: string, body?: unknown): Promise<Reply> =>
    call(url, method, path, { token: session.token, workspace: session.workspace, body });

/** A machine report as a runner sends it with its hello. */
export const RUNNER_HELLO = { host: 'test', os: 'Linux', cpu: 2, ram: '4 GB', docker: false, version: '1.0.0' };

/**
 * A new computer whose runner (played by the test with the key) said hello, and the owner's
 * first bot working on it without asking, with that bot's chat.
 */
export async function botOnComputer(url: string, owner: Session, name: string) {
  const as = caller(url, owner);
  const { computer, token } = (await as('POST', '/api/computers', { name })).body;
  await call(url, 'POST', '/runner/hello', { token, body: RUNNER_HELLO });
  const botId = owner.boot.bots[0].id as string;
  const assigned = await as('PATCH', `/api/bots/${botId}`, { computerId: computer.id, askCommands: false });
  if (assigned.status !== 200) throw new Error(`the bot did not move to the computer: ${JSON.stringify(assigned.body)}`);
  const chatId = (await as('POST', `/api/bots/${botId}/chat`)).body.chat.id as string;
  return { token: token as string, botId, chatId };
}

/** Signs a second person in and has them join the owner's workspace by an invite, as a member. */
export async function joinAsMember(url: string, owner: Session, email: string): Promise<Session> {
  const person = await signIn(url, email);
  const { code } = (await caller(url, owner)('POST', '/api/invites', { role: 'member' })).body;
  await call(url, 'POST', '/api/invites/join', { token: person.token, body: { code } });
  return { ...person, workspace: owner.workspace };
}

export type LiveEvent = { type: string } & Record<string, any>;

const liveEvent = Compile(LiveEventSchema);

/** An event-stream reader that keeps every `marn` event it receives. */
export async function openEvents(url: string, session: Pick<Session, 'token' | 'workspace'>) {
  const controller = new AbortController();
  const res = await fetch(`${url}/api/events`, {
    headers: { authorization: `Bearer ${session.token}`, 'x-marn-workspace': session.workspace },
    signal: controller.signal,
  });
  if (res.status !== 200 || !res.body) throw new Error(`event stream answered ${res.status}`);
  const events: LiveEvent[] = [];
  /** Events that do not match the contract; waiting fails once there is one. */
  const strays: unknown[] = [];
  const waiters = new Set<() => void>();
  const reader = res.body.pipeThrough(new TextDecoderStream()).getReader();
  /** Settles when the server ends the stream. */
  const ended = (async () => {
    let buffer = '';
    for (;;) {
      const { value, done } = await reader.read();
      if (done) return;
      buffer += value;
      for (let end = buffer.indexOf('\n\n'); end >= 0; end = buffer.indexOf('\n\n')) {
        const block = buffer.slice(0, end);
        buffer = buffer.slice(end + 2);
        const lines = block.split('\n');
        if (!lines.includes('event: marn')) continue;
        const data = lines
          .filter((line) => line.startsWith('data: '))
          .map((line) => line.slice(6))
          .join('\n');
        const event = JSON.parse(data);
        if (!liveEvent.Check(event)) strays.push(event);
        events.push(event);
        for (const wake of waiters) wake();
      }
    }
  })().catch(() => {});

  /** Waits until an event at index `from` or later matches, and answers it. */
  function waitFor(match: (event: LiveEvent) => boolean, from = 0, timeoutMs = 5000): Promise<LiveEvent> {
    return new Promise((resolve, reject) => {
      const check = () => {
        if (strays.length > 0) {
          clearTimeout(timer);
          waiters.delete(check);
          reject(new Error(`an event does not match the contract: ${JSON.stringify(strays[0])}`));
          return;
        }
        const found = events.slice(from).find(match);
        if (!found) return;
        clearTimeout(timer);
        waiters.delete(check);
        resolve(found);
      };
      const timer = setTimeout(() => {
        waiters.delete(check);
        reject(new Error(`no matching event within ${timeoutMs} ms; got ${events.map((e) => e.type).join(', ')}`));
      }, timeoutMs);
      waiters.add(check);
      check();
    });
  }

  return { events, waitFor, ended, close: () => controller.abort() };
}

/** Polls a condition until it holds. */
export async function until(condition: () => boolean, timeoutMs = 5000, what = 'condition'): Promise<void> {
  const start = Date.now();
  while (!condition()) {
    if (Date.now() - start > timeoutMs) throw new Error(`${what} did not hold within ${timeoutMs} ms`);
    await new Promise((resolve) => setTimeout(resolve, 10));
  }
}

/** Every row of the tables (all of them when none are named), to show that a refused call changed nothing there. */
export function dumpTables(db: Db, tables: string[] = allTables(db)): string {
  return JSON.stringify(tables.map((table) => db.prepare(`SELECT * FROM "${table}" ORDER BY rowid`).all()));
}

function allTables(db: Db): string[] {
  return db.prepare("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%' ORDER BY name").pluck().all() as string[];
}
