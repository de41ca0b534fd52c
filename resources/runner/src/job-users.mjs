// @ts-check
// Started as root, the runner runs each job as a user of its own from a pool, in the group of its
// bot, which owns the bot's folders, and its browser as another user: a bot's files stay shared
// among its jobs while processes do not.
import { lstatSync, readdirSync, readFileSync, rmSync, statSync } from 'node:fs';
import path from 'node:path';
import { StartError } from './start-error.mjs';

/** The browser's user, apart from the jobs'. */
export const BROWSER_USER = 10002;
/** The users jobs run as, one per running job. */
export const JOB_USERS = Array.from({ length: 32 }, (_, i) => 10010 + i);
/** The groups of the bots, one each, that own their folders. */
export const BOT_GROUPS = Array.from({ length: 900 }, (_, i) => 10100 + i);
/** Folders every user may write to; without a sandbox, what a job's user left there goes with it. */
const SHARED_TEMP = ['/tmp', '/var/tmp', '/dev/shm'];

/** The pool's ids must not belong to anyone on this machine: jobs would act as them. */
export function checkPoolUnused() {
  /** @param {string} file */
  const ids = (file) =>
    readFileSync(file, 'utf8')
      .split('\n')
      .map((line) => Number(line.split(':')[2]));
  const ours = (/** @type {number} */ id) => id === BROWSER_USER || JOB_USERS.includes(id) || BOT_GROUPS.includes(id);
  const taken = [...ids('/etc/passwd').filter(ours), ...ids('/etc/group').filter(ours)];
  if (taken.length > 0)
    throw new StartError(
      `the ids ${taken.join(', ')} already belong to users or groups of this machine; the runner needs ${BROWSER_USER}, ${JOB_USERS[0]} to ${JOB_USERS.at(-1)} and ${BOT_GROUPS[0]} to ${BOT_GROUPS.at(-1)} for its jobs.`,
    );
}

/** The users of the pool running no job, the longest idle first, and the jobs waiting for one. */
export class UserPool {
  /** @param {boolean} sweep remove what a user left in the shared temporary folders before it runs the next job */
  constructor(sweep) {
    this.sweep = sweep;
    this.idle = [...JOB_USERS];
    /** @type {(() => void)[]} */
    this.waiters = [];
  }

  /**
   * A user for a job that no process runs as, so nothing an earlier job left
   * running can reach this one. When every idle user still has processes, those
   * of the longest idle one are ended.
   */
  async take() {
    while (this.idle.length === 0) await /** @type {Promise<void>} */ (new Promise((resolve) => this.waiters.push(resolve)));
    const owners = processOwners();
    const free = this.idle.findIndex((uid) => !owners.has(uid));
    const [uid] = this.idle.splice(Math.max(free, 0), 1);
    if (free < 0) killProcessesOf(uid);
    if (this.sweep) for (const dir of SHARED_TEMP) removeFilesOf(uid, dir);
    return uid;
  }

  /** @param {number} uid */
  release(uid) {
    this.idle.push(uid);
    this.waiters.shift()?.();
  }
}

/** The ids of the processes of this machine (or container) by the user they run as. */
function processOwners() {
  /** @type {Map<number, number[]>} */
  const owners = new Map();
  for (const name of readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const { uid } = statSync(`/proc/${name}`);
      owners.set(uid, [...(owners.get(uid) ?? []), Number(name)]);
    } catch {
      // It ended meanwhile.
    }
  }
  return owners;
}

/** @param {number} uid */
function killProcessesOf(uid) {
  // A process may fork while its siblings are being killed: look again until none is left.
  for (let round = 0; round < 10; round++) {
    const pids = processOwners().get(uid) ?? [];
    if (pids.length === 0) return;
    for (const pid of pids) {
      try {
        process.kill(pid, 'SIGKILL');
      } catch {
        // Already gone.
      }
    }
  }
}

/**
 * Removes everything under `dir` that belongs to `uid`, never following a link. Only folders that
 * every user may write to are looked into: nowhere else can a job's user have left anything.
 * @param {number} uid
 * @param {string} dir
 */
function removeFilesOf(uid, dir) {
  let names;
  try {
    names = readdirSync(dir);
  } catch {
    return;
  }
  for (const name of names) {
    const file = path.join(dir, name);
    try {
      const stat = lstatSync(file);
      if (stat.uid === uid) rmSync(file, { recursive: true, force: true });
      else if (stat.isDirectory() && (stat.mode & 0o002) !== 0) removeFilesOf(uid, file);
    } catch {
      // Gone meanwhile, or not ours to look into.
    }
  }
}
