// @ts-check
// Ulvarion Marn runner: turns this machine into a computer of a Marn Cloud workspace.
//
// It dials out to the cloud with the computer's key (nothing dials in), reports
// the machine, waits for jobs, runs each command in its working folder under a
// time limit and streams the output back line by line on one long-lived upload.
// When the cloud cannot be reached it tries again with a growing pause. It stops
// for good when the cloud refuses the key (the computer was removed or got a new
// key).
//
// No job can reach the key or another job's vault values. Started as root (as in
// the container), the runner runs each job as a user of its own from a pool,
// all in one group that owns the working folder, so files stay shared while
// processes do not. Started as an ordinary user, it runs each job under
// bubblewrap in a process namespace of its own, where neither the runner nor
// other jobs are visible; without bubblewrap it refuses to start unless told
// --no-isolation. Vault values are blacked out of the output here already, on
// the raw bytes, before lines are split or cut.
//
// It also drives a headless Chromium for the bots and for people who take it
// over: the browser found on PATH, or the one named with --browser=PATH
// (--browser=none for none). It talks to it over the DevTools protocol through
// --remote-debugging-pipe. While someone watches it (the cloud says so), it
// streams the page as JPEG pictures whenever the page changes; while nobody
// does, it takes no pictures and only tells the cloud the address after each
// action and page load. Started as root, the browser runs as a user of its own.
//
// Environment: MARN_URL (the cloud), MARN_RUNNER_TOKEN (the key).
// No dependencies; runs on Node.js 20 and 22, in the runner container or directly.

import { spawn, spawnSync } from 'node:child_process';
import { randomBytes } from 'node:crypto';
import {
  accessSync,
  chmodSync,
  chownSync,
  constants,
  existsSync,
  lstatSync,
  mkdirSync,
  mkdtempSync,
  readdirSync,
  readFileSync,
  rmSync,
  statSync,
} from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { StringDecoder } from 'node:string_decoder';

const RUNNER_VERSION = '1.0.0';
const KEY_PATTERN = /^[a-z]{3}_[A-Za-z0-9_-]{43}$/;
/** Hosts the key may be sent to over plain http: this machine, or the host seen from a container. */
const LOCAL_HOSTS = new Set(['127.0.0.1', 'localhost', '[::1]', 'host.docker.internal', 'host.containers.internal']);
const POLL_TIMEOUT_MS = 90_000;
const MAX_JOB_MS = 60 * 60_000;
const LINE_MAX = 4000;
/** The most lines the cloud takes in one record of the upload. */
const RECORD_LINES = 2000;
/** A record as JSON stays well under the cloud's limit for one (1 MiB). */
const RECORD_BYTES = 512 * 1024;
/**
 * Lines of one stream in a row go up in records of about this many characters at most. Longer
 * texts get memory of their own, here and in the cloud, fresh from the system each time, and
 * that cost more than all the rest of sending them.
 */
const RECORD_CHARS = 60 * 1024;
/**
 * Above this much output the cloud has not taken yet, the commands' output waits in their pipes,
 * as a program printing to a slow terminal waits: the runner holds no more than this, and what
 * a person sees lags the command by no more than this.
 */
const WAITING_MAX_BYTES = 256 * 1024;
/**
 * Output that comes soon after the last lines went up waits this long to go with what follows:
 * a busy command then goes up in a few large bursts rather than one per read of its pipe.
 */
const GATHER_MS = 10;
const BACKOFF_MAX_MS = 30_000;
const PAGE = { width: 1280, height: 800 };
const BROWSER_CALL_MS = 15_000;
const LOAD_WAIT_MS = 10_000;
const JPEG_QUALITY = 70;
const BROWSER_NAMES = ['chromium', 'chromium-browser', 'google-chrome'];
/** Started as root: the group that owns the working folder and every job's processes (the Dockerfile names it marn). */
const JOB_GROUP = 10001;
/** Started as root: the browser's user, apart from the jobs'. */
const BROWSER_USER = 10002;
/** Started as root: the users jobs run as, one per running job. */
const JOB_USERS = Array.from({ length: 32 }, (_, i) => 10010 + i);
/**
 * A job under bubblewrap sees the file system read-only (it cannot change the
 * runner or the user's files), a /tmp of its own and a fresh /proc in a process
 * namespace of its own; the folders it may write are bound in on top.
 */
const BWRAP_ARGS = [
  '--ro-bind',
  '/',
  '/',
  '--dev-bind',
  '/dev',
  '/dev',
  '--proc',
  '/proc',
  '--tmpfs',
  '/tmp',
  '--unshare-pid',
  '--die-with-parent',
  '--new-session',
];

class KeyRefused extends Error {}

/**
 * @param {string} message
 * @returns {never}
 */
function fail(message) {
  console.error(`runner: ${message}`);
  process.exit(2);
}

function cloudUrl() {
  const raw = (process.env.MARN_URL ?? '').replace(/\/+$/, '');
  let url;
  try {
    url = new URL(raw);
  } catch {
    fail('MARN_URL must be the address of Marn Cloud.');
  }
  const local = url.protocol === 'http:' && LOCAL_HOSTS.has(url.hostname);
  if (url.protocol !== 'https:' && !local) fail('MARN_URL must use https (plain http only on this machine).');
  return raw;
}

/**
 * The first executable of these names on PATH, or null.
 * @param {string[]} names
 */
function findOnPath(names) {
  for (const dir of (process.env.PATH ?? '').split(path.delimiter)) {
    for (const name of names) {
      try {
        accessSync(path.join(dir, name), constants.X_OK);
        return path.join(dir, name);
      } catch {
        // Not here.
      }
    }
  }
  return null;
}

/**
 * @typedef {{ kind: 'users' } | { kind: 'none' } | { kind: 'bwrap', bwrap: string, hidden: string[] }} Isolation
 */

/**
 * How jobs are kept from the runner and from each other: "users" when started
 * as root, "bwrap" as an ordinary user, "none" only when asked for.
 * @returns {Isolation}
 */
