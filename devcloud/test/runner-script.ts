// The runner as the program ships it, built once per test process from its modules.
import { chmodSync, copyFileSync, existsSync, linkSync, mkdtempSync, realpathSync } from 'node:fs';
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

/**
 * `runnerNode` where every user reaches it, for runners started as another user: beside the built
 * runner, as the checkout may lie in a folder closed to others.
 */
export async function runnerNodeForEveryone(): Promise<string> {
  const shared = path.join(path.dirname(await runnerScript()), 'node');
  if (existsSync(shared)) return shared;
  const binary = realpathSync(runnerNode);
  try {
    linkSync(binary, shared);
  } catch {
    copyFileSync(binary, shared);
  }
  chmodSync(shared, 0o755);
  return shared;
}
