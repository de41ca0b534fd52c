import { readFileSync, readdirSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import type { Plugin } from 'vite';
import { defineConfig } from 'vitest/config';

const here = fileURLToPath(new URL('.', import.meta.url));

// Build-time settings: the environment wins, settings.env (shared with the native build) fills the rest.
for (const line of readFileSync(`${here}../settings.env`, 'utf8').split('\n')) {
  const setting = /^(MARN_[A-Z_]+)=(.*)$/.exec(line);
  if (setting && process.env[setting[1]] === undefined) process.env[setting[1]] = setting[2];
}

// Files served as they are, at the same paths, beside the bundle.
const staticFiles = [
  'boot.js',
  'sw.js',
  'manifest.webmanifest',
  ...readdirSync(`${here}icons`)
    .filter((f) => f.endsWith('.png'))
    .map((f) => `icons/${f}`),
];

function copyStaticFiles(): Plugin {
  return {
    name: 'marn-static-files',
    generateBundle() {
      for (const fileName of staticFiles) this.emitFile({ type: 'asset', fileName, source: readFileSync(`${here}${fileName}`) });
    },
  };
}

export default defineConfig({
  root: here,
  publicDir: false,
  envPrefix: 'MARN_',
  plugins: [copyStaticFiles()],
  resolve: {
    alias: {
      // The cloud contract; the front end takes only its types, so nothing of it reaches the bundle.
      // Its limits and rules are plain values, the one part the page takes as code.
      '@marn/contract/limits': `${here}../contract/limits.ts`,
      '@marn/contract': `${here}../contract/index.ts`,
      // The Markdown parser names characters from its own table, not by writing markup into an element.
      'decode-named-character-reference': `${here}node_modules/decode-named-character-reference/index.js`,
    },
  },
  server: { host: '127.0.0.1', port: 5190, strictPort: true },
  build: {
    outDir: 'dist',
    emptyOutDir: true,
    assetsInlineLimit: 0,
    modulePreload: { polyfill: false },
  },
  test: {
    environment: 'happy-dom',
    // One page environment per worker rather than one per file: the run takes a fifth of the time.
    // test-setup.ts gives each file a fresh start (runs with the files shuffled pass too).
    isolate: false,
    setupFiles: ['test-setup.ts'],
    include: ['**/*.test.{ts,tsx}'],
    exclude: ['node_modules/**', 'dist/**'],
  },
});