function chooseIsolation() {
  if (process.getuid?.() === 0) return { kind: 'users' };
  if (process.argv.includes('--no-isolation')) {
    console.error("runner: started with --no-isolation: every job can read this runner's key and the vault values of other running jobs.");
    return { kind: 'none' };
  }
  const bwrap = findOnPath(['bwrap']);
  /** @type {(why: string) => never} */
  const refuse = (why) => fail(`${why}; without it every job could read this runner's key. Or start with --no-isolation to accept that.`);
  if (!bwrap) refuse('jobs run under bubblewrap, which is not installed: install the package "bubblewrap" (Debian: sudo apt install bubblewrap)');
  const probe = spawnSync(bwrap, [...BWRAP_ARGS, '--', '/bin/true'], { stdio: 'ignore', timeout: 10_000 });
  if (probe.status !== 0) refuse('bubblewrap cannot make a sandbox on this machine (are user namespaces switched off?)');
  // The session's folder holds its bus, through which a job could start commands outside the sandbox.
  const hidden = /** @type {string[]} */ ([process.env.XDG_RUNTIME_DIR].filter((dir) => dir && existsSync(dir)));
  return { kind: 'bwrap', bwrap, hidden };
}

const baseUrl = cloudUrl();
// The key lives in this variable only. The environment the process started
// with keeps a copy, which jobs cannot reach: they run as other users or in a
// process namespace of their own.
const key = process.env.MARN_RUNNER_TOKEN ?? '';
if (!KEY_PATTERN.test(key)) fail("MARN_RUNNER_TOKEN must hold the computer's runner key.");
delete process.env.MARN_RUNNER_TOKEN;

const isolation = chooseIsolation();
const inContainer = process.env.MARN_RUNNER_IN_CONTAINER === '1';
// Root's own home is closed to the jobs' users.
const dataHome = process.env.XDG_DATA_HOME || (isolation.kind === 'users' ? '/var/lib' : path.join(os.homedir(), '.local', 'share'));
const workDir = inContainer ? '/work' : path.join(dataHome, 'ulvarion-marn-runner', 'work');
/** The jobs' home folder, shared like the working folder; without isolation, the user's own. */
const jobHome = inContainer ? '/home/marn' : path.join(dataHome, 'ulvarion-marn-runner', 'home');
if (isolation.kind === 'users') {
  // Files jobs make are writable by the group, so the next job's user may change them.
  process.umask(0o002);
  if (!inContainer) checkPoolUnused();
  for (const dir of [workDir, jobHome]) shareFolder(dir);
} else {
  for (const dir of isolation.kind === 'bwrap' ? [workDir, jobHome] : [workDir]) mkdirSync(dir, { recursive: true });
}

/** The pool's ids must not belong to anyone on this machine: jobs would act as them. */
function checkPoolUnused() {
  /** @param {string} file */
  const ids = (file) =>
    readFileSync(file, 'utf8')
      .split('\n')
      .map((line) => Number(line.split(':')[2]));
  const taken = [...ids('/etc/passwd').filter((id) => id === BROWSER_USER || JOB_USERS.includes(id)), ...ids('/etc/group').filter((id) => id === JOB_GROUP)];
  if (taken.length > 0)
    fail(`the ids ${taken.join(', ')} already belong to users or groups of this machine; the runner needs ${JOB_GROUP} to ${JOB_USERS.at(-1)} for its jobs.`);
}

/**
 * Makes a folder the jobs share: owned by their group, which may write, and reachable for them.
 * @param {string} dir
 */
function shareFolder(dir) {
  mkdirSync(dir, { recursive: true });
  const stat = statSync(dir);
  // A folder from before jobs had users of their own: hand over what is in it.
  // No job of the pool has run in it yet (they cannot change the folder's group
  // or mode), so none can swap in links while it is walked.
  if (stat.gid !== JOB_GROUP || (stat.mode & 0o2070) !== 0o2070) shareTree(dir);
  chownSync(dir, 0, JOB_GROUP);
  chmodSync(dir, 0o2770);
  for (let up = path.dirname(dir); ; up = path.dirname(up)) {
    if ((statSync(up).mode & 0o001) === 0)
      fail(`jobs cannot reach ${dir}: ${up} is closed to other users. Open it (chmod o+x) or set XDG_DATA_HOME to another folder.`);
    if (up === path.dirname(up)) return;
  }
}

/**
 * Gives a file, and everything in a folder, to the jobs' group with the owner's rights.
 * @param {string} file
 */
function shareTree(file) {
  const stat = lstatSync(file);
  if (stat.isSymbolicLink()) return;
  chownSync(file, stat.uid, JOB_GROUP);
  const mode = stat.mode & 0o7777;
  chmodSync(file, mode | ((mode & 0o700) >> 3) | (stat.isDirectory() ? 0o2000 : 0));
  if (stat.isDirectory()) for (const name of readdirSync(file)) shareTree(path.join(file, name));
}

/** The running jobs' child processes, to stop them with the runner. */
const children = new Set();
let stopping = false;

/**
 * One call to the cloud; answers its JSON, or null for an empty answer.
 * @param {string} method
 * @param {string} route
 * @param {unknown} [body]
 * @returns {Promise<any>}
 */
async function cloud(method, route, body, timeoutMs = 30_000) {
  const res = await fetch(baseUrl + route, {
    method,
    headers: { authorization: `Bearer ${key}`, ...(body === undefined ? {} : { 'content-type': 'application/json' }) },
    body: body === undefined ? undefined : JSON.stringify(body),
    signal: AbortSignal.timeout(timeoutMs),
  });
  if (res.status === 401) throw new KeyRefused();
  if (!res.ok) throw new Error(`${method} ${route} answered ${res.status}`);
  const text = await res.text();
  return text ? JSON.parse(text) : null;
}

/**
 * A call that a dropped connection must not lose (a lost picture stays on the person's
 * screen until the page changes again): on a network failure, such as a kept-alive
 * connection the cloud had just closed, it goes out once more on a fresh one.
 * @param {string} method
 * @param {string} route
 * @param {unknown} [body]
 */
async function cloudOnceMore(method, route, body) {
  try {
    return await cloud(method, route, body);
  } catch (error) {
    if (!(error instanceof TypeError)) throw error;
    return cloud(method, route, body);
  }
}

function osName() {
  try {
    const pretty = /^PRETTY_NAME="?([^"\n]*)"?$/m.exec(readFileSync('/etc/os-release', 'utf8'));
    if (pretty) return pretty[1];
  } catch {
    // No os-release: fall back to the kernel's name.
  }
  return `${os.type()} ${os.release()}`;
}

function machineReport() {
  return {
    host: os.hostname().slice(0, 255),
    os: osName().slice(0, 255),
    cpu: os.cpus().length,
    ram: `${Math.round(os.totalmem() / 1024 ** 3)} GB`,
    docker: inContainer,
    version: inContainer ? '' : RUNNER_VERSION,
  };
}

/**
 * The pause before the next try after `failures` failed ones in a row.
 * @param {number} failures
 */
const backoff = (failures) => Math.min(BACKOFF_MAX_MS, 1000 * 2 ** (failures - 1));

