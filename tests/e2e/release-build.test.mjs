// @ts-check
// The release build must leave web/dist alone: the dev cloud serves it as the browser version,
// and a front end built for the production cloud there could not sign in against the dev cloud.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { test } from 'node:test';
import { fileURLToPath } from 'node:url';

const root = fileURLToPath(new URL('../..', import.meta.url));

test('make release and make package build the front end into a folder of their own and embed that one', () => {
  for (const target of ['release', 'package']) {
    // A recipe line continued with a backslash is one command.
    const plan = execFileSync('make', ['-n', '-C', root, target], { encoding: 'utf8' })
      .replace(/\\\n\s*/g, ' ')
      .split('\n');
    const webBuild = plan.find((line) => line.includes('npm --prefix web run build'));
    const configure = plan.find((line) => line.includes('cmake -S . -B build-release'));
    const out = `${root}build-release/web`;
    assert.ok(webBuild?.endsWith(`--outDir ${out}`), `${target}: ${webBuild}`);
    assert.ok(configure?.includes(`-DMARN_WEB_DIST=${out} `), `${target}: ${configure}`);
  }
});
