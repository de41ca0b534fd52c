// @ts-check
// The remote browser: a person steering the computer's browser from the live view in Chromium,
// the runner driving its own headless Chromium. For each of 50 actions (scrolling down and up
// in turn), the time from the button press to the new frame decoded and drawn on the page;
// beside it, a bare DevTools `Page.captureScreenshot` of the same page by the same Chromium
// executable, as JPEG of the same quality. Prints median and p95 of both and their ratio.
//
// Then the stream: the pictures per second the view shows while the person scrolls (pressing
// from within the page, about 15 times a second) and while the page animates; the pictures the
// runner sends (each one the cloud announces) while the page is still, and with 0, 1 and 3
// watchers of the moving page: none while nobody watches, and as many for 3 as for 1, since
// the runner streams once for all of them.
import { launchChromium, median, percentile } from '../lib/bench-page.mjs';
import { openLiveView } from './setup.mjs';

const CHROMIUM = '/usr/bin/chromium';
const ACTIONS = 50;
const JPEG_QUALITY = 70;
/** How long each stream figure is counted. */
const WINDOW_MS = 5000;
/**
 * How often the person presses while scrolling: about 15 times a second, faster than anyone
 * presses a button, and as fast as the controls took it when the bench pressed from outside the page.
 */
const PRESS_EVERY_MS = 66;
/** The cloud's default: a browser counts as watched this long after its last read. */
const WATCH_MS = 5000;

/**
 * In the page: counts each new picture the browser view draws in `window.pictures`, the time
 * of the last one, and tells whoever waits for the next.
 */
function watchDrawing() {
  const draw = CanvasRenderingContext2D.prototype.drawImage;
  /** @type {unknown} */
  let last = null;
  window.pictures = { shown: 0, lastAt: 0, onNext: null };
  /** @param {any[]} args */
  CanvasRenderingContext2D.prototype.drawImage = function (...args) {
    draw.apply(this, /** @type {any} */ (args));
    if (args[0] === last || !this.canvas.closest('.browser-picture')) return;
    last = args[0];
    const { pictures } = window;
    pictures.shown += 1;
    pictures.lastAt = performance.now();
    pictures.onNext?.();
    pictures.onNext = null;
  };
}

/**
 * In the page: presses the button named `label` and answers the ms until the next picture is drawn.
 * @param {string} label
 */
async function actAndShow(label) {
  const start = performance.now();
  /** @type {Promise<void>} */
  const drawn = new Promise((resolve) => (window.pictures.onNext = resolve));
  /** @type {HTMLElement} */ (document.querySelector(`.browser-view button[aria-label="${label}"]`)).click();
  await Promise.race([drawn, new Promise((_, reject) => setTimeout(() => reject(new Error(`no new picture after "${label}"`)), 30_000))]);
  return performance.now() - start;
}

/**
 * In the page: the person presses the scroll buttons, three times down, three times up, one press
 * every `everyMs` for `ms`; answers the presses. A press while the controls are busy with the last
 * one would do nothing, so none is made then. Pressed from within the page, so that driving it
 * takes none of the cores the figure is about.
 * @param {[number, number]} timing `[ms, everyMs]`
 */
async function pressScrolling([ms, everyMs]) {
  let presses = 0;
  for (const end = performance.now() + ms; performance.now() < end; ) {
    const next = performance.now() + everyMs;
    if (!document.querySelector('.browser-busy')) {
      const label = presses++ % 6 < 3 ? 'Nach unten scrollen' : 'Nach oben scrollen';
      /** @type {HTMLElement} */ (document.querySelector(`.browser-view button[aria-label="${label}"]`)).click();
    }
    await new Promise((resolve) => setTimeout(resolve, Math.max(0, next - performance.now())));
  }
  return presses;
}

/**
 * In the page: resolves once the browser view drew no new picture for `ms`.
 * @param {number} ms
 */
async function stillFor(ms) {
  for (let since = performance.now() - window.pictures.lastAt; since < ms; since = performance.now() - window.pictures.lastAt) {
    await new Promise((resolve) => setTimeout(resolve, ms - since));
  }
}