/** The blank line each upload opens with. */
const OPENING = new Uint8Array([10]);

/**
 * The one long-lived connection that carries the jobs' output up to the cloud: a
 * streaming POST of numbered, newline-delimited JSON records, while the cloud answers
 * on the same call which records it took. A record stays here until then, and each new
 * connection starts with those not taken yet; the cloud knows a record it took before
 * by its number. Lines that arrive in one turn of the event loop go up together, and
 * so do those that arrive within `GATHER_MS` after lines went up.
 */
/** @typedef {{ stream: string, text: string }} OutputRun Lines of one stream in a row, joined by their line breaks. */
/** @typedef {{ seq: number, bytes: Buffer }} UploadRecord */

class Upload {
  constructor() {
    /** Names this run's upload, so the cloud tells records sent again from new ones. */
    this.id = randomBytes(18).toString('base64url');
    this.seq = 0;
    this.acked = 0;
    /** @type {UploadRecord[]} Records sent or to send that the cloud has not taken yet, in order. */
    this.unacked = [];
    this.unackedBytes = 0;
    /** @type {Set<() => void>} Called once the cloud took enough that more output may come. */
    this.roomWaiters = new Set();
    /** @type {Map<string, OutputRun[]>} Lines not yet in a record, by job. */
    this.pending = new Map();
    this.flushing = false;
    /** When lines last went into records. */
    this.flushed = Number.NEGATIVE_INFINITY;
    /** @type {Map<string, number>} Each job's last record, until its end waits for it. */
    this.lastOf = new Map();
    /** @type {Set<{ seq: number, resolve: () => void }>} */
    this.waiters = new Set();
    /** @type {ReadableStreamDefaultController<Uint8Array> | null} The open connection's body, or null between connections. */
    this.body = null;
    this.started = false;
  }

  /**
   * `text`: one or more lines of the stream, joined by their line breaks.
   * @param {string} jobId
   * @param {string} stream
   * @param {string} text
   */
  add(jobId, stream, text) {
    const shown = shownLines(text);
    const runs = this.pending.get(jobId) ?? [];
    const last = runs.at(-1);
    if (last?.stream === stream && last.text.length + shown.length < RECORD_CHARS) last.text += `\n${shown}`;
    else runs.push({ stream, text: shown });
    this.pending.set(jobId, runs);
    if (this.flushing) return;
    this.flushing = true;
    const wait = this.flushed + GATHER_MS - performance.now();
    if (wait > 0) setTimeout(() => this.flush(), wait);
    else setImmediate(() => this.flush());
  }

  flush() {
    this.flushing = false;
    this.flushed = performance.now();
    for (const [jobId, runs] of this.pending) {
      for (let { stream, text } of runs) {
        for (let end = breakAfter(text, RECORD_LINES); end >= 0; end = breakAfter(text, RECORD_LINES)) {
          this.send(jobId, stream, text.slice(0, end));
          text = text.slice(end + 1);
        }
        this.send(jobId, stream, text);
      }
    }
    this.pending.clear();
  }

  /**
   * @param {string} jobId
   * @param {string} stream
   * @param {string} text lines joined by line breaks
   */
  send(jobId, stream, text) {
    const bytes = Buffer.from(`${JSON.stringify({ seq: this.seq + 1, kind: 'output', jobId, stream, text })}\n`);
    const cut = bytes.length > RECORD_BYTES ? lineBreakNear(text, text.length >> 1) : -1;
    if (cut >= 0) {
      this.send(jobId, stream, text.slice(0, cut));
      this.send(jobId, stream, text.slice(cut + 1));
      return;
    }
    this.seq += 1;
    const record = { seq: this.seq, bytes };
    this.unacked.push(record);
    this.unackedBytes += bytes.length;
    this.lastOf.set(jobId, this.seq);
    this.body?.enqueue(record.bytes);
  }

  /**
   * Whether more output should wait; `resume` is then called once the cloud took half of what waits.
   * @param {() => void} resume
   */
  full(resume) {
    if (this.unackedBytes <= WAITING_MAX_BYTES) return false;
    this.roomWaiters.add(resume);
    return true;
  }

  /**
   * Resolves once the cloud took every line of the job given so far, so its end comes after them.
   * @param {string} jobId
   * @returns {Promise<void>}
   */
  delivered(jobId) {
    this.flush();
    const seq = this.lastOf.get(jobId) ?? 0;
    this.lastOf.delete(jobId);
    if (seq <= this.acked) return Promise.resolve();
    return new Promise((resolve) => this.waiters.add({ seq, resolve }));
  }

  /** @param {number} seq */
  acknowledge(seq) {
    if (seq <= this.acked) return;
    this.acked = seq;
    const taken = this.unacked.findIndex((record) => record.seq > seq);
    for (const record of this.unacked.splice(0, taken < 0 ? this.unacked.length : taken)) this.unackedBytes -= record.bytes.length;
    if (this.unackedBytes <= WAITING_MAX_BYTES / 2) {
      for (const resume of this.roomWaiters) resume();
      this.roomWaiters.clear();
    }
    for (const waiter of this.waiters) {
      if (waiter.seq > seq) continue;
      this.waiters.delete(waiter);
      waiter.resolve();
    }
  }

  /** Keeps a connection open, a new one with a growing pause after each that ends. */
  async keepOpen() {
    if (this.started) return;
    this.started = true;
    let failures = 0;
    while (!stopping) {
      try {
        await this.connect(() => (failures = 0));
        if (stopping) return;
        console.error('runner: the cloud ended the upload; opening it again');
      } catch (error) {
        if (error instanceof KeyRefused) return keyRefused();
        if (stopping) return;
        console.error(`runner: upload dropped (${error.message})`);
      }
      failures += 1;
      await sleep(backoff(failures));
    }
  }

  /**
   * One connection: sends the records not taken yet and those that follow, until it ends.
   * @param {() => void} onOpen
   */
  async connect(onOpen) {
    const ended = new AbortController();
    const body = new ReadableStream({
      start: (controller) => {
        // fetch sends the call only with the body's first bytes: without them, an upload
        // opened while nothing runs waits unsent until the cloud's server gives up on it.
        controller.enqueue(OPENING);
        for (const record of this.unacked) controller.enqueue(record.bytes);
        this.body = controller;
      },
    });
    try {
      // A streaming request body needs `duplex`, which the fetch types do not know yet.
      const init = /** @type {RequestInit} */ ({
        method: 'POST',
        headers: { authorization: `Bearer ${key}`, 'content-type': 'application/x-ndjson' },
        body,
        duplex: 'half',
        signal: ended.signal,
      });
      const res = await fetch(`${baseUrl}/runner/upload?upload=${this.id}`, init);
      if (res.status === 401) throw new KeyRefused();
      if (!res.ok) throw new Error(`the upload answered ${res.status}`);
      const answers = lineSplitter((text) => {
        onOpen();
        for (const answer of text.split('\n')) this.answer(JSON.parse(answer));
      });
      for await (const chunk of /** @type {ReadableStream<Uint8Array>} */ (res.body)) answers.write(chunk);
    } finally {
      this.body = null;
      ended.abort();
    }
  }

