// @ts-check
// runner_build's output lines reaching the page's marn://runner-log listener in the real window,
// beside `cat` reading the same fake build to /dev/null, and the program's peak memory at two
// line counts. Prints figures. Run under a display (bench/runner-log/run.sh does).
import { spawnSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, readFileSync, rmSync, symlinkSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { startDesktop } from '../../tests/e2e/lib/desktop.mjs';

const fakeEngine = fileURLToPath(new URL('../../tests/runner/fixtures/fake-engine', import.meta.url));
const computerId = 'pc_benchbenchbenchbench';

/** @param {number} lines */
function fakeBuild(lines) {
  const work = mkdtempSync(join(tmpdir(), 'marn-runner-log-'));
  for (const dir of ['bin', 'ctl/docker/version', 'ctl/docker/image', 'ctl/docker/build', 'cache']) mkdirSync(join(work, dir), { recursive: true });
  symlinkSync(fakeEngine, join(work, 'bin/docker'));
  writeFileSync(join(work, 'ctl/docker/version/stdout'), '24.0.7\n');
  writeFileSync(join(work, 'ctl/docker/image/exit'), '1\n'); // no image yet: every run builds
  const out = [];
  for (let i = 1; i <= lines; i++) out.push(`#${(i % 40) + 1} [${(i % 9) + 1}/9] RUN npm ci --omit=dev && node build.mjs step ${i} of the fake build`);
  writeFileSync(join(work, 'ctl/docker/build/stdout'), `${out.join('\n')}\n`);
  return work;
}

/**
 * The highest resident memory the program reached.
 * @param {number} pid
 */
function peakKiB(pid) {
  const line = /^VmHWM:\s+(\d+)/m.exec(readFileSync(`/proc/${pid}/status`, 'utf8'));
  if (!line) throw new Error(`no peak memory in /proc/${pid}/status`);
  return Number(line[1]);
}

for (const lines of [10_000, 100_000]) {
  const work = fakeBuild(lines);
  const env = { PATH: `${join(work, 'bin')}:${process.env.PATH}`, FAKE_ENGINE_CTL: join(work, 'ctl'), XDG_CACHE_HOME: join(work, 'cache') };

  const catStart = performance.now();
  spawnSync('sh', ['-c', `"${join(work, 'bin/docker')}" build | cat >/dev/null`], { env: { ...process.env, ...env } });
  const catMs = performance.now() - catStart;

  const desktop = await startDesktop({ env });
  const result = await desktop.run(
    `
    const b = window.__MARN__;
    let received = 0;
    const handler = b.transformCallback(() => { received++; });
    return b.invoke('plugin:event|listen', { event: 'marn://runner-log', target: { kind: 'Any' }, handler }).then(async () => {
      const started = performance.now();
      const built = await b.invoke('runner_build', { computerId: arguments[0] }).catch((e) => e);
      // Events are delivered in order on one thread; wait for the last one.
      while (received < arguments[1]) await new Promise((r) => setTimeout(r, 5));
      return { built, received, ms: performance.now() - started };
    });`,
    computerId,
    lines,
  );
  const peak = peakKiB(desktop.pid);
  await desktop.close();
  rmSync(work, { recursive: true, force: true });

  /** @param {number} ms */
  const rate = (ms) => Math.round(lines / (ms / 1000)).toLocaleString('en');
  console.log(
    `${lines.toLocaleString('en')} lines: cat ${rate(catMs)} lines/s; page listener ${rate(result.ms)} lines/s (ratio ${(catMs / result.ms).toFixed(3)}); program peak ${(peak / 1024).toFixed(1)} MiB; build answered ${JSON.stringify(result.built)}`,
  );
}
