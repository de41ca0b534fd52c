// @ts-check
// Carries out the browser actions one after another, telling the cloud when each is done, and
// streams the page while someone watches it.
import { findOnPath } from './find-program.mjs';
import { Browser } from './browser.mjs';

const BROWSER_NAMES = ['chromium', 'chromium-browser', 'google-chrome'];

/** @typedef {import('./browser.mjs').BrowserAction} BrowserAction */
/** @typedef {BrowserAction['by']} Actor Who asked for a browser action. */
/** @typedef {ReturnType<typeof browserDriver>} BrowserDriver */

/**
 * Pictures go out one at a time: one that comes while another is on its way waits in a
 * single place, where a newer one replaces it, so a slow line skips pictures instead of
 * falling behind.
 * @param {Browser} browser
 * @param {import('./cloud.mjs').Cloud} cloud
 */
export function browserDriver(browser, cloud) {
  let chain = Promise.resolve();
  /** @type {Actor} */
  let by = { kind: 'bot', id: '' };
  let watched = false;
  let streaming = Promise.resolve();
  /** @type {{ jpeg?: string } | null} The next frame to send: `{ jpeg }`, `{}` for only the address, or null. */
  let next = null;
  let sending = false;
  /**
   * Sends a picture of the page, or with `jpeg` undefined only its address and title.
   * @param {string} [jpeg]
   */
  const show = async (jpeg) => {
    next = jpeg === undefined ? (next ?? {}) : { jpeg };
    if (sending) return;
    sending = true;
    while (next) {
      const frame = next;
      next = null;
      // One that fails leaves the next waiting one to go out all the same.
      try {
        await cloud.callOnceMore('POST', '/runner/browser/frame', { ...(await browser.page()), by, ...frame });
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
            await cloud.callOnceMore('POST', '/runner/browser/done');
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

/**
 * The browser found on PATH or named with --browser= (none for "none"), started: with its
 * sandbox, or, as a user of its own where the machine allows it none, without. Null when there
 * is none or it does not start.
 * @param {string | undefined} named
 * @param {boolean} asUser started as root: the browser runs as a user of its own
 */
export async function startBrowser(named, asUser) {
  if (named === 'none') return null;
  const executable = named || findOnPath(BROWSER_NAMES);
  if (!executable) return null;
  try {
    const browser = await Browser.start(executable, { asUser, sandbox: true }).catch((error) => {
      if (!asUser) throw error;
      // Containers commonly forbid the user namespaces the sandbox is made of.
      console.error(`runner: the browser's sandbox did not start (${error.message}); the browser runs without it, as a user of its own, never root`);
      return Browser.start(executable, { asUser, sandbox: false });
    });
    console.log(`runner: browser ${executable} ready`);
    return browser;
  } catch (error) {
    console.error(`runner: no browser (${error.message})`);
    return null;
  }
}
