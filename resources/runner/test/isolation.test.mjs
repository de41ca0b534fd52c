// @ts-check
// The sandbox a job runs in, and the environment it gets.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { jobEnvironment, sandboxed } from '../src/isolation.mjs';

const bot = { work: '/data/work/bot_a', home: '/data/home/bot_a', tmp: '/data/tmp/bot_a' };
const ids = { uid: 1000, gid: 1000 };

/** @param {string[]} args the bind options of bubblewrap's arguments, as [option, source] pairs */
const binds = (args) => args.flatMap((arg, at) => (/^--(ro-)?bind(-try)?$/.test(arg) ? [[arg, args[at + 1]]] : []));

test("a sandboxed job binds only the system's folders read-only and its bot's folders, in namespaces of its own", () => {
  const args = sandboxed({ bwrap: '/usr/bin/bwrap', pasta: '/usr/bin/pasta' }, bot, ids, '/data/resolv.conf', ['/bin/sh', '-c', 'ls']);
  const writable = binds(args).filter(([option]) => option === '--bind');
  assert.deepEqual(writable.map(([, dir]) => dir).sort(), [bot.home, bot.tmp, bot.work]);
  for (const [option, dir] of binds(args))
    if (option !== '--bind') assert.ok(!['/', '/home', '/root', '/run', '/media', '/mnt', '/var', '/tmp'].includes(dir), dir);
  for (const fresh of [
    ['--dev', '/dev'],
    ['--proc', '/proc'],
    ['--tmpfs', '/tmp'],
  ])
    assert.ok(args.join(' ').includes(fresh.join(' ')), fresh.join(' '));
  for (const option of ['--unshare-pid', '--unshare-ipc', '--die-with-parent', '--new-session']) assert.ok(args.includes(option), option);
  // pasta runs the sandbox in a network of its own and forwards nothing to this machine's loopback.
  assert.equal(args[0], '/usr/bin/pasta');
  const network = args.slice(0, args.indexOf('/usr/bin/bwrap'));
  for (const [option, value] of [
    ['-T', 'none'],
    ['-U', 'none'],
    ['-t', 'none'],
    ['-u', 'none'],
  ])
    assert.equal(network[network.indexOf(option) + 1], value, option);
  assert.ok(network.includes('--no-map-gw'));
  assert.deepEqual(args.slice(-3), ['/bin/sh', '-c', 'ls']);
});

test("with this machine's network shared, bubblewrap runs the job directly", () => {
  const args = sandboxed({ bwrap: '/usr/bin/bwrap', pasta: null }, bot, ids, '/data/resolv.conf', ['/bin/true']);
  assert.equal(args[0], '/usr/bin/bwrap');
  assert.ok(!args.includes('/etc/resolv.conf'));
});

test("a job's environment keeps nothing of the session, and its values come last", () => {
  const runner = {
    PATH: '/usr/bin',
    LANG: 'de_DE.UTF-8',
    HOME: '/home/person',
    DISPLAY: ':0',
    WAYLAND_DISPLAY: 'wayland-0',
    XAUTHORITY: '/x',
    DBUS_SESSION_BUS_ADDRESS: 'unix:x',
    SSH_AUTH_SOCK: '/s',
    XDG_RUNTIME_DIR: '/run/user/1000',
    MARN_RUNNER_TOKEN: 'key',
    https_proxy: 'http://proxy:3128',
  };
  const env = jobEnvironment(runner, bot, { API_KEY: 'value' });
  assert.deepEqual(
    Object.keys(env)
      .filter((name) => name in runner)
      .sort(),
    ['HOME', 'LANG', 'PATH', 'https_proxy'],
  );
  assert.equal(env.HOME, bot.home);
  assert.equal(env.TMPDIR, bot.tmp);
  assert.equal(env.API_KEY, 'value');
});
