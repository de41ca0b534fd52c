// Ulvarion Marn runner: turns this machine into a computer of a Marn Cloud workspace.
//
// It dials out to the cloud with the computer's key (nothing dials in), reports
// the machine, waits for jobs, runs each command in its working folder under a
// time limit and streams the output back line by line. When the cloud cannot be
// reached it tries again with a growing pause. It stops for good when the cloud
// refuses the key (the computer was removed or got a new key).
//
// It also drives a headless Chromium for the bots and for people who take it
// over: the browser found on PATH, or the one named with --browser=PATH
// (--browser=none for none). It talks to it over the DevTools protocol through
// --remote-debugging-pipe and sends a JPEG picture of the page after every
// action and page load.
//
// Environment: MARN_URL (the cloud), MARN_RUNNER_TOKEN (the key).
// No dependencies; runs on Node.js 20 and 22, in the runner container or directly.

import { spawn } from 'node:child_process';
import { accessSync, constants, mkdirSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';

const RUNNER_VERSION = '1.0.0';
const KEY_PATTERN = /^[a-z]{3}_[A-Za-z0-9_-]{43}$/;
/** Hosts the key may be sent to over plain http: this machine, or the host seen from a container. */
const LOCAL_HOSTS = new Set(['127.0.0.1', 'localhost', '[::1]', 'host.docker.internal', 'host.containers.internal']);
const POLL_TIMEOUT_MS = 90_000;
const MAX_JOB_MS = 60 * 60_000;
const LINE_MAX = 4000;
/** The most lines the cloud takes in one call. */
const BATCH_LINES = 200;
/** A call's lines as JSON stay well under the cloud's limit for a call's body (256 KiB). */
const BATCH_BYTES = 160 * 1024;
const FLUSH_MS = 100;
const BACKOFF_MAX_MS = 30_000;
const PAGE = { width: 1280, height: 800 };
const BROWSER_CALL_MS = 15_000;
const LOAD_WAIT_MS = 10_000;
/** How long an action may take to start a page load before its picture is taken. */
const SETTLE_MS = 300;
const JPEG_QUALITY = 70;
const BROWSER_NAMES = ['chromium', 'chromium-browser', 'google-chrome'];

class KeyRefused extends Error {}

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

const baseUrl = cloudUrl();
const key = process.env.MARN_RUNNER_TOKEN ?? '';
if (!KEY_PATTERN.test(key)) fail("MARN_RUNNER_TOKEN must hold the computer's runner key.");
// Commands must not see the key.
delete process.env.MARN_RUNNER_TOKEN;

const inContainer = process.env.MARN_RUNNER_IN_CONTAINER === '1';
const workDir = inContainer ? '/work' : path.join(process.env.XDG_DATA_HOME || path.join(os.homedir(), '.local', 'share'), 'ulvarion-marn-runner', 'work');
mkdirSync(workDir, { recursive: true });

/** The running jobs' child processes, to stop them with the runner. */
const children = new Set();
let stopping = false;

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

/** Sends output lines in order, a batch at a time: as many lines as one call of the cloud takes. */
function outputSender(jobId) {
  let pending = [];
  let pendingBytes = 0;
  let timer = null;
  let chain = Promise.resolve();
  const flush = () => {
    clearTimeout(timer);
    timer = null;
    if (pending.length === 0) return chain;
    const lines = pending;
    pending = [];
    pendingBytes = 0;
    chain = chain
      .then(() => cloud('POST', `/runner/jobs/${encodeURIComponent(jobId)}/output`, { lines }))
      .catch((error) => console.error(`runner: output of ${jobId} lost: ${error.message}`));
    return chain;
  };
  return {
    add(stream, data) {
      const line = { stream, data: data.slice(0, LINE_MAX) };
      const bytes = Buffer.byteLength(JSON.stringify(line));
      if (pendingBytes + bytes > BATCH_BYTES) flush();
      pending.push(line);
      pendingBytes += bytes;
      if (pending.length >= BATCH_LINES) flush();
      else timer ??= setTimeout(flush, FLUSH_MS);
    },
    flush,
  };
}

/** Splits a child's stream into lines; the last unfinished line comes with the end. */
function forEachLine(stream, onLine) {
  let rest = '';
  stream.setEncoding('utf8');
  stream.on('data', (chunk) => {
    const lines = (rest + chunk).split('\n');
    rest = lines.pop();
    for (const line of lines) onLine(line.replace(/\r$/, ''));
  });
  stream.on('end', () => {
    if (rest) onLine(rest.replace(/\r$/, ''));
  });
}

async function runJob(job) {
  const limit = Math.min(Number(job.timeoutMs) || MAX_JOB_MS, MAX_JOB_MS);
  console.log(`runner: job ${job.id} started`);
  const output = outputSender(job.id);
  const child = spawn('/bin/sh', ['-c', job.command], {
    cwd: workDir,
    // The vault values the cloud gives this command; its output is blacked out by the cloud.
    env: { ...process.env, ...job.env },
    detached: true,
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  children.add(child);
  forEachLine(child.stdout, (line) => output.add('out', line));
  forEachLine(child.stderr, (line) => output.add('err', line));
  let timedOut = false;
  const timer = setTimeout(() => {
    timedOut = true;
    killTree(child);
  }, limit);
  const exitCode = await new Promise((resolve) => {
    child.on('error', (error) => {
      output.add('err', `could not start: ${error.message}`);
      resolve(null);
    });
    child.on('close', (code) => resolve(code));
  });
  clearTimeout(timer);
  children.delete(child);
  if (timedOut) output.add('err', `stopped after ${Math.round(limit / 1000)} s`);
  await output.flush();
  await cloud('POST', `/runner/jobs/${encodeURIComponent(job.id)}/done`, { exitCode: timedOut ? null : exitCode }).catch((error) =>
    console.error(`runner: result of ${job.id} lost: ${error.message}`),
  );
  console.log(`runner: job ${job.id} ended (${timedOut ? 'timeout' : `exit ${exitCode}`})`);
}

/** Kills a job's whole process group: the shell and everything it started. */
function killTree(child) {
  try {
    process.kill(-child.pid, 'SIGKILL');
  } catch {
    child.kill('SIGKILL');
  }
}

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

/** Only web pages, never the machine's own files or the browser's inner pages. */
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
  if (given) return given;
  for (const dir of (process.env.PATH ?? '').split(path.delimiter)) {
    for (const name of BROWSER_NAMES) {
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
 * A headless Chromium driven over the DevTools protocol on its pipe: the
 * browser reads NUL-terminated JSON messages on fd 3 and writes them on fd 4.
 */
class Browser {
  static async start(executable) {
    const profile = mkdtempSync(path.join(os.tmpdir(), 'marn-browser-'));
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
      // The sandbox needs user namespaces, which root in a container lacks.
      ...(process.getuid?.() === 0 ? ['--no-sandbox'] : []),
      'about:blank',
    ];
    const child = spawn(executable, args, { stdio: ['ignore', 'ignore', 'ignore', 'pipe', 'pipe'] });
    const browser = new Browser(child, profile);
    try {
      await browser.attach();
      return browser;
    } catch (error) {
      browser.close();
      throw error;
    }
  }

  constructor(child, profile) {
    this.child = child;
    this.profile = profile;
    this.nextId = 1;
    this.calls = new Map();
    this.listeners = new Set();
    this.loading = false;
    this.loaded = new Set();
    this.closed = false;
    let buffer = '';
    child.stdio[4].setEncoding('utf8');
    child.stdio[4].on('data', (chunk) => {
      buffer += chunk;
      for (let end = buffer.indexOf('\0'); end >= 0; end = buffer.indexOf('\0')) {
        this.receive(JSON.parse(buffer.slice(0, end)));
        buffer = buffer.slice(end + 1);
      }
    });
    child.stdio[3].on('error', () => {});
    this.exited = new Promise((resolve) => child.once('exit', resolve));
    child.on('exit', () => {
      this.closed = true;
      rmSync(this.profile, { recursive: true, force: true, maxRetries: 3 });
      for (const { reject } of this.calls.values()) reject(new Error('the browser ended'));
      this.calls.clear();
      this.onExit?.();
    });
  }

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
  }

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
      this.child.stdio[3].write(`${JSON.stringify(message)}\0`);
    });
  }

  async attach() {
    const { targetInfos } = await this.call('Target.getTargets', {}, null);
    const page = targetInfos.find((target) => target.type === 'page');
    this.targetId = page ? page.targetId : (await this.call('Target.createTarget', { url: 'about:blank' }, null)).targetId;
    this.session = (await this.call('Target.attachToTarget', { targetId: this.targetId, flatten: true }, null)).sessionId;
    await this.call('Page.enable');
    await this.call('Emulation.setDeviceMetricsOverride', { ...PAGE, deviceScaleFactor: 1, mobile: false });
  }

  /** Waits for a page load the last action started, if any, within a limit. */
  async settle() {
    await sleep(SETTLE_MS);
    if (!this.loading) return;
    await new Promise((resolve) => {
      const done = () => {
        clearTimeout(timer);
        this.loaded.delete(done);
        resolve();
      };
      const timer = setTimeout(done, LOAD_WAIT_MS);
      this.loaded.add(done);
    });
  }

  async apply(action) {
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
        return this.call('Input.dispatchMouseEvent', { type: 'mouseWheel', x: PAGE.width / 2, y: PAGE.height / 2, deltaX: 0, deltaY: action.dy });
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
        throw new Error(`unknown browser action ${action.action}`);
    }
  }

  async picture() {
    const { data } = await this.call('Page.captureScreenshot', { format: 'jpeg', quality: JPEG_QUALITY });
    const { targetInfo } = await this.call('Target.getTargetInfo', { targetId: this.targetId }, null);
    return { url: targetInfo.url === 'about:blank' ? '' : targetInfo.url, title: targetInfo.title === 'about:blank' ? '' : targetInfo.title, jpeg: data };
  }

  /** Ends the browser; its profile folder goes once it has exited. */
  close() {
    this.closed = true;
    this.child.kill('SIGKILL');
    return this.exited;
  }
}