  /** @param {{ ack: number, refused?: string, skipped?: string[] }} answer */
  answer({ ack, refused, skipped }) {
    this.acknowledge(ack);
    for (const note of skipped ?? []) console.error(`runner: output dropped by the cloud: ${note}`);
    if (!refused) return;
    // Sent again, it would be refused again.
    console.error(`runner: the cloud refused output: ${refused}`);
    if (this.unacked.length > 0) this.acknowledge(this.unacked[0].seq);
  }
}

const upload = new Upload();

/**
 * Where the line break after the first `count` lines of `text` stands; -1 when it has no more lines.
 * @param {string} text
 * @param {number} count
 */
function breakAfter(text, count) {
  let at = -1;
  for (let n = 0; n < count; n++) {
    at = text.indexOf('\n', at + 1);
    if (at < 0) return -1;
  }
  return at;
}

/**
 * The line break of `text` at or after `at`, else the last one before it; -1 when it has none.
 * @param {string} text
 * @param {number} at
 */
function lineBreakNear(text, at) {
  const after = text.indexOf('\n', at);
  return after >= 0 ? after : text.lastIndexOf('\n', at);
}

/**
 * The lines of `text` as the terminal shows them: without a `\r` before their line break, and cut
 * to `LINE_MAX` characters. A busy command prints plain short lines, which stay in one string.
 * @param {string} text
 */
function shownLines(text) {
  let plain = !text.includes('\r');
  for (let start = 0; plain; ) {
    const at = text.indexOf('\n', start);
    plain = (at < 0 ? text.length : at) - start <= LINE_MAX;
    if (at < 0) break;
    start = at + 1;
  }
  if (plain) return text;
  return text
    .split('\n')
    .map((line) => line.replace(/\r$/, '').slice(0, LINE_MAX))
    .join('\n');
}

/**
 * Splits one stream's bytes at line breaks: `onLines` gets the whole lines of each read together,
 * joined by their line breaks; the last unfinished line comes with the end.
 * @param {(text: string) => void} onLines
 */
function lineSplitter(onLines) {
  const decoder = new StringDecoder('utf8');
  let rest = '';
  return {
    /** @param {Uint8Array} bytes */
    write(bytes) {
      const text = rest + decoder.write(bytes);
      const end = text.lastIndexOf('\n');
      if (end < 0) {
        rest = text;
        return;
      }
      rest = text.slice(end + 1);
      onLines(text.slice(0, end));
    },
    end() {
      rest += decoder.end();
      if (rest) onLines(rest);
      rest = '';
    },
  };
}

const STREAMS = ['out', 'err'];

/** @type {{ core: Buffer, marker: Buffer }[]} The vault values of the running jobs as the redaction looks for them: without line breaks, longest first. */
let needles = [];
/** @type {Map<string, Record<string, string>>} */
const jobValues = new Map();

/**
 * @param {string} jobId
 * @param {Record<string, string> | null} env
 */
function setJobValues(jobId, env) {
  if (env) jobValues.set(jobId, env);
  else jobValues.delete(jobId);
  needles = [...jobValues.values()]
    .flatMap((values) => Object.entries(values))
    .map(([name, value]) => ({ core: Buffer.from(value.replace(/[\r\n]/g, '')), marker: Buffer.from(`[TRESOR:${name}]`) }))
    .filter(({ core }) => core.length > 0)
    .sort((a, b) => b.core.length - a.core.length);
}

/** @typedef {{ stream: string, end: number }} StreamRun */

/**
 * Blacks out vault values in one job's raw output, stdout and stderr together in
 * the order their bytes arrive, before anything splits or cuts lines. Line
 * breaks in the output are skipped while matching, so a value that holds line
 * breaks, or that a command folded over lines, is still caught whole; a marker
 * goes to the stream the value began in. The tail that may still grow into a
 * value waits for the next read. Encoded forms of a value are not looked for.
 */
class Redactor {
  /** @param {(stream: string, bytes: Buffer) => void} emit */
  constructor(emit) {
    this.emit = emit;
    /** @type {Buffer} */
    this.held = Buffer.alloc(0);
    /** @type {StreamRun[]} Which stream the held bytes came from: runs of `stream` up to `end`. */
    this.runs = [];
  }

  /**
   * @param {string} stream
   * @param {Buffer} chunk
   */
  write(stream, chunk) {
    if (needles.length === 0 && this.held.length === 0) return this.emit(stream, chunk);
    const data = Buffer.concat([this.held, chunk]);
    this.scan(data, [...this.runs, { stream, end: data.length }], false);
  }

  end() {
    this.scan(this.held, this.runs, true);
  }

  /**
   * @param {Buffer} data
   * @param {StreamRun[]} runs
   * @param {boolean} final
   */
  scan(data, runs, final) {
    const { flat, toData } = withoutLineBreaks(data);
    const next = needles.map(() => -1);
    let from = 0;
    let search = 0;
    for (;;) {
      let best = -1;
      needles.forEach(({ core }, n) => {
        if (next[n] !== -2 && next[n] < search) next[n] = flat.indexOf(core, search);
        if (next[n] === -1) next[n] = -2;
        if (next[n] >= 0 && (best < 0 || next[n] < next[best])) best = n;
      });
      if (best < 0) break;
      const start = toData(next[best]);
      search = next[best] + needles[best].core.length;
      this.pass(data, runs, from, start);
      this.emit(/** @type {StreamRun} */ (runs.find((run) => run.end > start)).stream, needles[best].marker);
      from = toData(search - 1) + 1;
    }
    const keep = final ? flat.length : this.partialStart(flat, search);
    const cut = keep < flat.length ? toData(keep) : data.length;
    this.pass(data, runs, from, cut);
    this.held = data.subarray(cut);
    this.runs = runs.filter((run) => run.end > cut).map((run) => ({ stream: run.stream, end: run.end - cut }));
  }

