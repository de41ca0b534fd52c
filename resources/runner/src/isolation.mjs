// @ts-check
// How jobs are kept from the runner and from each other: as users of their own when the runner
// runs as root, in a bubblewrap sandbox when it runs as an ordinary user, or not at all when asked.
import { spawnSync } from 'node:child_process';
import { existsSync } from 'node:fs';
import { findOnPath } from './find-program.mjs';
import { StartError } from './start-error.mjs';

/**
 * @typedef {{ kind: 'users' } | { kind: 'none' } | { kind: 'bwrap', bwrap: string, hidden: string[] }} Isolation
 */

/**
 * A job under bubblewrap sees the file system read-only (it cannot change the
 * runner or the user's files), a /tmp of its own and a fresh /proc in a process
 * namespace of its own; the folders it may write are bound in on top.
 */
const BWRAP_ARGS = [
  '--ro-bind',
  '/',
  '/',
  '--dev-bind',
  '/dev',
  '/dev',
  '--proc',
  '/proc',
  '--tmpfs',
  '/tmp',
  '--unshare-pid',
  '--die-with-parent',
  '--new-session',
];

/**
 * @param {{ isRoot: boolean, noIsolation: boolean }} how
 * @returns {Isolation}
 */
export function chooseIsolation({ isRoot, noIsolation }) {
  if (isRoot) return { kind: 'users' };
  if (noIsolation) {
    console.error("runner: started with --no-isolation: every job can read this runner's key and the vault values of other running jobs.");
    return { kind: 'none' };
  }
  const bwrap = findOnPath(['bwrap']);
  /** @type {(why: string) => never} */
  const refuse = (why) => {
    throw new StartError(`${why}; without it every job could read this runner's key. Or start with --no-isolation to accept that.`);
  };
  if (!bwrap) refuse('jobs run under bubblewrap, which is not installed: install the package "bubblewrap" (Debian: sudo apt install bubblewrap)');
  const probe = spawnSync(bwrap, [...BWRAP_ARGS, '--', '/bin/true'], { stdio: 'ignore', timeout: 10_000 });
  if (probe.status !== 0) refuse('bubblewrap cannot make a sandbox on this machine (are user namespaces switched off?)');
  // The session's folder holds its bus, through which a job could start commands outside the sandbox.
  const hidden = /** @type {string[]} */ ([process.env.XDG_RUNTIME_DIR].filter((dir) => dir && existsSync(dir)));
  return { kind: 'bwrap', bwrap, hidden };
}

/**
 * The program and arguments that run a job's shell command in the sandbox, with `writable` folders
 * bound in and `workDir` as its working folder.
 * @param {{ bwrap: string, hidden: string[] }} sandbox
 * @param {{ workDir: string, writable: string[] }} folders
 * @param {string[]} command
 */
export function sandboxed({ bwrap, hidden }, { workDir, writable }, command) {
  return [
    bwrap,
    ...BWRAP_ARGS,
    ...hidden.flatMap((dir) => ['--tmpfs', dir]),
    ...writable.flatMap((dir) => ['--bind', dir, dir]),
    '--chdir',
    workDir,
    '--',
    ...command,
  ];
}
