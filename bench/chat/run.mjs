// bench/chat: the chat view with 2,000 messages against 100, in Debian's Chromium.
//
// Builds bench/chat/page.ts with the front end's own Vite, serves it, and in fresh
// pages of one browser opens a chat of each size, streams a reply of 2,000
// message.delta events into it while the view follows, then reads the page's
// JavaScript heap after a garbage collection. Rounds alternate the sizes; each figure
// is the median of its rounds.
import { createReadStream } from 'node:fs';
import { mkdtemp, rm } from 'node:fs/promises';
import { createServer } from 'node:http';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

const here = fileURLToPath(new URL('.', import.meta.url));
const root = path.join(here, '../..');
const load = (from, name) => import(pathToFileURL(createRequire(path.join(root, from, 'package.json')).resolve(name)).href);
const vite = await load('web', 'vite');
const { chromium } = createRequire(path.join(root, 'tests/e2e/package.json'))('playwright-core');

const SIZES = [100, 2000];
const DELTAS = 2000;
const ROUNDS = 3;

const out = await mkdtemp(path.join(tmpdir(), 'marn-bench-chat-'));
await vite.build({
  configFile: path.join(root, 'web/vite.config.ts'),
  root: here,
  logLevel: 'error',
  resolve: { alias: { preact: path.join(root, 'web/node_modules/preact') } },
  build: { outDir: out, emptyOutDir: true },
});

const server = createServer((request, response) => {
  const file = path.join(out, request.url === '/' ? 'index.html' : path.normalize(request.url));
  const type = file.endsWith('.js') ? 'text/javascript' : file.endsWith('.css') ? 'text/css' : 'text/html';
  createReadStream(file)
    .on('error', () => response.writeHead(404).end())
    .once('open', () => response.writeHead(200, { 'content-type': type }))
    .pipe(response);
});
await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
const url = `http://127.0.0.1:${server.address().port}/`;

const browser = await chromium.launch({ executablePath: '/usr/bin/chromium', headless: true, args: ['--no-sandbox', '--disable-gpu'] });
const results = new Map(SIZES.map((size) => [size, { openMs: [], deltaMs: [], heapMb: [] }]));
try {
  for (let round = 0; round < ROUNDS; round++) {
    for (const size of SIZES) {
      const page = await browser.newPage({ viewport: { width: 1280, height: 900 } });
      await page.goto(url);
      await page.waitForFunction(() => 'bench' in window);
      const cdp = await page.context().newCDPSession(page);
      const openMs = await page.evaluate((n) => window.bench.open(n), size);
      const deltaMs = await page.evaluate((n) => window.bench.stream(n), DELTAS);
      await cdp.send('HeapProfiler.collectGarbage');
      const { usedSize } = await cdp.send('Runtime.getHeapUsage');
      const result = results.get(size);
      result.openMs.push(openMs);
      result.deltaMs.push(deltaMs);
      result.heapMb.push(usedSize / 1e6);
      await page.close();
    }
  }
} finally {
  await browser.close();
  server.close();
  await rm(out, { recursive: true, force: true });
}

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
console.log(`chat view in Chromium: ${DELTAS} message.delta events streamed into a chat of each size; median of ${ROUNDS} rounds`);
for (const [size, r] of results) {
  console.log(
    `${String(size).padStart(5)} messages   first render ${median(r.openMs).toFixed(1).padStart(6)} ms   per delta ${median(r.deltaMs).toFixed(3)} ms   heap ${median(r.heapMb).toFixed(1)} MB`,
  );
}
const [small, large] = SIZES.map((size) => median(results.get(size).deltaMs));
console.log(`per delta, ${SIZES[1]} against ${SIZES[0]} messages: ${(large / small).toFixed(2)}x (goal: at most 1.5x)`);
