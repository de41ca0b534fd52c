// @ts-check
// Loads the benchmark through Vite's module runner, so the front end's modules run as
// the app builds them (TypeScript, import.meta.env), then runs it.
import { createRequire } from 'node:module';
import { fileURLToPath, pathToFileURL } from 'node:url';

const web = fileURLToPath(new URL('../../web/', import.meta.url));
// The store's modules run in a page: the little of one they touch, an address, a shown document
// and the window's events, none of which the figures are about.
Object.assign(globalThis, {
  location: new URL('http://localhost/'),
  document: { visibilityState: 'visible' },
  addEventListener: () => {},
});
const vite = await import(pathToFileURL(createRequire(web).resolve('vite')).href);
const server = await vite.createServer({ root: web, logLevel: 'error', server: { middlewareMode: true, hmr: false }, appType: 'custom' });
try {
  const bench = await server.ssrLoadModule(fileURLToPath(new URL('./bench.ts', import.meta.url)));
  await bench.main();
} finally {
  await server.close();
}
