// @ts-check
// The folders jobs work in. Each bot's jobs get a working folder, a home and a temporary folder
// of their own, which its jobs share and other bots' jobs neither see nor change.
import { chmodSync, chownSync, existsSync, mkdirSync, readdirSync, statSync, writeFileSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { DNS_ADDRESS } from './isolation.mjs';
import { BOT_GROUPS } from './job-users.mjs';
import { StartError } from './start-error.mjs';

/** A bot id as a folder name; anything else is refused. */
const BOT_ID = /^[A-Za-z0-9][A-Za-z0-9_-]{0,63}$/;
/** The folders of jobs that name no bot; no bot id can be this name. */
const NO_BOT = '.shared';

/** @typedef {import('./isolation.mjs').BotFolders} BotFolders */
/** @typedef {BotFolders & { gid: number | null }} BotPlace A bot's folders, and the group that owns them when started as root. */

export class Folders {
  /**
   * @param {BotFolders} roots the folders that hold each bot's
   * @param {string} resolvConf the name lookups of sandboxed jobs
   * @param {boolean} asRoot bots' folders belong to groups of their own
   */
  constructor(roots, resolvConf, asRoot) {
    this.roots = roots;
    this.resolvConf = resolvConf;
    this.asRoot = asRoot;
  }

  /**
   * A bot's folders, made on first use; an error for a bot id that cannot name a folder.
   * @param {string | undefined} botId
   * @returns {BotPlace}
   */
  forBot(botId) {
    const name = botId ?? NO_BOT;
    if (botId !== undefined && !BOT_ID.test(botId)) throw new Error(`the bot id ${JSON.stringify(botId)} cannot name a folder`);
    /** @type {BotFolders} */
    const bot = { work: path.join(this.roots.work, name), home: path.join(this.roots.home, name), tmp: path.join(this.roots.tmp, name) };
    if (!this.asRoot) {
      for (const dir of Object.values(bot)) mkdirSync(dir, { recursive: true, mode: 0o700 });
      return { ...bot, gid: null };
    }
    const gid = existsSync(bot.home) ? statSync(bot.home).gid : this.freeGroup();
    for (const dir of Object.values(bot)) {
      mkdirSync(dir, { recursive: true });
      chownSync(dir, 0, gid);
      // Files the bot's jobs make belong to its group, which may change them.
      chmodSync(dir, 0o2770);
    }
    return { ...bot, gid };
  }

  /** A group of the bots' range that owns no bot's folders yet. */
  freeGroup() {
    const taken = new Set(readdirSync(this.roots.home).map((name) => statSync(path.join(this.roots.home, name)).gid));
    const gid = BOT_GROUPS.find((id) => !taken.has(id));
    if (gid === undefined) throw new Error(`every group of ${BOT_GROUPS[0]} to ${BOT_GROUPS.at(-1)} already belongs to a bot`);
    return gid;
  }
}

/**
 * Where jobs work, made ready: started as root, the folders are reachable for every user but only
 * their bot's group may enter a bot's folder; otherwise they are the runner's user's alone.
 * @param {boolean} asRoot
 * @param {boolean} inContainer
 */
export function prepareFolders(asRoot, inContainer) {
  // Root's own home is closed to the jobs' users.
  const dataHome = process.env.XDG_DATA_HOME || (asRoot ? '/var/lib' : path.join(os.homedir(), '.local', 'share'));
  const base = path.join(dataHome, 'ulvarion-marn-runner');
  const roots = {
    work: inContainer ? '/work' : path.join(base, 'work'),
    home: inContainer ? '/home/marn' : path.join(base, 'home'),
    tmp: path.join(base, 'tmp'),
  };
  mkdirSync(base, { recursive: true, mode: 0o700 });
  // Started as root, the jobs' users pass through it to their bots' folders and read the name lookups.
  if (asRoot) chmodSync(base, 0o755);
  for (const dir of Object.values(roots)) {
    mkdirSync(dir, { recursive: true, mode: 0o700 });
    if (!asRoot) continue;
    chownSync(dir, 0, 0);
    chmodSync(dir, 0o711);
    reachable(dir);
  }
  const resolvConf = path.join(base, 'resolv.conf');
  writeFileSync(resolvConf, `nameserver ${DNS_ADDRESS}\n`, { mode: 0o644 });
  chmodSync(resolvConf, 0o644);
  return new Folders(roots, resolvConf, asRoot);
}

/**
 * Jobs' users must be able to pass through every folder above `dir`.
 * @param {string} dir
 */
function reachable(dir) {
  for (let up = path.dirname(dir); ; up = path.dirname(up)) {
    if ((statSync(up).mode & 0o001) === 0)
      throw new StartError(`jobs cannot reach ${dir}: ${up} is closed to other users. Open it (chmod o+x) or set XDG_DATA_HOME to another folder.`);
    if (up === path.dirname(up)) return;
  }
}
