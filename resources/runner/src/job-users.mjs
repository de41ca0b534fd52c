// @ts-check
// Started as root, the runner runs each job as a user of its own from a pool, all in one group that
// owns the working folder, and its browser as another user: files stay shared while processes do not.
import { readdirSync, readFileSync, statSync } from 'node:fs';
import { StartError } from './start-error.mjs';

/** The group that owns the working folder and every job's processes (the Dockerfile names it marn). */
export const JOB_GROUP = 10001;
/** The browser's user, apart from the jobs'. */
export const BROWSER_USER = 10002;
/** The users jobs run as, one per running job. */
export const JOB_USERS = Array.from({ length: 32 }, (_, i) => 10010 + i);

/** The pool's ids must not belong to anyone on this machine: jobs would act as them. */
export function checkPoolUnused() {
  /** @param {string} file */
  const ids = (file) =>
    readFileSync(file, 'utf8')
      .split('\n')
      .map((line) => Number(line.split(':')[2]));
  const taken = [...ids('/etc/passwd').filter((id) => id === BROWSER_USER || JOB_USERS.includes(id)), ...ids('/etc/group').filter((id) => id === JOB_GROUP)];
  if (taken.length > 0)
    throw new StartError(
      `the ids ${taken.join(', ')} already belong to users or groups of this machine; the runner needs ${JOB_GROUP} to ${JOB_USERS.at(-1)} for its jobs.`,
    );
}

/** The users of the pool running no job, the longest idle first, and the jobs waiting for one. */
export class UserPool {
  constructor() {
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