  /**
   * Where the shortest end of `flat` begins that is the start of a value, or its length for none.
   * @param {Buffer} flat
   * @param {number} from
   */
  partialStart(flat, from) {
    const longest = needles[0]?.core.length ?? 0;
    const firsts = new Set(needles.map(({ core }) => core[0]));
    for (let p = Math.max(from, flat.length - longest + 1); p < flat.length; p++) {
      if (!firsts.has(flat[p])) continue;
      const tail = flat.subarray(p);
      if (needles.some(({ core }) => core.length > tail.length && core.subarray(0, tail.length).equals(tail))) return p;
    }
    return flat.length;
  }

  /**
   * Hands on `data` from `start` to `end`, a run of one stream at a time.
   * @param {Buffer} data
   * @param {StreamRun[]} runs
   * @param {number} start
   * @param {number} end
   */
  pass(data, runs, start, end) {
    let at = start;
    for (const run of runs) {
      if (at >= end) return;
      if (run.end <= at) continue;
      const until = Math.min(run.end, end);
      this.emit(run.stream, data.subarray(at, until));
      at = until;
    }
  }
}

/**
 * `data` without its line breaks, and where a byte of that sits in `data`.
 * @param {Buffer} data
 */
function withoutLineBreaks(data) {
  /** @type {{ dataStart: number, flatStart: number, length: number }[]} */
  const pieces = [];
  let flatLength = 0;
  let at = 0;
  /** @param {number} stop */
  const piece = (stop) => {
    if (stop === at) return;
    pieces.push({ dataStart: at, flatStart: flatLength, length: stop - at });
    flatLength += stop - at;
  };
  // Latin-1 keeps one character per byte, so the indexes are those of `data`.
  for (const found of data.toString('latin1').matchAll(/[\r\n]+/g)) {
    piece(found.index);
    at = found.index + found[0].length;
  }
  piece(data.length);
  const flat = Buffer.concat(pieces.map(({ dataStart, length }) => data.subarray(dataStart, dataStart + length)));
  /** @param {number} index */
  const toData = (index) => {
    let low = 0;
    let high = pieces.length - 1;
    while (low < high) {
      const middle = (low + high + 1) >> 1;
      if (pieces[middle].flatStart <= index) low = middle;
      else high = middle - 1;
    }
    return pieces[low].dataStart + index - pieces[low].flatStart;
  };
  return { flat, toData };
}

/** Users of the pool running no job, the longest idle first, and the jobs waiting for one. */
const idleUsers = [...JOB_USERS];
/** @type {(() => void)[]} */
const userWaiters = [];

/**
 * A user for a job that no process runs as, so nothing an earlier job left
 * running can reach this one. When every idle user still has processes, those
 * of the longest idle one are ended.
 */
async function takeUser() {
  while (idleUsers.length === 0) await /** @type {Promise<void>} */ (new Promise((resolve) => userWaiters.push(resolve)));
  const owners = processOwners();
  const free = idleUsers.findIndex((uid) => !owners.has(uid));
  const [uid] = idleUsers.splice(Math.max(free, 0), 1);
  if (free < 0) killProcessesOf(uid);
  return uid;
}

/** @param {number} uid */
function releaseUser(uid) {
  idleUsers.push(uid);
  userWaiters.shift()?.();
}

/** The ids of the processes of this machine (or container) by the user they run as. */
function processOwners() {
  const owners = new Map();
  for (const name of readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const { uid } = statSync(`/proc/${name}`);
      if (!owners.has(uid)) owners.set(uid, []);
      owners.get(uid).push(Number(name));
    } catch {
      // It ended meanwhile.
    }
  }
  return owners;
}

/** @param {number} uid */
function killProcessesOf(uid) {
  // A process may fork while its siblings are being killed: look again until none is left.
  for (let round = 0; round < 10; round++) {
    const pids = processOwners().get(uid) ?? [];
    if (pids.length === 0) return;
    for (const pid of pids) {
      try {
        process.kill(pid, 'SIGKILL');
      } catch {
        // Already gone.
      }
    }
  }
}

/** The environment of every job besides the runner's own, which no longer holds the key. */
function jobEnvironment() {
  if (isolation.kind === 'none') return {};
  if (isolation.kind === 'bwrap') return { HOME: jobHome };
  // Files in the working folder belong to the users of earlier jobs; git must still work on them.
  return { HOME: jobHome, USER: 'marn', LOGNAME: 'marn', GIT_CONFIG_COUNT: '1', GIT_CONFIG_KEY_0: 'safe.directory', GIT_CONFIG_VALUE_0: '*' };
}

/**
 * @typedef {{ id: string, command: string, env?: Record<string, string>, timeoutMs?: number }} Job
 */

/**
 * Starts a job's shell: as a user of its own, under bubblewrap, or as it is.
 * @param {Job} job
 * @param {number | undefined} user
 */
function startJob(job, user) {
  const shell = ['/bin/sh', '-c', job.command];
  const [file, ...args] =
    isolation.kind === 'bwrap'
      ? [
          isolation.bwrap,
          ...BWRAP_ARGS,
          ...isolation.hidden.flatMap((dir) => ['--tmpfs', dir]),
          ...[workDir, jobHome].flatMap((dir) => ['--bind', dir, dir]),
          '--chdir',
          workDir,
          '--',
          ...shell,
        ]
      : shell;
  return spawn(file, args, {
    cwd: workDir,
    // The vault values the cloud gives this command; its output is blacked out here and by the cloud.
    env: { ...process.env, ...jobEnvironment(), ...job.env },
    detached: true,
    stdio: ['ignore', 'pipe', 'pipe'],
    ...(user === undefined ? {} : { uid: user, gid: JOB_GROUP }),
  });
}

/** @param {Job} job */
async function runJob(job) {
  const user = isolation.kind === 'users' ? await takeUser() : undefined;
  setJobValues(job.id, job.env ?? {});
  try {
    await runAs(job, user);
  } finally {
    setJobValues(job.id, null);
    if (user !== undefined) releaseUser(user);
  }
}

/**
 * @param {Job} job
 * @param {number | undefined} user
 */