/** @typedef {Awaited<ReturnType<typeof openLiveView>>} LiveView */

/**
 * The pictures per second the view shows during `work`, or during `WINDOW_MS` without any.
 * @param {LiveView} live
 */
async function shownRate(live, work = () => sleep(WINDOW_MS)) {
  await live.page.evaluate(() => (window.pictures.shown = 0));
  const start = performance.now();
  await work();
  const seconds = (performance.now() - start) / 1000;
  return (await live.page.evaluate(() => window.pictures.shown)) / seconds;
}

/** @type {(ms: number) => Promise<void>} */
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

/**
 * The computer's event stream as the person sees it: counts the pictures the runner sends (the
 * cloud announces each at once), and has `watchers` further readers fetch each announced picture,
 * as a live view does.
 * @param {LiveView} live
 */
async function announcements(live) {
  const [token, workspace] = await live.page.evaluate(() => [localStorage.getItem('marn.session'), localStorage.getItem('marn.workspace')]);
  const headers = { authorization: `Bearer ${token}`, ...(workspace ? { 'x-marn-workspace': workspace } : {}) };
  const base = new URL(live.page.url()).origin;
  const stream = new AbortController();
  const res = await fetch(`${base}/api/events`, { headers, signal: stream.signal });
  const state = { count: 0, watchers: 0 };
  const readPicture = () => fetch(`${base}/api/computers/${live.computer.id}/browser/frame`, { headers }).then((answer) => answer.arrayBuffer());
  (async () => {
    let buffer = '';
    for await (const chunk of /** @type {ReadableStream<Uint8Array<ArrayBuffer>>} */ (res.body).pipeThrough(new TextDecoderStream())) {
      buffer += chunk;
      for (let end = buffer.indexOf('\n\n'); end >= 0; end = buffer.indexOf('\n\n')) {
        const data = /^data: (.*)$/m.exec(buffer.slice(0, end))?.[1];
        buffer = buffer.slice(end + 2);
        const event = data && JSON.parse(data);
        if (event?.type !== 'browser.frame' || event.computerId !== live.computer.id) continue;
        state.count += 1;
        for (let n = 0; n < state.watchers; n++) readPicture().catch(() => {});
      }
    }
  })().catch(() => {});
  return {
    /** The pictures announced so far. */
    get count() {
      return state.count;
    },
    /** Pictures per second the runner sends during `WINDOW_MS`, with `watchers` readers besides the page. */
    async rate(watchers = 0) {
      state.watchers = watchers;
      // A reader starts watching with its first read.
      for (let n = 0; n < watchers; n++) await readPicture();
      const from = state.count;
      await sleep(WINDOW_MS);
      state.watchers = 0;
      return (state.count - from) / (WINDOW_MS / 1000);
    },
    /** Waits until nothing came for two seconds, so that a count starts from a still stream. */
    async settle() {
      for (let last = -1; last !== state.count; ) {
        last = state.count;
        await sleep(2000);
      }
    },
    close: () => stream.abort(),
  };
}

/**
 * Stream figures; the person holds the browser, the view shows the test page.
 * @param {LiveView} live
 * @param {string} testPage
 */
async function streamFigures(live, testPage) {
  /** @type {Record<string, number>} */
  const figures = {};
  const sent = await announcements(live);
  try {
    let presses = 0;
    const announcedBefore = sent.count;
    const scrollStart = performance.now();
    figures.scrolling = await shownRate(live, async () => {
      presses = await live.page.evaluate(pressScrolling, /** @type {[number, number]} */ ([WINDOW_MS, PRESS_EVERY_MS]));
    });
    figures.presses = presses / (WINDOW_MS / 1000);
    figures.announcedScrolling = (sent.count - announcedBefore) / ((performance.now() - scrollStart) / 1000);
    await sent.settle();
    figures.still = await sent.rate();

    const address = live.view.getByRole('textbox', { name: 'Adresse' });
    await address.fill(`${testPage}?moving`);
    await address.press('Enter');
    await live.view.locator('.browser-busy').waitFor({ state: 'detached' });
    figures.animating = await shownRate(live);
    figures.oneWatcher = await sent.rate();
    figures.threeWatchers = await sent.rate(2);

    // Nobody watches once the person hands back and leaves the view, and the watch has lapsed.
    await live.view.getByRole('button', { name: 'An die Bots zurückgeben' }).click();
    await live.view.getByRole('button', { name: 'Steuerung übernehmen' }).waitFor();
    await live.page.goto(new URL('/settings', live.page.url()).href);
    await sleep(WATCH_MS);
    await sent.settle();
    figures.noWatcher = await sent.rate();
  } finally {
    sent.close();
  }
  return figures;
}

