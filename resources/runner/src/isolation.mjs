// @ts-check
// How jobs are kept from the runner, from the person's files and session, and from each other.
//
// A job runs in a sandbox where one can be made: a bubblewrap container that sees only the
// system's read-only folders and its bot's own working folder, home and temporary folder, with a
// fresh /dev, /proc and /tmp, a process and IPC namespace of its own, and a network of its own whose outbound traffic
// goes through pasta (so the machine's loopback services and abstract sockets, such as the X
// display and session buses, are out of reach). Started as root, each job also runs as a user of
// its own from a pool; where the machine forbids namespaces (a container with the engine's default
// rules) that is all. Started as an ordinary user, a job never runs without the sandbox unless the
// runner was told --no-isolation.
import { spawnSync } from 'node:child_process';
import { findOnPath } from './find-program.mjs';
import { StartError } from './start-error.mjs';

/**
 * @typedef {object} Sandbox
 * @property {string} bwrap
 * @property {string | null} pasta null when jobs share this machine's network
 */
/**
 * `users`: started as root, jobs run as users of the pool, in the sandbox where it works.
 * `sandbox`: started as an ordinary user, jobs run in the sandbox. `none`: as the runner.
 * @typedef {{ kind: 'users', sandbox: Sandbox | null } | { kind: 'sandbox', sandbox: Sandbox } | { kind: 'none', sandbox: null }} Isolation
 */
/** @typedef {{ work: string, home: string, tmp: string }} BotFolders A bot's own folders. */

/** The system's folders a command may need, read-only; those missing on this machine are skipped. */
const SYSTEM_FOLDERS = ['/usr', '/etc', '/bin', '/sbin', '/lib', '/lib32', '/lib64', '/libx32', '/opt'];
/** Where a job's name lookups go; pasta hands them on to this machine's own resolver. */
export const DNS_ADDRESS = '169.254.1.53';

/**
 * @param {{ isRoot: boolean, noIsolation: boolean, shareNetwork: boolean, probe: (sandbox: Sandbox) => boolean }} how
 *   `probe` tries a sandbox as jobs would get it
 * @returns {Isolation}
 */
export function chooseIsolation({ isRoot, noIsolation, shareNetwork, probe }) {
  if (!isRoot && noIsolation) {
    console.error("runner: started with --no-isolation: every job can read this runner's key, the vault values of other running jobs and your files.");
    return { kind: 'none', sandbox: null };
  }
  /** @type {(why: string) => never} */
  const refuse = (why) => {
    throw new StartError(`${why}. Or start with --no-isolation to run jobs without a sandbox.`);
  };
  const bwrap = findOnPath(['bwrap']);
  const pasta = shareNetwork ? null : findOnPath(['pasta']);
  if (isRoot) {
    const sandbox = bwrap && (pasta || shareNetwork) ? { bwrap, pasta } : null;
    if (sandbox && probe(sandbox)) return { kind: 'users', sandbox };
    console.error(
      'runner: jobs run as users of their own, without a sandbox of their own (this machine forbids the namespaces it is made of, or bubblewrap or pasta is missing): their processes see each other.',
    );
    return { kind: 'users', sandbox: null };
  }
  if (!bwrap) refuse('jobs run under bubblewrap, which is not installed: install the package "bubblewrap" (Debian: sudo apt install bubblewrap)');
  if (!pasta && !shareNetwork)
    refuse(
      'jobs get a network of their own through pasta, which is not installed: install the package "passt" (Debian: sudo apt install passt), or start with --share-network to let jobs use this machine\'s network',
    );
  const sandbox = { bwrap: /** @type {string} */ (bwrap), pasta };
  if (!probe(sandbox)) refuse('bubblewrap cannot make a sandbox on this machine (are user namespaces switched off, or /dev/net/tun closed?)');
  if (shareNetwork)
    console.error(
      "runner: started with --share-network: jobs reach every network this machine reaches, including services that listen only on it (127.0.0.1) and the desktop session's sockets, such as the X display.",
    );
  return { kind: 'sandbox', sandbox };
}

/**
 * The program and arguments that run `command` in the sandbox as `ids` (numeric user and group as
 * the job sees them), with its bot's folders and the name lookups of `resolvConf`.
 * @param {Sandbox} sandbox
 * @param {BotFolders} bot
 * @param {{ uid: number, gid: number }} ids
 * @param {string} resolvConf
 * @param {string[]} command
 */
export function sandboxed({ bwrap, pasta }, bot, ids, resolvConf, command) {
  const network = pasta
    ? [
        pasta,
        '--config-net',
        '--quiet',
        '--foreground',
        // Nothing is forwarded either way, and the gateway is not this machine.
        ...['-t', 'none', '-u', 'none', '-T', 'none', '-U', 'none', '--no-map-gw'],
        ...['--dns-forward', DNS_ADDRESS],
        '--',
      ]
    : [];
  return [
    ...network,
    bwrap,
    ...['--unshare-user', '--uid', String(ids.uid), '--gid', String(ids.gid)],
    ...SYSTEM_FOLDERS.flatMap((dir) => ['--ro-bind-try', dir, dir]),
    ...(pasta ? ['--ro-bind', resolvConf, '/etc/resolv.conf'] : []),
    ...['--dev', '/dev', '--proc', '/proc', '--tmpfs', '/tmp'],
    ...[bot.tmp, bot.work, bot.home].flatMap((dir) => ['--bind', dir, dir]),
    ...['--unshare-pid', '--unshare-ipc', '--unshare-uts', '--unshare-cgroup-try', '--die-with-parent', '--new-session'],
    ...['--chdir', bot.work, '--'],
    ...command,
  ];
}

/** The user and group this runner runs as. */
export const ownIds = () => ({ uid: Number(process.getuid?.()), gid: Number(process.getgid?.()) });

/**
 * Whether the sandbox works here: runs a command in it as the jobs would, as user `ids`.
 * @param {Sandbox} sandbox
 * @param {BotFolders} scratch folders it may use
 * @param {{ uid: number, gid: number }} ids
 * @param {string} resolvConf
 * @param {boolean} asOther run it as `ids` (started as root)
 */
export function sandboxWorks(sandbox, scratch, ids, resolvConf, asOther) {
  const [file, ...args] = sandboxed(sandbox, scratch, ids, resolvConf, ['/bin/true']);
  const probe = spawnSync(file, args, { stdio: 'ignore', timeout: 20_000, ...(asOther ? ids : {}) });
  return probe.status === 0;
}

/** Names of the runner's environment that a job gets too; nothing of the session, its display, bus or agents. */
const PASSED_ON = /^(PATH|LANG|LANGUAGE|LC_[A-Z]+|TZ|(http|https|no|all)_proxy|(HTTP|HTTPS|NO|ALL)_PROXY)$/;

/**
 * A job's environment: what it may take of the runner's, its bot's folders, and its vault values.
 * @param {NodeJS.ProcessEnv} runnerEnv
 * @param {BotFolders} bot
 * @param {Record<string, string>} values
 * @returns {Record<string, string>}
 */
export function jobEnvironment(runnerEnv, bot, values) {
  const passed = Object.entries(runnerEnv).filter(([name]) => PASSED_ON.test(name));
  return {
    ...Object.fromEntries(passed),
    HOME: bot.home,
    TMPDIR: bot.tmp,
    USER: 'marn',
    LOGNAME: 'marn',
    // A bot's files may belong to the users of its earlier jobs; git must still work on them.
    GIT_CONFIG_COUNT: '1',
    GIT_CONFIG_KEY_0: 'safe.directory',
    GIT_CONFIG_VALUE_0: '*',
    ...values,
  };
}
