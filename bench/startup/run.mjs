// @ts-check
// Start-up time to the front end's first render and idle memory of the program with its WebKit
// processes, each beside a bare WebKitGTK window measured in the same run. Prints figures.
// Needs a display (run it under xvfb-run) and a build with the automation switch (make build).
import { readFileSync, readdirSync } from 'node:fs';
import { resolve } from 'node:path';
import { brotliCompressSync, constants } from 'node:zlib';
import { childrenOf, programPath, running, startDesktop } from '../../tests/e2e/lib/desktop.mjs';

const buildDir = resolve(programPath, '..');
const contenders = { program: programPath, bare: resolve(buildDir, 'bench/startup/bare-window') };
const rounds = Number(process.env.ROUNDS ?? 5);
const idleMs = 3000;

// Script sizes as the program embeds them (Brotli at its best quality): what the first page load
// fetches (boot script, entry and its preloaded chunks) and every script of the app.
const dist = new URL('../../web/dist/', import.meta.url);
/** @param {string[]} files */
const brotliKB = (files) =>
  files.reduce((sum, f) => sum + brotliCompressSync(readFileSync(new URL(f, dist)), { params: { [constants.BROTLI_PARAM_QUALITY]: 11 } }).length, 0) / 1000;
const firstLoad = ['boot.js', ...[...readFileSync(new URL('index.html', dist), 'utf8').matchAll(/(?:src|href)="\/(assets\/[^"]+\.js)"/g)].map((m) => m[1])];
const allScripts = [
  'boot.js',
  ...readdirSync(new URL('assets/', dist))
    .filter((f) => f.endsWith('.js'))
    .map((f) => `assets/${f}`),
];
// A signed-in person's first screen also needs the signed-in frame, with the chunks it imports.
/** @param {string} file */
const importsOf = (file) => [...readFileSync(new URL(file, dist), 'utf8').matchAll(/(?:import|from)\s*"\.\/([^"]+\.js)"/g)].map((m) => `assets/${m[1]}`);
/** @type {Set<string>} */
const signedIn = new Set();
/** @param {string} file */
const take = (file) => {
  if (signedIn.has(file)) return;
  signedIn.add(file);
  for (const imported of importsOf(file)) take(imported);
};
for (const file of [...firstLoad, ...allScripts.filter((f) => /^assets\/shell-[^/]+\.js$/.test(f))]) take(file);
console.log('scripts, Brotli-compressed:');
console.log(
  `  first load ${brotliKB(firstLoad).toFixed(1)} KB (${firstLoad.length} files), whole app ${brotliKB(allScripts).toFixed(1)} KB (${allScripts.length} files)`,
);
console.log(`  signed-in first screen (first load and the signed-in frame) ${brotliKB([...signedIn]).toFixed(1)} KB (${signedIn.size} files; goal ≤ 40 KB)`);

/** @param {number[]} xs */
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

// Proportional set size of a process and everything below it, so shared pages count once.
/** @param {number} pid */
function pssKiB(pid) {
  let total = 0;
  try {
    const rollup = readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8');
    total += Number(/^Pss:\s+(\d+)/m.exec(rollup)?.[1] ?? 0);
  } catch {
    return 0;
  }
  for (const child of childrenOf(pid)) total += pssKiB(child);
  return total;
}

/** @param {string} binary */
async function measure(binary) {
  const started = performance.now();
  // The program turns WebKit's DMA-BUF renderer off for itself; the baseline gets the same.
  const desktop = await startDesktop({ binary, env: { WEBKIT_DISABLE_DMABUF_RENDERER: '1' } });
  const firstRender = performance.now() - started;
  await new Promise((r) => setTimeout(r, idleMs));
  const { pid } = desktop;
  const processes = [pid, ...childrenOf(pid)];
  const memory = pssKiB(pid);
  await desktop.close();
  // The next round starts alone, so no pages are shared with a process still on its way out.
  while (processes.some(running)) await new Promise((r) => setTimeout(r, 50));
  return { firstRender, memory };
}

/** @type {Record<string, { firstRender: number, memory: number }[]>} */
const results = { program: [], bare: [] };
await measure(contenders.bare); // warm the page cache for both
for (let i = 0; i < rounds; i++) for (const [name, binary] of Object.entries(contenders)) results[name].push(await measure(binary));

const summary = Object.fromEntries(
  Object.entries(results).map(([name, runs]) => [name, { firstRender: median(runs.map((r) => r.firstRender)), memory: median(runs.map((r) => r.memory)) }]),
);
const { program, bare } = summary;
console.log(`start-up to first render (median of ${rounds}, through WebKitWebDriver):`);
console.log(
  `  program ${program.firstRender.toFixed(0)} ms, bare window ${bare.firstRender.toFixed(0)} ms, ratio ${(program.firstRender / bare.firstRender).toFixed(2)} (goal ≤ 1.2)`,
);
console.log(`idle memory, proportional set size over all processes (after ${idleMs / 1000} s):`);
console.log(
  `  program ${(program.memory / 1024).toFixed(1)} MiB, bare window ${(bare.memory / 1024).toFixed(1)} MiB, difference ${((program.memory - bare.memory) / 1024).toFixed(1)} MiB (goal ≤ +40 MiB)`,
);
