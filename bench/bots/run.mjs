// @ts-check
// bench/bots: the bots page with 200 bots against 10, in Debian's Chromium.
//
// Builds bench/bots/page.ts with the front end's own Vite, serves it, and in fresh pages
// of one browser draws the page with each number of bots, then applies live `bot.updated`
// events that rename one bot each. For the first event it counts the components drawn
// and the cards and table rows whose DOM changed: one of each is right, all of them is
// a redraw of the whole page. Rounds alternate the sizes; each time is the median of its rounds.
import { fileURLToPath } from 'node:url';
import { launchChromium, median, servePage } from '../lib/bench-page.mjs';

const SIZES = [10, 200];
const EVENTS = 400;
const ROUNDS = 5;

const site = await servePage(fileURLToPath(new URL('.', import.meta.url)), 'bots');
const browser = await launchChromium();
/** @type {Map<number, Record<string, number[]>>} */
const results = new Map(SIZES.map((size) => [size, { openMs: [], perEventMs: [], perEventLaidOutMs: [], drawn: [], cardsChanged: [], rowsChanged: [] }]));
try {
  for (let round = 0; round < ROUNDS; round++) {
    for (const size of SIZES) {
      const page = await browser.newPage({ viewport: { width: 1280, height: 900 } });
      await page.goto(site.url);
      await page.waitForFunction(() => 'bench' in window);
      const result = /** @type {Record<string, number[]>} */ (results.get(size));
      result.openMs.push(await page.evaluate((/** @type {number} */ n) => window.bench.open(n), size));
      const event = await page.evaluate((/** @type {number[]} */ [n, events]) => window.bench.events(n, events), [size, EVENTS]);
      for (const key of /** @type {const} */ (['perEventMs', 'perEventLaidOutMs', 'drawn', 'cardsChanged', 'rowsChanged'])) result[key].push(event[key]);
      await page.close();
    }
  }
} finally {
  await browser.close();
  await site.close();
}

console.log(`bots page in Chromium: ${EVENTS} live bot.updated events on a page of each size; median of ${ROUNDS} rounds`);
for (const [size, r] of results) {
  console.log(
    `${String(size).padStart(4)} bots   first render ${median(r.openMs).toFixed(1).padStart(6)} ms   per event ${median(r.perEventMs).toFixed(3)} ms (laid out ${median(r.perEventLaidOutMs).toFixed(3)} ms)   ` +
      `one event drew ${Math.max(...r.drawn)} components, changed ${Math.max(...r.cardsChanged)} card(s) and ${Math.max(...r.rowsChanged)} row(s)`,
  );
}
const [small, large] = SIZES.map((size) => /** @type {Record<string, number[]>} */ (results.get(size)));
/** @param {string} key */
const ratio = (key) => (median(large[key]) / median(small[key])).toFixed(2);
console.log(`first render, ${SIZES[1]} against ${SIZES[0]} bots: ${ratio('openMs')}x`);
console.log(`per event, ${SIZES[1]} against ${SIZES[0]} bots: ${ratio('perEventMs')}x, laid out ${ratio('perEventLaidOutMs')}x (goal: at most 1.5x)`);