/**
 * @param {LiveView} live
 * @param {string} testPage
 */
async function stepsToFrames(live, testPage) {
  await live.page.evaluate(watchDrawing);
  await live.view.getByRole('radio', { name: 'Browser' }).click();
  await live.view.getByRole('button', { name: 'Steuerung übernehmen' }).click();
  const address = live.view.getByRole('textbox', { name: 'Adresse' });
  await address.fill(testPage);
  await address.press('Enter');
  await live.view.getByRole('img', { name: 'Test page' }).waitFor({ timeout: 60_000 });
  const times = [];
  for (let n = 0; n < ACTIONS; n++) {
    // The controls wait while an action is under way; the last one's pictures have all come.
    await live.view.locator('.browser-busy').waitFor({ state: 'detached' });
    await live.page.evaluate(stillFor, 300);
    times.push(await live.page.evaluate(actAndShow, n % 2 === 0 ? 'Nach unten scrollen' : 'Nach oben scrollen'));
  }
  return times;
}

/** @param {string} testPage */
async function bareScreenshots(testPage) {
  const browser = await launchChromium();
  try {
    const page = await browser.newPage({ viewport: { width: 1280, height: 800 } });
    await page.goto(testPage);
    const cdp = await page.context().newCDPSession(page);
    const times = [];
    for (let n = 0; n < ACTIONS; n++) {
      const start = performance.now();
      await cdp.send('Page.captureScreenshot', { format: 'jpeg', quality: JPEG_QUALITY });
      times.push(performance.now() - start);
    }
    return times;
  } finally {
    await browser.close();
  }
}

const live = await openLiveView({ browser: CHROMIUM });
let steered;
let stream;
let bare;
try {
  const testPage = new URL('/demo/browser-test', live.page.url()).href;
  steered = await stepsToFrames(live, testPage);
  stream = await streamFigures(live, testPage);
  bare = await bareScreenshots(testPage);
} finally {
  await live.close();
}

/** @param {number} value */
const ms = (value) => `${value.toFixed(1).padStart(7)} ms`;
console.log(`remote browser: ${ACTIONS} actions from the live view in Chromium, against a bare Page.captureScreenshot (${CHROMIUM})`);
console.log(`action to new frame shown   median ${ms(median(steered))}   p95 ${ms(percentile(steered, 0.95))}`);
console.log(`bare screenshot             median ${ms(median(bare))}   p95 ${ms(percentile(bare, 0.95))}`);
console.log(
  `ratio                       median ${(median(steered) / median(bare)).toFixed(1)}x   p95 ${(percentile(steered, 0.95) / percentile(bare, 0.95)).toFixed(1)}x (goal: at most 2x)`,
);
/** @param {number} value */
const perSecond = (value) => `${value.toFixed(1).padStart(5)}/s`;
console.log(`stream, over ${WINDOW_MS / 1000} s each (bare screenshots back to back: ${perSecond(1000 / median(bare))})`);
console.log(
  `pictures shown while the person scrolls   ${perSecond(stream.scrolling)} (goal: at least 10/s), announced ${perSecond(stream.announcedScrolling)}, pressing ${perSecond(stream.presses)}`,
);
console.log(`pictures shown while the page animates    ${perSecond(stream.animating)} (goal: at least 10/s)`);
console.log(`pictures sent while the page is still     ${perSecond(stream.still)} (goal: none)`);
console.log(
  `pictures sent of the moving page: ${perSecond(stream.noWatcher)} with no watcher (goal: none), ${perSecond(stream.oneWatcher)} with 1, ${perSecond(stream.threeWatchers)} with 3 (goal: as with 1)`,
);
