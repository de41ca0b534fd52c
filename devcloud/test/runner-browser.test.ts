import assert from 'node:assert/strict';
import { readdirSync, readFileSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { describe, test } from 'node:test';
import { until } from './helpers.ts';
import { runnerCloud } from './runner-harness.ts';

const { rootData, startRunner } = runnerCloud();

const BROWSER_USER = 10_002;

/** A number field of a process's status, such as its Uid. */
const statusField = (pid: number, name: string) => new RegExp(`^${name}:\\s+(\\d+)`, 'm').exec(readFileSync(`/proc/${pid}/status`, 'utf8'))?.[1];

/** The Chromium renderers among a process's descendants, with their command lines. */
function renderersOf(ancestor: number) {
  const found: { pid: number; cmdline: string }[] = [];
  for (const name of readdirSync('/proc').filter((entry) => /^\d+$/.test(entry))) {
    try {
      const cmdline = readFileSync(`/proc/${name}/cmdline`, 'utf8').replaceAll('\0', ' ');
      if (!cmdline.includes('--type=renderer')) continue;
      let pid = Number(name);
      while (pid > 1 && pid !== ancestor) pid = Number(statusField(pid, 'PPid'));
      if (pid === ancestor) found.push({ pid: Number(name), cmdline });
    } catch {
      // It ended meanwhile.
    }
  }
  return found;
}

describe('the browser of a runner started as root', () => {
  test('runs as a user of its own, with its sandbox on', async () => {
    const runner = await startRunner([]);
    await until(() => /browser \S+ ready/.test(runner.log()), 15_000, 'the browser is started');
    assert.doesNotMatch(runner.log(), /sandbox did not start/);
    await until(() => renderersOf(runner.child.pid!).length > 0, 15_000, 'a renderer runs');
    for (const { pid, cmdline } of renderersOf(runner.child.pid!)) {
      assert.equal(statusField(pid, 'Uid'), String(BROWSER_USER));
      assert.ok(!cmdline.includes('--no-sandbox'));
      assert.equal(statusField(pid, 'Seccomp'), '2', 'the renderer runs under its seccomp filter');
    }
    runner.child.kill('SIGTERM');
  });

  test('where the machine allows it no sandbox, runs without one as its own user, never as root', async () => {
    // Stands in for such a machine: Chromium that fails the way it does there unless told --no-sandbox.
    const browser = path.join(rootData, 'browser-without-sandbox');
    writeFileSync(browser, '#!/bin/sh\ncase " $* " in *" --no-sandbox "*) exec chromium "$@";; esac\necho "No usable sandbox!" >&2\nexit 1\n', { mode: 0o755 });
    const unsandboxed = await startRunner([], { args: [`--browser=${browser}`] });
    await until(() => /browser \S+ ready/.test(unsandboxed.log()), 20_000, 'the browser is started');
    assert.match(unsandboxed.log(), /the browser's sandbox did not start/);
    await until(() => renderersOf(unsandboxed.child.pid!).length > 0, 15_000, 'a renderer runs');
    for (const { pid } of renderersOf(unsandboxed.child.pid!)) assert.equal(statusField(pid, 'Uid'), String(BROWSER_USER));
    unsandboxed.child.kill('SIGTERM');
  });
});
