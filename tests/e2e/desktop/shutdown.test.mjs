// @ts-check
// Closing the window ends the program at once, whatever it is doing: a waiting sign-in listener and
// a running engine command stop, and no child process is left behind.
import assert from 'node:assert/strict';
import { connect } from 'node:net';
import { mkdirSync, mkdtempSync, readFileSync, rmSync, symlinkSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, test } from 'node:test';
import { fileURLToPath } from 'node:url';
import { childrenOf, running, runningInGroup, startDesktop } from '../lib/desktop.mjs';
import { waitFor } from '../lib/net.mjs';

const fakeEngine = fileURLToPath(new URL('../../runner/fixtures/fake-engine', import.meta.url));
const root = mkdtempSync(join(tmpdir(), 'marn-shutdown-'));
/** @type {import('../lib/desktop.mjs').Desktop} */
let desktop;

after(async () => {
  await desktop?.close();
  rmSync(root, { recursive: true, force: true });
});

// A docker that is running, has no runner image, and builds one until it is killed.
function slowDocker() {
  mkdirSync(join(root, 'bin'));
  symlinkSync(fakeEngine, join(root, 'bin/docker'));
  const answers = [
    ['version', 'stdout', '24.0.7\n'],
    ['image', 'exit', '1'],
    ['build', 'stdout', 'Step 1/3\n'],
    ['build', 'sleep', '60'],
  ];
  for (const [subcommand, file, content] of answers) {
    mkdirSync(join(root, 'ctl/docker', subcommand), { recursive: true });
    writeFileSync(join(root, 'ctl/docker', subcommand, file), content);
  }
  return { PATH: `${join(root, 'bin')}:${process.env.PATH}`, FAKE_ENGINE_CTL: join(root, 'ctl'), XDG_CACHE_HOME: join(root, 'cache') };
}

/** The pid of the engine's image build, once it runs. */
function buildPid() {
  const calls = readFileSync(join(root, 'ctl/docker/calls'), 'utf8').split('call\n');
  const build = calls.find((c) => c.startsWith('arg=build\n'));
  return build && Number(build.match(/^pid=(\d+)$/m)?.[1]);
}

/** @param {number} port */
function refused(port) {
  return new Promise((resolve) => {
    const socket = connect(port, '127.0.0.1');
    socket.once('connect', () => socket.destroy() && resolve(false));
    socket.once('error', () => resolve(true));
  });
}

test('closing the window ends the program within 2 s with a listener and a command running, leaving no child', async () => {
  desktop = await startDesktop({ env: slowDocker() });
  const port = await desktop.run("return window.__MARN__.invoke('start_login_listener', {})");
  await desktop.run("window.__MARN__.invoke('runner_build', { computerId: 'pc_Abc123-_xyzXYZ098765' }); return true");
  const engine = await waitFor(() => {
    try {
      return buildPid();
    } catch {
      return undefined;
    }
  }, 'the image build to run');
  const children = childrenOf(desktop.pid);
  assert.ok(children.includes(engine), `${engine} among ${children}`);

  const closing = Date.now();
  await desktop.request('DELETE', '/window');
  await waitFor(() => !running(desktop.pid), 'the program to end', 2_000);

  assert.ok(Date.now() - closing < 2_000);
  assert.deepEqual(runningInGroup(engine), [], 'the engine and what it started');
  await waitFor(() => children.every((pid) => !running(pid)), "the program's other children (its web processes) to end", 2_000);
  assert.equal(await refused(port), true);
});
