// @ts-check
// A benchmark page built with the front end's own Vite and served on a free local port, and
// Debian's Chromium to open it in. The page folder holds an index.html and its script.
import { createReadStream } from 'node:fs';
import { mkdtemp, rm } from 'node:fs/promises';
import { createServer } from 'node:http';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

export const root = path.join(fileURLToPath(new URL('.', import.meta.url)), '../..');
/**
 * @param {string} from
 * @param {string} name
 */
const load = (from, name) => import(pathToFileURL(createRequire(path.join(root, from, 'package.json')).resolve(name)).href);
export const { chromium } = createRequire(path.join(root, 'tests/e2e/package.json'))('playwright-core');

/**
 * Builds the page in `dir` and serves it; answers its address and a function that stops it all.
 * @param {string} dir
 * @param {string} name
 */
export async function servePage(dir, name) {
  const vite = await load('web', 'vite');
  const out = await mkdtemp(path.join(tmpdir(), `marn-bench-${name}-`));
  await vite.build({
    configFile: path.join(root, 'web/vite.config.ts'),
    root: dir,
    logLevel: 'error',
    resolve: { alias: { preact: path.join(root, 'web/node_modules/preact') } },
    build: { outDir: out, emptyOutDir: true },
  });
  const server = createServer((request, response) => {
    const file = path.join(out, request.url === '/' ? 'index.html' : path.normalize(request.url ?? '/'));
    const type = file.endsWith('.js') ? 'text/javascript' : file.endsWith('.css') ? 'text/css' : 'text/html';
    createReadStream(file)
      .on('error', () => response.writeHead(404).end())
      .once('open', () => response.writeHead(200, { 'content-type': type }))
      .pipe(response);
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(undefined)));
  return {
    url: `http://127.0.0.1:${/** @type {import('node:net').AddressInfo} */ (server.address()).port}/`,
    async close() {
      server.close();
      await rm(out, { recursive: true, force: true });
    },
  };
}

/** Debian's Chromium, headless, for a benchmark. */
export function launchChromium() {
  return chromium.launch({ executablePath: '/usr/bin/chromium', headless: true, args: ['--no-sandbox', '--disable-gpu'] });
}

/** @param {number[]} values */
export const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

/**
 * The value below which `share` (0 to 1) of the values lie.
 * @param {number[]} values
 * @param {number} share
 */
export const percentile = (values, share) => [...values].sort((a, b) => a - b)[Math.min(values.length - 1, Math.ceil(share * values.length) - 1)];
