// The runner as the program ships it, built once per test process from its modules.
import { chmodSync, mkdtempSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { buildRunner } from '../../resources/runner/build.mjs';

/** The Node.js the runner runs under: the one `MARN_RUNNER_NODE` names, else this one. */
export const runnerNode = process.env.MARN_RUNNER_NODE || process.execPath;

let built: Promise<string> | undefined;

/** The built runner's path; its folder is open to the other users the tests run runners as. */
export function runnerScript(): Promise<string> {
  built ??= (async () => {
    const dir = mkdtempSync(path.join(tmpdir(), 'marn-runner-script-'));
    chmodSync(dir, 0o755);
    const file = path.join(dir, 'runner.mjs');
    await buildRunner(file);
    return file;
  })();
  return built;
}