async function runAs(job, user) {
  const limit = Math.min(Number(job.timeoutMs) || MAX_JOB_MS, MAX_JOB_MS);
  console.log(`runner: job ${job.id} started`);
  const child = startJob(job, user);
  children.add(child);
  const lines = Object.fromEntries(STREAMS.map((stream) => [stream, lineSplitter((text) => upload.add(job.id, stream, text))]));
  const redactor = new Redactor((stream, bytes) => lines[stream].write(bytes));
  const resume = () => {
    child.stdout.resume();
    child.stderr.resume();
  };
  /**
   * @param {string} stream
   * @param {Buffer} chunk
   */
  const take = (stream, chunk) => {
    redactor.write(stream, chunk);
    if (child.stdout.isPaused() || !upload.full(resume)) return;
    child.stdout.pause();
    child.stderr.pause();
  };
  child.stdout.on('data', (chunk) => take('out', chunk));
  child.stderr.on('data', (chunk) => take('err', chunk));
  let timedOut = false;
  const timer = setTimeout(() => {
    timedOut = true;
    killTree(child);
  }, limit);
  const exitCode = await new Promise((resolve) => {
    child.on('error', (error) => {
      upload.add(job.id, 'err', `could not start: ${error.message}`);
      resolve(null);
    });
    child.on('close', (code) => resolve(code));
  });
  clearTimeout(timer);
  children.delete(child);
  redactor.end();
  for (const stream of STREAMS) lines[stream].end();
  if (timedOut) upload.add(job.id, 'err', `stopped after ${Math.round(limit / 1000)} s`);
  await upload.delivered(job.id);
  await cloud('POST', `/runner/jobs/${encodeURIComponent(job.id)}/done`, { exitCode: timedOut ? null : exitCode }).catch((error) =>
    console.error(`runner: result of ${job.id} lost: ${error.message}`),
  );
  console.log(`runner: job ${job.id} ended (${timedOut ? 'timeout' : `exit ${exitCode}`})`);
}

/**
 * Kills a job's whole process group: the shell and everything it started.
 * @param {import('node:child_process').ChildProcess} child
 */
function killTree(child) {
  try {
    process.kill(-Number(child.pid), 'SIGKILL');
  } catch {
    child.kill('SIGKILL');
  }
}

/** @type {(ms: number) => Promise<void>} */
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

/**
 * Only web pages, never the machine's own files or the browser's inner pages.
 * @param {string} url
 */
function isWebAddress(url) {
  try {
    return /^https?:\/\//i.test(url) && ['http:', 'https:'].includes(new URL(url).protocol);
  } catch {
    return false;
  }
}

function browserPath() {
  const given = process.argv.find((arg) => arg.startsWith('--browser='))?.slice('--browser='.length);
  if (given === 'none') return null;
  return given || findOnPath(BROWSER_NAMES);
}

/**
 * A scroll glides as in a desktop browser: each step covers this share of the way still to
 * go, so the page slows down as it arrives, and a watcher sees it move rather than jump.
 */
const GLIDE_SHARE = 0.35;
/** The rest of a glide once it is this short, in pixels, goes in one last step. */
const GLIDE_LAST_PX = 12;
/** The time from one step of a glide to the next. */
const GLIDE_STEP_MS = 30;
/** The longest a glide waits for the page to draw its end: a page that holds back its frames does not hold up the next action. */
const GLIDE_DRAWN_MS = 500;

/**
 * A headless Chromium driven over the DevTools protocol on its pipe: the
 * browser reads NUL-terminated JSON messages on fd 3 and writes them on fd 4.
 */
/**
 * One message of the DevTools protocol: the answer to a call when it has an `id`, else an event.
 * @typedef {{ id?: number, result?: any, error?: { message: string }, sessionId?: string, method?: string, params?: any }} DevToolsMessage
 */

class Browser {
  /**
   * Started as root, the browser runs as its own user. `sandbox` false is only
   * for that user, where the machine allows the browser no sandbox.
   * @param {string} executable
   * @param {boolean} sandbox
   */
  static async start(executable, sandbox) {
    const profile = mkdtempSync(path.join(os.tmpdir(), 'marn-browser-'));
    const asUser = isolation.kind === 'users';
    if (asUser) chownSync(profile, BROWSER_USER, BROWSER_USER);
    const args = [
      '--headless=new',
      '--remote-debugging-pipe',
      `--user-data-dir=${profile}`,
      `--window-size=${PAGE.width},${PAGE.height}`,
      '--no-first-run',
      '--no-default-browser-check',
      '--disable-gpu',
      '--disable-dev-shm-usage',
      '--hide-scrollbars',
      '--mute-audio',
      ...(sandbox ? [] : ['--no-sandbox']),
      'about:blank',
    ];
    const child = spawn(executable, args, {
      stdio: ['ignore', 'ignore', 'ignore', 'pipe', 'pipe'],
      ...(asUser ? { uid: BROWSER_USER, gid: BROWSER_USER, env: { ...process.env, HOME: profile } } : {}),
    });
    const browser = new Browser(child, profile);
    try {
      await browser.attach();
      return browser;
    } catch (error) {
      browser.close();
      throw error;
    }
  }

  /**
   * @param {import('node:child_process').ChildProcess} child
   * @param {string} profile
   */
  constructor(child, profile) {
    // Set by the owner: told when the browser ended, when a page loaded, and each new picture.
    /** @type {(() => void) | undefined} */
    this.onExit = undefined;
    /** @type {(() => void) | undefined} */
    this.onLoad = undefined;
    /** @type {((jpeg: string) => void) | undefined} */
    this.onPicture = undefined;
    this.child = child;
    this.profile = profile;
    this.nextId = 1;
    /** @type {Map<number, { resolve: (result: any) => void, reject: (error: Error) => void }>} */
    this.calls = new Map();
    this.loading = false;
    /** @type {Set<() => void>} */
    this.loaded = new Set();
    /** How far the page has still to scroll, and the glide doing it while it moves. */
    this.glideLeft = 0;
    /** @type {Promise<void> | null} */
    this.gliding = null;
    this.closed = false;
    let buffer = '';
    const fromBrowser = /** @type {import('node:stream').Readable} */ (child.stdio[4]);
    fromBrowser.setEncoding('utf8');
    fromBrowser.on('data', (chunk) => {
      buffer += chunk;
      for (let end = buffer.indexOf('\0'); end >= 0; end = buffer.indexOf('\0')) {
        this.receive(JSON.parse(buffer.slice(0, end)));
        buffer = buffer.slice(end + 1);
      }
    });
    /** Messages to the browser. */
    this.toBrowser = /** @type {import('node:stream').Writable} */ (child.stdio[3]);
    this.toBrowser.on('error', () => {});
    this.exited = new Promise((resolve) => child.once('exit', resolve));
    child.on('exit', () => {
      this.closed = true;
      // The browser's helper processes may still write there for a moment; the runner goes on either way.
      try {
        rmSync(this.profile, { recursive: true, force: true, maxRetries: 3 });
      } catch (error) {
        console.error(`runner: browser profile not removed: ${error.message}`);
      }
      for (const { reject } of this.calls.values()) reject(new Error('the browser ended'));
      this.calls.clear();
      this.onExit?.();
    });
  }

