// @ts-check
// Builds the one runner.mjs that the program stages and the image runs, from the runner's
// modules in src/ and the protocol's figures in contract/:
//   node resources/runner/build.mjs OUTFILE
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { build } from 'esbuild';

const here = path.dirname(fileURLToPath(import.meta.url));

/**
 * Writes the runner to `outfile`.
 * @param {string} outfile
 */
export async function buildRunner(outfile) {
  await build({
    entryPoints: [path.join(here, 'src', 'main.mjs')],
    outfile,
    bundle: true,
    platform: 'node',
    format: 'esm',
    target: 'node20',
    legalComments: 'none',
    logLevel: 'warning',
    banner: { js: '// Built by resources/runner/build.mjs from resources/runner/src/ and contract/: change those, not this file.' },
  });
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  const outfile = process.argv[2];
  if (!outfile) {
    console.error('usage: node resources/runner/build.mjs OUTFILE');
    process.exit(2);
  }
  await buildRunner(path.resolve(outfile));
}
