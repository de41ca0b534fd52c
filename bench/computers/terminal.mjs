// @ts-check
// The live terminal: a bot has the computer's real runner run a command that prints 10,000 and
// then 100,000 lines, while the live view is open in Chromium. Prints the lines per second that
// reach the page's terminal (from the command's line showing there to its last output line
// showing there), beside `cat` taking the same command's lines to /dev/null (the best of three),
// how long after the command ended its last line showed, and the page's JavaScript heap after a
// garbage collection once each command is shown: the view keeps the last 400 lines, so the heap
// stays flat. A second command of 100,000 lines tells what a further command adds from what the
// first one warmed up.
// The machine may be shared: the ratio to `cat` within one run says more than the rates.
import { spawnSync } from 'node:child_process';
import { openLiveView } from './setup.mjs';

const SIZES = [10_000, 100_000, 100_000];
const LIMIT_MS = 15 * 60_000;
const GOAL = { linesPerSecond: 150_000, ofCat: 0.07, lastLineMs: 250 };

/**
 * A command printing `lines` lines shaped like a build's or a test run's, each tagged with `tag`.
 * @param {number} lines
 * @param {string} tag
 */
const printing = (lines, tag) =>
  `awk 'BEGIN { for (i = 1; i <= ${lines}; i++) printf "${tag} line %d of the output, as a build or a test run prints it\\n", i }'`;

/**
 * The command, then a last line with the time it ended, in ms since 1970 (the page reads the same clock).
 * @param {string} command
 * @param {string} tag
 */
const withEnd = (command, tag) => `${command}; echo "${tag} ended at $(date +%s%3N)"`;

/**
 * The best of three runs, as one run of a few milliseconds varies much on a shared machine.
 * @param {string} command
 * @param {number} lines
 */
function catRate(command, lines) {
  let fastest = Number.POSITIVE_INFINITY;
  for (let run = 0; run < 3; run++) {
    const start = performance.now();
    const { status } = spawnSync('sh', ['-c', `${command} | cat >/dev/null`]);
    if (status !== 0) throw new Error(`the command failed under cat: ${command}`);
    fastest = Math.min(fastest, performance.now() - start);
  }
  return lines / (fastest / 1000);
}

/**
 * In the page: resolves with the ms from `commandText` showing in the terminal to `endText` and a
 * time showing there, and how long after that time it showed.
 * @param {[string, string, number]} watched
 * @returns {Promise<{ ms: number, afterEndMs: number }>}
 */
function watchTerminal([commandText, endText, limitMs]) {
  return new Promise((resolve, reject) => {
    const box = /** @type {HTMLElement} */ (document.querySelector('.terminal-box'));
    const ended = new RegExp(`${endText} (\\d+)`);
    /** @type {number | null} */
    let started = null;
    const timer = setTimeout(() => {
      observer.disconnect();
      reject(new Error(`the terminal did not show "${endText}" in time`));
    }, limitMs);
    const observer = new MutationObserver(() => {
      const text = box.textContent ?? '';
      if (started === null && text.includes(commandText)) started = performance.now();
      if (started === null) return;
      const end = ended.exec(text);
      if (end) {
        clearTimeout(timer);
        observer.disconnect();
        resolve({ ms: performance.now() - started, afterEndMs: Date.now() - Number(end[1]) });
      }
    });
    observer.observe(box, { childList: true, subtree: true, characterData: true });
  });
}

const live = await openLiveView({ browser: 'none' });
const rows = [];
try {
  await live.view.getByRole('log').waitFor();
  const cdp = await live.page.context().newCDPSession(live.page);
  for (const [n, lines] of SIZES.entries()) {
    const tag = `run${n + 1}`;
    const cat = catRate(printing(lines, tag), lines);
    const command = withEnd(printing(lines, tag), tag);
    const shown = live.page.evaluate(watchTerminal, /** @type {[string, string, number]} */ ([`$ ${command}`, `${tag} ended at`, LIMIT_MS]));
    await live.run(command);
    const { ms, afterEndMs } = await shown;
    await cdp.send('HeapProfiler.collectGarbage');
    const { usedSize } = await cdp.send('Runtime.getHeapUsage');
    rows.push({
      lines,
      page: lines / (ms / 1000),
      cat,
      afterEndMs,
      heapMb: usedSize / 1e6,
      kept: await live.view.locator('.terminal-box').evaluate((box) => (box.textContent ?? '').split(' line ').length - 1),
    });
  }
} finally {
  await live.close();
}

/** @param {number} perSecond */
const rate = (perSecond) => Math.round(perSecond).toLocaleString('en').padStart(10);
console.log('live terminal in Chromium: a real runner streams a command printing each number of lines');
for (const r of rows) {
  console.log(
    `${r.lines.toLocaleString('en').padStart(7)} lines   terminal ${rate(r.page)} lines/s   cat ${rate(r.cat)} lines/s   terminal/cat ${(r.page / r.cat).toFixed(4)}   last line ${Math.round(r.afterEndMs)} ms after the end   heap ${r.heapMb.toFixed(1)} MB (${r.kept} lines kept)`,
  );
}
console.log(
  `goals: terminal ≥ ${GOAL.linesPerSecond.toLocaleString('en')} lines/s (≥ ${GOAL.ofCat}× cat), last line ≤ ${GOAL.lastLineMs} ms after the command ended, heap flat`,
);
/** @param {number} value */
const change = (value) => `${value >= 0 ? '+' : ''}${value.toFixed(2)} MB`;
console.log(
  `heap from ${SIZES[0].toLocaleString('en')} to ${(SIZES[0] + SIZES[1]).toLocaleString('en')} lines: ${change(rows[1].heapMb - rows[0].heapMb)}; with ${SIZES[2].toLocaleString('en')} more: ${change(rows[2].heapMb - rows[1].heapMb)} (goal: flat)`,
);
