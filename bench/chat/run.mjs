// @ts-check
// bench/chat: the chat view with 2,000 messages against 100, in Debian's Chromium.
//
// Builds bench/chat/page.ts with the front end's own Vite, serves it, and in fresh
// pages of one browser opens a chat of each size, streams a reply of 2,000
// message.delta events into it while the view follows, then reads the page's
// JavaScript heap after a garbage collection. Rounds alternate the sizes; each figure
// is the median of its rounds.
import { fileURLToPath } from 'node:url';
import { launchChromium, median, servePage } from '../lib/bench-page.mjs';

const SIZES = [100, 2000];
const DELTAS = 2000;
const ROUNDS = 3;

const site = await servePage(fileURLToPath(new URL('.', import.meta.url)), 'chat');

const browser = await launchChromium();
/** @typedef {{ openMs: number[], deltaMs: number[], heapMb: number[] }} Figures */
/** @type {Map<number, Figures>} */
const results = new Map(SIZES.map((size) => [size, { openMs: [], deltaMs: [], heapMb: [] }]));
try {
  for (let round = 0; round < ROUNDS; round++) {
    for (const size of SIZES) {
      const page = await browser.newPage({ viewport: { width: 1280, height: 900 } });
      await page.goto(site.url);
      await page.waitForFunction(() => 'bench' in window);
      const cdp = await page.context().newCDPSession(page);
      const openMs = await page.evaluate((/** @type {number} */ n) => window.bench.open(n), size);
      const deltaMs = await page.evaluate((/** @type {number} */ n) => window.bench.stream(n), DELTAS);
      await cdp.send('HeapProfiler.collectGarbage');
      const { usedSize } = await cdp.send('Runtime.getHeapUsage');
      const result = /** @type {Figures} */ (results.get(size));
      result.openMs.push(openMs);
      result.deltaMs.push(deltaMs);
      result.heapMb.push(usedSize / 1e6);
      await page.close();
    }
  }
} finally {
  await browser.close();
  await site.close();
}

console.log(`chat view in Chromium: ${DELTAS} message.delta events streamed into a chat of each size; median of ${ROUNDS} rounds`);
for (const [size, r] of results) {
  console.log(
    `${String(size).padStart(5)} messages   first render ${median(r.openMs).toFixed(1).padStart(6)} ms   per delta ${median(r.deltaMs).toFixed(3)} ms   heap ${median(r.heapMb).toFixed(1)} MB`,
  );
}
/** A figure of the large chat against the small one. */
/** @param {keyof Figures} figure */
const ratio = (figure) => {
  const [small, large] = SIZES.map((size) => median(/** @type {Figures} */ (results.get(size))[figure]));
  return `${(large / small).toFixed(2)}x`;
};
console.log(`first render, ${SIZES[1]} against ${SIZES[0]} messages: ${ratio('openMs')} (goal: at most 2x)`);
console.log(`per delta, ${SIZES[1]} against ${SIZES[0]} messages: ${ratio('deltaMs')} (goal: at most 1.5x)`);
