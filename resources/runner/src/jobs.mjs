// @ts-check
// Runs the bots' commands: each in its working folder under a time limit, isolated as the runner
// was started, its output blacked out and sent up line by line, its end reported to the cloud.
import { spawn } from 'node:child_process';
import { jobEnvironment, ownIds, sandboxed } from './isolation.mjs';
import { lineSplitter } from './lines.mjs';
import { Redactor } from './redaction.mjs';

const MAX_JOB_MS = 60 * 60_000;
const STREAMS = ['out', 'err'];

/** @typedef {import('../../../contract/index.ts').Answer<typeof import('../../../contract/runner.ts').RunnerJobs>['jobs'][number]} Job */

/**
 * @typedef {object} JobContext
 * @property {import('./isolation.mjs').Isolation} isolation
 * @property {import('./folders.mjs').Folders} folders
 * @property {import('./cloud.mjs').Cloud} cloud
 * @property {import('./upload.mjs').Upload} upload
 * @property {import('./redaction.mjs').VaultValues} values
 * @property {import('./job-users.mjs').UserPool | null} users the pool, when jobs run as users of their own
 */

export class Jobs {
  /** @param {JobContext} context */
  constructor(context) {
    this.context = context;
    /** @type {Set<import('node:child_process').ChildProcess>} The running jobs' shells, to stop them with the runner. */
    this.children = new Set();
  }

  /** @param {Job} job */
  async run(job) {
    const { users, values } = this.context;
    const user = users ? await users.take() : undefined;
    values.set(job.id, job.env ?? {});
    try {
      await this.runAs(job, user);
    } finally {
      values.set(job.id, null);
      if (user !== undefined) users?.release(user);
    }
  }

  killAll() {
    for (const child of this.children) killTree(child);
  }

  /**
   * @param {Job} job
   * @param {number | undefined} user
   */
  async runAs(job, user) {
    const { upload, values } = this.context;
    const limit = Math.min(Number(job.timeoutMs) || MAX_JOB_MS, MAX_JOB_MS);
    console.log(`runner: job ${job.id} started`);
    let child;
    try {
      child = this.start(job, user);
    } catch (error) {
      upload.add(job.id, 'err', `could not start: ${error.message}`);
      return this.report(job, null, 'not started');
    }
    this.children.add(child);
    const lines = Object.fromEntries(STREAMS.map((stream) => [stream, lineSplitter((text) => upload.add(job.id, stream, text))]));
    const redactor = new Redactor(values, (stream, bytes) => lines[stream].write(bytes));
    const resume = () => {
      child.stdout?.resume();
      child.stderr?.resume();
    };
    /**
     * @param {string} stream
     * @param {Buffer} chunk
     */
    const take = (stream, chunk) => {
      redactor.write(stream, chunk);
      if (child.stdout?.isPaused() || !upload.full(resume)) return;
      child.stdout?.pause();
      child.stderr?.pause();
    };
    child.stdout?.on('data', (chunk) => take('out', chunk));
    child.stderr?.on('data', (chunk) => take('err', chunk));
    let timedOut = false;
    const timer = setTimeout(() => {
      timedOut = true;
      killTree(child);
    }, limit);
    /** @type {number | null} */
    const exitCode = await new Promise((resolve) => {
      child.on('error', (error) => {
        upload.add(job.id, 'err', `could not start: ${error.message}`);
        resolve(null);
      });
      child.on('close', (code) => resolve(code));
    });
    clearTimeout(timer);
    this.children.delete(child);
    redactor.end();
    for (const stream of STREAMS) lines[stream].end();
    if (timedOut) upload.add(job.id, 'err', `stopped after ${Math.round(limit / 1000)} s`);
    await this.report(job, timedOut ? null : exitCode, timedOut ? 'timeout' : `exit ${exitCode}`);
  }

  /**
   * Tells the cloud how a job ended, once every line of its output is there.
   * @param {Job} job
   * @param {number | null} exitCode null when it was killed or never ran
   * @param {string} how
   */
  async report(job, exitCode, how) {
    const { cloud, upload } = this.context;
    await upload.delivered(job.id);
    await cloud
      .call('POST', `/runner/jobs/${encodeURIComponent(job.id)}/done`, { exitCode })
      .catch((error) => console.error(`runner: result of ${job.id} lost: ${error.message}`));
    console.log(`runner: job ${job.id} ended (${how})`);
  }

  /**
   * Starts a job's shell in its bot's folders: in the sandbox, as a user of its own, or as it is.
   * @param {Job} job
   * @param {number | undefined} user
   */
  start(job, user) {
    const { isolation, folders } = this.context;
    const bot = folders.forBot(job.botId);
    const ids = user === undefined ? ownIds() : { uid: user, gid: Number(bot.gid) };
    const shell = ['/bin/sh', '-c', job.command];
    const [file, ...args] = isolation.sandbox ? sandboxed(isolation.sandbox, bot, ids, folders.resolvConf, shell) : shell;
    return spawn(file, args, {
      cwd: bot.work,
      // The vault values the cloud gives this command; its output is blacked out here and by the cloud.
      env: jobEnvironment(process.env, bot, job.env ?? {}),
      detached: true,
      stdio: ['ignore', 'pipe', 'pipe'],
      ...(user === undefined ? {} : ids),
    });
  }
}

/**
 * Kills a job's whole process group: the shell and everything it started.
 * @param {import('node:child_process').ChildProcess} child
 */
function killTree(child) {
  try {
    process.kill(-Number(child.pid), 'SIGKILL');
  } catch {
    child.kill('SIGKILL');
  }
}
