// The remote browser: a person steering the computer's browser from the live view in Chromium,
// the runner driving its own headless Chromium. For each of 50 actions (scrolling down and up
// in turn), the time from the button press to the new frame decoded on the page; beside it, a
// bare DevTools `Page.captureScreenshot` of the same page by the same Chromium executable, as
// JPEG of the same quality. Prints median and p95 of both and their ratio.
import { launchChromium, median, percentile } from '../lib/bench-page.mjs';
import { openLiveView } from './setup.mjs';

const CHROMIUM = '/usr/bin/chromium';
const ACTIONS = 50;
const JPEG_QUALITY = 70;

/** In the page: presses the button named `label` and answers the ms until the next frame is decoded and shown. */
async function actAndShow(label) {
  const picture = document.querySelector('.browser-picture');
  const shownBefore = picture.querySelector('img').src;
  const start = performance.now();
  document.querySelector(`.browser-view button[aria-label="${label}"]`).click();
  const img = await new Promise((resolve) => {
    const observer = new MutationObserver(() => {
      const img = picture.querySelector('img');
      if (img && img.src !== shownBefore) {
        observer.disconnect();
        resolve(img);
      }
    });
    observer.observe(picture, { subtree: true, childList: true, attributes: true, attributeFilter: ['src'] });
  });
  await img.decode();
  return performance.now() - start;
}

async function stepsToFrames(live, testPage) {
  await live.view.getByRole('radio', { name: 'Browser' }).click();
  await live.view.getByRole('button', { name: 'Steuerung übernehmen' }).click();
  const address = live.view.getByRole('textbox', { name: 'Adresse' });
  await address.fill(testPage);
  await address.press('Enter');
  await live.view.getByRole('img', { name: 'Test page' }).waitFor({ timeout: 60_000 });
  const times = [];
  for (let n = 0; n < ACTIONS; n++) {
    // The controls wait while an action is under way.
    await live.view.locator('.browser-busy').waitFor({ state: 'detached' });
    times.push(await live.page.evaluate(actAndShow, n % 2 === 0 ? 'Nach unten scrollen' : 'Nach oben scrollen'));
  }
  return times;
}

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
let bare;
try {
  const testPage = new URL('/demo/browser-test', live.page.url()).href;
  steered = await stepsToFrames(live, testPage);
  bare = await bareScreenshots(testPage);
} finally {
  await live.close();
}

const ms = (value) => `${value.toFixed(1).padStart(7)} ms`;
console.log(`remote browser: ${ACTIONS} actions from the live view in Chromium, against a bare Page.captureScreenshot (${CHROMIUM})`);
console.log(`action to new frame shown   median ${ms(median(steered))}   p95 ${ms(percentile(steered, 0.95))}`);
console.log(`bare screenshot             median ${ms(median(bare))}   p95 ${ms(percentile(bare, 0.95))}`);
console.log(
  `ratio                       median ${(median(steered) / median(bare)).toFixed(1)}x   p95 ${(percentile(steered, 0.95) / percentile(bare, 0.95)).toFixed(1)}x`,
);