/** Carries out the browser actions one after another and sends a picture after each, and after each page load. */
function browserDriver(browser) {
  let chain = Promise.resolve();
  let by = { kind: 'bot', id: '' };
  let busy = 0;
  const sendPicture = async () => {
    const picture = await browser.picture();
    await cloud('POST', '/runner/browser/frame', { ...picture, by });
  };
  const queue = (work) => {
    chain = chain.then(work).catch((error) => console.error(`runner: browser: ${error.message}`));
  };
  // A load the page started by itself (a redirect, a script) shows too.
  browser.onLoad = () => {
    if (busy === 0) queue(sendPicture);
  };
  return (action) => {
    busy += 1;
    queue(async () => {
      try {
        by = action.by;
        await browser.apply(action);
        await browser.settle();
        await sendPicture();
      } finally {
        busy -= 1;
      }
    });
  };
}

/** Reports the machine and its browser, then carries out jobs and browser actions until a call fails. */
async function serve(onConnected) {
  const hello = await cloud('POST', '/runner/hello', machineReport());
  onConnected();
  console.log(`runner: connected to ${baseUrl} as ${hello.computerId}, working in ${workDir}`);
  // The browser may still be starting; the cloud hears about it once it is ready.
  browserReady
    .then(() => cloud('POST', '/runner/browser', { available: drive !== null }))
    .catch((error) => console.error(`runner: browser state not sent: ${error.message}`));
  while (!stopping) {
    const { jobs, browser } = await cloud('GET', '/runner/jobs', undefined, POLL_TIMEOUT_MS);
    for (const job of jobs) runJob(job).catch((error) => console.error(`runner: job ${job.id} failed: ${error.message}`));
    for (const action of browser ?? []) drive?.(action);
  }
}

/** The browser, when this machine has one that starts. */
let browser = null;
/** Hands an action to the browser; null without one. */
let drive = null;

async function startBrowser() {
  const executable = browserPath();
  if (!executable) return;
  try {
    browser = await Browser.start(executable);
    drive = browserDriver(browser);
    browser.onExit = () => {
      if (stopping) return;
      console.error('runner: the browser ended');
      drive = null;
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
      if (error instanceof KeyRefused) {
        console.error('runner: the cloud refused this key (the computer was removed or got a new key); stopping.');
        stop(1);
        return;
      }
      if (stopping) return;
      failures += 1;
      const wait = Math.min(BACKOFF_MAX_MS, 1000 * 2 ** (failures - 1));
      console.error(`runner: cloud not reachable (${error.message}); trying again in ${wait / 1000} s`);
      await sleep(wait);
    }
  }
}

async function stop(code) {
  stopping = true;
  for (const child of children) killTree(child);
  await Promise.race([browser?.close(), sleep(2000)]);
  process.exit(code);
}

process.on('SIGINT', () => stop(0));
process.on('SIGTERM', () => stop(0));
main();
