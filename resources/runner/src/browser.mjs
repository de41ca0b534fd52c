// @ts-check
// A headless Chromium driven over the DevTools protocol on its pipe: the browser reads
// NUL-terminated JSON messages on fd 3 and writes them on fd 4.
import { spawn } from 'node:child_process';
import { chownSync, mkdtempSync, rmSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { PAGE_HEIGHT, PAGE_WIDTH } from '../../../contract/limits.ts';
import { BROWSER_USER } from './job-users.mjs';
import { sleep } from './timing.mjs';

const PAGE = { width: PAGE_WIDTH, height: PAGE_HEIGHT };
const BROWSER_CALL_MS = 15_000;
const LOAD_WAIT_MS = 10_000;
const JPEG_QUALITY = 70;

/** @typedef {import('../../../contract/computers.ts').RunnerBrowserAction} BrowserAction */

/**
 * Only web pages, never the machine's own files or the browser's inner pages.
 * @param {string} url
 */
export function isWebAddress(url) {
  try {
    return /^https?:\/\//i.test(url) && ['http:', 'https:'].includes(new URL(url).protocol);
  } catch {
    return false;
  }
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
 * One message of the DevTools protocol: the answer to a call when it has an `id`, else an event.
 * @typedef {{ id?: number, result?: any, error?: { message: string }, sessionId?: string, method?: string, params?: any }} DevToolsMessage
 */

export class Browser {
  /**
   * Started as root (`asUser`), the browser runs as its own user. `sandbox` false is only
   * for that user, where the machine allows the browser no sandbox.
   * @param {string} executable
   * @param {{ asUser: boolean, sandbox: boolean }} how
   */
  static async start(executable, { asUser, sandbox }) {
    const profile = mkdtempSync(path.join(os.tmpdir(), 'marn-browser-'));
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