  /** @param {DevToolsMessage} message */
  receive(message) {
    if (message.id !== undefined) {
      const call = this.calls.get(message.id);
      this.calls.delete(message.id);
      if (message.error) call?.reject(new Error(message.error.message));
      else call?.resolve(message.result);
      return;
    }
    if (message.sessionId !== this.session) return;
    if (message.method === 'Page.frameStartedLoading' && message.params.frameId === this.targetId) this.loading = true;
    if (message.method === 'Page.frameStoppedLoading' && message.params.frameId === this.targetId) {
      this.loading = false;
      for (const done of this.loaded) done();
    }
    if (message.method === 'Page.loadEventFired') this.onLoad?.();
    if (message.method === 'Page.screencastFrame') {
      // Acknowledged at once: the browser sends the next picture when the page changes
      // again, and whoever takes them keeps only the latest.
      this.call('Page.screencastFrameAck', { sessionId: message.params.sessionId }).catch(() => {});
      this.onPicture?.(message.params.data);
    }
  }

  /**
   * @param {string} method
   * @param {object} [params]
   * @param {string | null} [session]
   * @returns {Promise<any>}
   */
  call(method, params = {}, session = this.session) {
    if (this.closed) return Promise.reject(new Error('the browser ended'));
    const id = this.nextId++;
    const message = { id, method, params, ...(session ? { sessionId: session } : {}) };
    return new Promise((resolve, reject) => {
      const timer = setTimeout(() => {
        this.calls.delete(id);
        reject(new Error(`${method} timed out`));
      }, BROWSER_CALL_MS);
      this.calls.set(id, {
        resolve: (value) => {
          clearTimeout(timer);
          resolve(value);
        },
        reject: (error) => {
          clearTimeout(timer);
          reject(error);
        },
      });
      this.toBrowser.write(`${JSON.stringify(message)}\0`);
    });
  }

  async attach() {
    const { targetInfos } = await this.call('Target.getTargets', {}, null);
    const page = targetInfos.find((/** @type {{ type: string, targetId: string }} */ target) => target.type === 'page');
    /** @type {string} */
    this.targetId = page ? page.targetId : (await this.call('Target.createTarget', { url: 'about:blank' }, null)).targetId;
    /** @type {string} */
    this.session = (await this.call('Target.attachToTarget', { targetId: this.targetId, flatten: true }, null)).sessionId;
    await this.call('Page.enable');
    await this.call('Emulation.setDeviceMetricsOverride', { ...PAGE, deviceScaleFactor: 1, mobile: false });
  }

  /** Waits for a page load the last action started, if any, within a limit. */
  async settle() {
    if (!this.loading) return;
    await /** @type {Promise<void>} */ (
      new Promise((resolve) => {
        const done = () => {
          clearTimeout(timer);
          this.loaded.delete(done);
          resolve();
        };
        const timer = setTimeout(done, LOAD_WAIT_MS);
        this.loaded.add(done);
      })
    );
  }

  /**
   * Carries out an action. A scroll only starts a glide, or lengthens the one under way, as a
   * further turn of the wheel does; every other action waits for the page to stop first.
   * @param {BrowserAction} action
   */
  async apply(action) {
    if (action.action !== 'scroll') await this.gliding;
    switch (action.action) {
      case 'open':
        // Checked here again: whatever the cloud sends, the browser never opens a local file.
        if (!isWebAddress(action.url)) throw new Error('only http and https addresses are opened');
        return this.call('Page.navigate', { url: action.url });
      case 'click':
        for (const type of ['mousePressed', 'mouseReleased']) {
          await this.call('Input.dispatchMouseEvent', { type, x: action.x, y: action.y, button: 'left', clickCount: 1 });
        }
        return;
      case 'back': {
        const { currentIndex, entries } = await this.call('Page.getNavigationHistory');
        if (currentIndex > 0) await this.call('Page.navigateToHistoryEntry', { entryId: entries[currentIndex - 1].id });
        return;
      }
      case 'scroll':
        this.glideLeft += action.dy;
        this.gliding ??= this.glide();
        return;
      case 'key': {
        const key =
          action.key === 'Enter'
            ? { key: 'Enter', code: 'Enter', windowsVirtualKeyCode: 13, text: '\r' }
            : { key: 'Tab', code: 'Tab', windowsVirtualKeyCode: 9 };
        await this.call('Input.dispatchKeyEvent', { type: 'keyDown', ...key });
        return this.call('Input.dispatchKeyEvent', { type: 'keyUp', key: key.key, code: key.code, windowsVirtualKeyCode: key.windowsVirtualKeyCode });
      }
      case 'type':
        return this.call('Input.insertText', { text: action.text });
      default:
        throw new Error(`unknown browser action ${/** @type {{ action: string }} */ (action).action}`);
    }
  }

  /** Turns the wheel step by step until the page has scrolled the whole way, and it shows there. */
  async glide() {
    // The browser answers a turn of the wheel only with its next picture; the next turn goes out
    // before that answer, so that the browser never idles between two pictures.
    let previous = Promise.resolve();
    try {
      while (this.glideLeft !== 0) {
        const started = performance.now();
        const left = this.glideLeft;
        const step = Math.abs(left) <= GLIDE_LAST_PX ? left : Math.round(left * GLIDE_SHARE);
        this.glideLeft -= step;
        const turned = this.call('Input.dispatchMouseEvent', { type: 'mouseWheel', x: PAGE.width / 2, y: PAGE.height / 2, deltaX: 0, deltaY: step });
        // Awaited below, where a failure ends the glide.
        turned.catch(() => {});
        await previous;
        previous = turned;
        if (this.glideLeft !== 0) {
          await sleep(GLIDE_STEP_MS - (performance.now() - started));
          continue;
        }
        await previous;
        // The page itself sees its new place a frame or two after the wheel's answer, and the next
        // action must find it there. A scroll that comes meanwhile carries the glide on.
        const drawn = this.call('Runtime.evaluate', {
          expression: 'new Promise((moved) => requestAnimationFrame(() => requestAnimationFrame(moved)))',
          awaitPromise: true,
        });
        await Promise.race([drawn, sleep(GLIDE_DRAWN_MS)]);
      }
    } catch (error) {
      console.error(`runner: browser scroll: ${error.message}`);
    } finally {
      this.glideLeft = 0;
      this.gliding = null;
    }
  }

