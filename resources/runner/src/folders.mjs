// @ts-check
// The folders jobs work in: the working folder and the jobs' home.
import { chmodSync, chownSync, lstatSync, mkdirSync, readdirSync, statSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { checkPoolUnused, JOB_GROUP } from './job-users.mjs';
import { StartError } from './start-error.mjs';

/** @typedef {{ workDir: string, jobHome: string }} Folders */

/**
 * Where jobs work, made ready for the way they are isolated.
 * @param {import('./isolation.mjs').Isolation} isolation
 * @param {boolean} inContainer
 * @returns {Folders}
 */
export function prepareFolders(isolation, inContainer) {
  // Root's own home is closed to the jobs' users.
  const dataHome = process.env.XDG_DATA_HOME || (isolation.kind === 'users' ? '/var/lib' : path.join(os.homedir(), '.local', 'share'));
  const workDir = inContainer ? '/work' : path.join(dataHome, 'ulvarion-marn-runner', 'work');
  /** The jobs' home folder, shared like the working folder; without isolation, the user's own. */
  const jobHome = inContainer ? '/home/marn' : path.join(dataHome, 'ulvarion-marn-runner', 'home');
  if (isolation.kind === 'users') {
    // Files jobs make are writable by the group, so the next job's user may change them.
    process.umask(0o002);
    if (!inContainer) checkPoolUnused();
    for (const dir of [workDir, jobHome]) shareFolder(dir);
  } else {
    for (const dir of isolation.kind === 'bwrap' ? [workDir, jobHome] : [workDir]) mkdirSync(dir, { recursive: true });
  }
  return { workDir, jobHome };
}

/**
 * Makes a folder the jobs share: owned by their group, which may write, and reachable for them.
 * @param {string} dir
 */
function shareFolder(dir) {
  mkdirSync(dir, { recursive: true });
  const stat = statSync(dir);
  // A folder from before jobs had users of their own: hand over what is in it.
  // No job of the pool has run in it yet (they cannot change the folder's group
  // or mode), so none can swap in links while it is walked.
  if (stat.gid !== JOB_GROUP || (stat.mode & 0o2070) !== 0o2070) shareTree(dir);
  chownSync(dir, 0, JOB_GROUP);
  chmodSync(dir, 0o2770);
  for (let up = path.dirname(dir); ; up = path.dirname(up)) {
    if ((statSync(up).mode & 0o001) === 0)
      throw new StartError(`jobs cannot reach ${dir}: ${up} is closed to other users. Open it (chmod o+x) or set XDG_DATA_HOME to another folder.`);
    if (up === path.dirname(up)) return;
  }
}

/**
 * Gives a file, and everything in a folder, to the jobs' group with the owner's rights.
 * @param {string} file
 */
function shareTree(file) {
  const stat = lstatSync(file);
  if (stat.isSymbolicLink()) return;
  chownSync(file, stat.uid, JOB_GROUP);
  const mode = stat.mode & 0o7777;
  chmodSync(file, mode | ((mode & 0o700) >> 3) | (stat.isDirectory() ? 0o2000 : 0));
  if (stat.isDirectory()) for (const name of readdirSync(file)) shareTree(path.join(file, name));
}
