// @ts-check
// bench/markdown: messages of the allowed length in the shapes worst for parsing and drawing
// Markdown, against an ordinary message of the same length, in Debian's Chromium.
//
// Builds bench/markdown/page.ts with the front end's own Vite, serves it, and in one page
// draws each message, parsed and laid out, round after round with the shapes taken in turn,
// after a first round that warms the page up. Each shape prints the median and the slowest of
// its rounds, the median of parsing alone, how much of the text was drawn and how deep, and
// what the drawing threw. With MARN_SHOTS naming a folder, a picture of each message is saved there.
import { fileURLToPath } from 'node:url';
import { saveShot } from '../../tests/e2e/lib/shots.mjs';
import { launchChromium, median, servePage } from '../lib/bench-page.mjs';

const ROUNDS = 15;

const site = await servePage(fileURLToPath(new URL('.', import.meta.url)), 'markdown');
const browser = await launchChromium();
/** @type {Map<string, { parseMs: number[], ms: number[], length: number, shown: number, depth: number, error: string }>} */
const results = new Map();
try {
  // Still avatars, as the app draws them for a person who asks for less motion, so a picture can settle.
  const page = await browser.newPage({ viewport: { width: 720, height: 900 }, reducedMotion: 'reduce' });
  await page.goto(site.url);
  await page.waitForFunction(() => 'bench' in window);
  const shapes = await page.evaluate(() => window.bench.shapes());
  // A first round that is not counted: the page compiles its code and loads its fonts on the first messages.
  for (const shape of shapes) await page.evaluate((/** @type {string} */ name) => window.bench.draw(name), shape);
  for (let round = 0; round < ROUNDS; round++) {
    for (const shape of shapes) {
      const drawn = await page.evaluate((/** @type {string} */ name) => window.bench.draw(name), shape);
      const result = results.get(shape) ?? { ...drawn, parseMs: [], ms: [] };
      result.parseMs.push(drawn.parseMs);
      result.ms.push(drawn.ms);
      results.set(shape, result);
      if (round === 0) await saveShot(page, `markdown-${shape.replaceAll(' ', '-')}`);
    }
  }
} finally {
  await browser.close();
  await site.close();
}

const baseline = median(/** @type {{ ms: number[] }} */ (results.get('ordinary')).ms);
console.log(`Markdown messages in Chromium, parsed, drawn and laid out; ${ROUNDS} rounds (goal: every shape under 50 ms)`);
for (const [shape, r] of results) {
  console.log(
    `${shape.padEnd(28)} median ${median(r.ms).toFixed(1).padStart(6)} ms  max ${Math.max(...r.ms)
      .toFixed(1)
      .padStart(6)} ms  ` +
      `(parsing alone ${median(r.parseMs).toFixed(1).padStart(5)} ms)  ` +
      `${(median(r.ms) / baseline).toFixed(1).padStart(5)}x ordinary   ${String(r.length).padStart(5)} characters, ${String(r.shown).padStart(5)} drawn, depth ${r.depth}` +
      (r.error ? `, threw ${r.error}` : ''),
  );
}
const [slowest, figures] = [...results].reduce((a, b) => (median(b[1].ms) > median(a[1].ms) ? b : a));
console.log(`slowest shape: ${slowest}, median ${median(figures.ms).toFixed(1)} ms (goal: under 50 ms)`);
