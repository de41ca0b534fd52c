// @ts-check
// Drives the real program under Xvfb through WebKitWebDriver.
import { spawn } from 'node:child_process';
import { existsSync, readFileSync, readdirSync } from 'node:fs';
import { resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { freePort, waitFor } from './net.mjs';

const buildDir = process.env.MARN_BUILD_DIR ?? new URL('../../../build', import.meta.url).pathname;
export const programPath = resolve(buildDir, 'ulvarion-marn');
/** The runner as the build stages it beside the program. */
export const runnerScript = resolve(buildDir, 'resources/runner/runner.mjs');
// GTK reads settings.ini from each of these folders: ours turns the desktop's animations off.
const desktopSettings = fileURLToPath(new URL('./desktop-settings', import.meta.url));

/**
 * A process that still runs: zombies waiting for a parent that never reaps them do not count.
 * @param {number} pid
 */
export function running(pid) {
  try {
    return readFileSync(`/proc/${pid}/stat`, 'utf8').split(') ')[1][0] !== 'Z';
  } catch {
    return false;
  }
}

/**
 * The processes whose parent is `pid`.
 * @param {number | undefined} pid
 */
export function childrenOf(pid) {
  return readdirSync('/proc')
    .filter((d) => /^\d+$/.test(d))
    .filter((d) => {
      try {
        return readFileSync(`/proc/${d}/stat`, 'utf8').split(') ')[1].split(' ')[1] === String(pid);
      } catch {
        return false;
      }
    })
    .map(Number);
}

/**
 * The running processes of the process group `group`.
 * @param {number} group
 */
export function runningInGroup(group) {
  return readdirSync('/proc')
    .filter((d) => /^\d+$/.test(d))
    .filter((d) => {
      try {
        const [state, , pgrp] = readFileSync(`/proc/${d}/stat`, 'utf8').split(') ')[1].split(' ');
        return pgrp === String(group) && state !== 'Z';
      } catch {
        return false;
      }
    })
    .map(Number);
}

/**
 * The pid of the program the driver started, found by its parent and its path.
 * @param {number | undefined} driverPid
 * @param {string} binary
 */
function programStartedBy(driverPid, binary) {
  return childrenOf(driverPid).find((pid) => {
    try {
      return readFileSync(`/proc/${pid}/cmdline`, 'utf8').split('\0')[0] === binary;
    } catch {
      return false;
    }
  });
}

export class Desktop {
  /**
   * @param {import('node:child_process').ChildProcess} driver
   * @param {string} base
   * @param {string} sessionId
   * @param {number} pid
   */
  constructor(driver, base, sessionId, pid) {
    this.driver = driver;
    this.base = base;
    this.sessionId = sessionId;
    this.pid = pid;
  }

  /**
   * @param {string} method
   * @param {string} path
   * @param {unknown} [body]
   * @returns {Promise<any>}
   */
  async request(method, path, body) {
    const r = await fetch(`${this.base}/session/${this.sessionId}${path}`, {
      method,
      headers: { 'content-type': 'application/json' },
      body: body === undefined ? undefined : JSON.stringify(body),
    });
    const answer = await r.json();
    if (answer.value?.error) throw new Error(`${answer.value.error}: ${answer.value.message}`);
    return answer.value;
  }

  /** @param {string} url */
  navigate(url) {
    return this.request('POST', '/url', { url });
  }

  /**
   * Runs `script` (a function body) in the page; a returned promise is awaited.
   * @param {string} script
   * @param {...unknown} args
   * @returns {Promise<any>}
   */
  run(script, ...args) {
    return this.request('POST', '/execute/sync', { script, args });
  }

  /**
   * Types into the first element matching `selector` as a person would; `\uE007` is Enter.
   * @param {string} selector
   * @param {string} text
   */
  async type(selector, text) {
    const element = await this.request('POST', '/element', { using: 'css selector', value: selector });
    const id = Object.values(element)[0];
    await this.request('POST', `/element/${id}/value`, { text });
  }

  /**
   * Signs in with a session token made elsewhere, in German, and waits for the signed-in frame.
   * @param {string} token
   */
  async signIn(token) {
    await this.run(
      `localStorage.clear(); localStorage.setItem('marn.session', ${JSON.stringify(token)}); localStorage.setItem('marn.lang', 'de'); location.reload()`,
    );
    await waitFor(() => this.run('return !!document.querySelector("main.page")'), 'the signed-in frame', 20_000);
  }

  /** @returns {Promise<{ x: number, y: number, width: number, height: number }>} */
  windowRect() {
    return this.request('GET', '/window/rect');
  }

  /** @param {{ x?: number, y?: number, width?: number, height?: number }} rect */
  setWindowRect(rect) {
    return this.request('POST', '/window/rect', rect);
  }

  /** @returns {Promise<Buffer>} */
  screenshot() {
    return this.request('GET', '/screenshot').then((b64) => Buffer.from(b64, 'base64'));
  }

  /** Ends the session; a program that outlives it and its driver is killed, so none is left behind. */
  async close() {
    await this.request('DELETE', '').catch(() => {});
    this.driver.kill('SIGTERM');
    await waitFor(() => !running(this.pid), 'the program to end', 5_000).catch(() => process.kill(this.pid, 'SIGKILL'));
    await waitFor(() => !running(this.pid), 'the program to be killed', 5_000);
  }
}

/**
 * Starts WebKitWebDriver and the program on a desktop with animations off (reduced motion);
 * `env` reaches the program (the driver passes its own on).
 * @param {{ env?: Record<string, string | undefined>, binary?: string }} [options]
 */
export async function startDesktop({ env = {}, binary = programPath } = {}) {
  if (!existsSync(binary)) throw new Error(`${binary} is missing: run make build`);
  const port = await freePort();
  const configDirs = `${desktopSettings}:${process.env.XDG_CONFIG_DIRS || '/etc/xdg'}`;
  const driver = spawn('WebKitWebDriver', [`--port=${port}`], { env: { ...process.env, XDG_CONFIG_DIRS: configDirs, ...env }, stdio: 'ignore' });
  const base = `http://127.0.0.1:${port}`;
  await waitFor(() => fetch(`${base}/status`).then((r) => r.ok), 'WebKitWebDriver');
  const r = await fetch(`${base}/session`, {
    method: 'POST',
    headers: { 'content-type': 'application/json' },
    body: JSON.stringify({
      capabilities: { alwaysMatch: { 'webkitgtk:browserOptions': { binary, args: ['--automation'] } } },
    }),
  });
  const answer = await r.json();
  if (!answer.value?.sessionId) {
    driver.kill('SIGTERM');
    throw new Error(`no session: ${JSON.stringify(answer)}`);
  }
  // Without the program's pid the checks of what it leaves running would pass for any program.
  const pid = programStartedBy(driver.pid, binary);
  if (pid === undefined) {
    await fetch(`${base}/session/${answer.value.sessionId}`, { method: 'DELETE' }).catch(() => {});
    driver.kill('SIGTERM');
    throw new Error(`${binary} was not found among the processes of WebKitWebDriver`);
  }
  const desktop = new Desktop(driver, base, answer.value.sessionId, pid);
  await desktop.request('POST', '/timeouts', { script: 15_000 });
  await waitFor(() => desktop.run('return document.readyState === "complete" && !!document.querySelector("#root > *")'), 'the first render');
  return desktop;
}