  /**
   * Streams the page to `onPicture` while on: a picture now and one whenever it changes.
   * @param {boolean} on
   */
  screencast(on) {
    if (!on) return this.call('Page.stopScreencast');
    return this.call('Page.startScreencast', { format: 'jpeg', quality: JPEG_QUALITY, maxWidth: PAGE.width, maxHeight: PAGE.height });
  }

  async page() {
    const { targetInfo } = await this.call('Target.getTargetInfo', { targetId: this.targetId }, null);
    return { url: targetInfo.url === 'about:blank' ? '' : targetInfo.url, title: targetInfo.title === 'about:blank' ? '' : targetInfo.title };
  }

  /** Ends the browser; its profile folder goes once it has exited. */
  close() {
    this.closed = true;
    this.child.kill('SIGKILL');
    return this.exited;
  }
}

/**
 * Sends a picture of the page, or with `jpeg` undefined only its address and title, to the cloud.
 * @param {{ url: string, title: string, by: Actor, jpeg?: string }} frame
 */
function sendFrame(frame) {
  return cloudOnceMore('POST', '/runner/browser/frame', frame);
}

/**
 * Carries out the browser actions one after another, telling the cloud when each
 * is done, and streams the page while it is watched. Pictures go out one at a
 * time: one that comes while another is on its way waits in a single place,
 * where a newer one replaces it, so a slow line skips pictures instead of
 * falling behind.
 */
/**
 * Who asked for a browser action.
 * @typedef {{ kind: string, id: string }} Actor
 */
/**
 * A browser action the cloud hands on, each kind with its own fields.
 * @typedef {{ by: Actor } & ({ action: 'open', url: string } | { action: 'click', x: number, y: number } | { action: 'back' } | { action: 'scroll', dy: number } | { action: 'key', key: string } | { action: 'type', text: string })} BrowserAction
 */

/** @param {Browser} browser */
function browserDriver(browser) {
  let chain = Promise.resolve();
  let by = { kind: 'bot', id: '' };
  let watched = false;
  let streaming = Promise.resolve();
  /** @type {{ jpeg?: string } | null} The next frame to send: `{ jpeg }`, `{}` for only the address, or null. */
  let next = null;
  let sending = false;
  /** @param {string} [jpeg] */
  const show = async (jpeg) => {
    next = jpeg === undefined ? (next ?? {}) : { jpeg };
    if (sending) return;
    sending = true;
    while (next) {
      const frame = next;
      next = null;
      // One that fails leaves the next waiting one to go out all the same.
      try {
        await sendFrame({ ...(await browser.page()), by, ...frame });
      } catch (error) {
        console.error(`runner: browser picture not sent: ${error.message}`);
      }
    }
    sending = false;
  };
  // A picture still under way when the watching ended stays here.
  browser.onPicture = (jpeg) => watched && show(jpeg);
  // A load the page started by itself (a redirect, a script) shows its address too.
  browser.onLoad = () => show();
  return {
    /** @param {BrowserAction} action */
    act(action) {
      chain = chain
        .then(async () => {
          try {
            by = action.by;
            await browser.apply(action);
            await browser.settle();
            // Watched, the page's pictures follow by themselves.
            if (!watched) show();
          } finally {
            await cloudOnceMore('POST', '/runner/browser/done');
          }
        })
        .catch((error) => console.error(`runner: browser: ${error.message}`));
    },
    get watched() {
      return watched;
    },
    /**
     * Streams while `on`; never otherwise.
     * @param {boolean} on
     */
    watch(on) {
      if (on === watched) return;
      watched = on;
      streaming = streaming.then(() => browser.screencast(on)).catch((error) => console.error(`runner: browser stream: ${error.message}`));
    },
  };
}

/** Reports the machine and its browser, then carries out jobs and browser actions until a call fails. */
/** @param {() => void} onConnected */
async function serve(onConnected) {
  const hello = await cloud('POST', '/runner/hello', machineReport());
  onConnected();
  console.log(`runner: connected to ${baseUrl} as ${hello.computerId}, working in ${workDir}`);
  // Opened once the cloud knows the machine; it keeps itself open from then on.
  upload.keepOpen();
  // The browser may still be starting; the cloud hears about it once it is ready.
  browserReady
    .then(() => cloud('POST', '/runner/browser', { available: driver !== null }))
    .catch((error) => console.error(`runner: browser state not sent: ${error.message}`));
  while (!stopping) {
    const { jobs, browser, watched } = await cloud('GET', `/runner/jobs?watched=${driver?.watched ? 1 : 0}`, undefined, POLL_TIMEOUT_MS);
    for (const job of jobs) runJob(job).catch((error) => console.error(`runner: job ${job.id} failed: ${error.message}`));
    for (const action of browser ?? []) driver?.act(action);
    driver?.watch(watched === true);
  }
}

/** @type {Browser | null} The browser, when this machine has one that starts. */
let browser = null;
/** @type {ReturnType<typeof browserDriver> | null} Carries out the browser's actions and streams it; null without a browser. */
let driver = null;

async function startBrowser() {
  const executable = browserPath();
  if (!executable) return;
  try {
    browser = await Browser.start(executable, true).catch((error) => {
      if (isolation.kind !== 'users') throw error;
      // Containers commonly forbid the user namespaces the sandbox is made of.
      console.error(`runner: the browser's sandbox did not start (${error.message}); the browser runs without it, as a user of its own, never root`);
      return Browser.start(executable, false);
    });
    driver = browserDriver(browser);
    browser.onExit = () => {
      if (stopping) return;
      console.error('runner: the browser ended');
      driver = null;
      cloud('POST', '/runner/browser', { available: false }).catch(() => {});
    };
    console.log(`runner: browser ${executable} ready`);
  } catch (error) {
    console.error(`runner: no browser (${error.message})`);
  }
}

/** Settles once the browser started or turned out to be missing. */
const browserReady = startBrowser();

async function main() {
  let failures = 0;
  while (!stopping) {
    try {
      await serve(() => (failures = 0));
    } catch (error) {
      if (error instanceof KeyRefused) return keyRefused();
      if (stopping) return;
      failures += 1;
      const wait = backoff(failures);
      console.error(`runner: cloud not reachable (${error.message}); trying again in ${wait / 1000} s`);
      await sleep(wait);
    }
  }
}

function keyRefused() {
  if (stopping) return;
  console.error('runner: the cloud refused this key (the computer was removed or got a new key); stopping.');
  stop(1);
}

/** @param {number} code */
async function stop(code) {
  stopping = true;
  for (const child of children) killTree(child);
  await Promise.race([browser?.close(), sleep(2000)]);
  process.exit(code);
}

process.on('SIGINT', () => stop(0));
process.on('SIGTERM', () => stop(0));
main();
