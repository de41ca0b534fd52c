// @ts-check
// Runs the bots' commands: each in its working folder under a time limit, isolated as the runner
// was started, its output blacked out and sent up line by line, its end reported to the cloud.
import { spawn } from 'node:child_process';
import { JOB_GROUP } from './job-users.mjs';
import { sandboxed } from './isolation.mjs';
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
    const { cloud, upload, values } = this.context;
    const limit = Math.min(Number(job.timeoutMs) || MAX_JOB_MS, MAX_JOB_MS);
    console.log(`runner: job ${job.id} started`);
    const child = this.start(job, user);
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
    await upload.delivered(job.id);
    await cloud
      .call('POST', `/runner/jobs/${encodeURIComponent(job.id)}/done`, { exitCode: timedOut ? null : exitCode })
      .catch((error) => console.error(`runner: result of ${job.id} lost: ${error.message}`));
    console.log(`runner: job ${job.id} ended (${timedOut ? 'timeout' : `exit ${exitCode}`})`);
  }

  /**
   * Starts a job's shell: as a user of its own, under bubblewrap, or as it is.
   * @param {Job} job
   * @param {number | undefined} user
   */
  start(job, user) {
    const { isolation, folders } = this.context;
    const shell = ['/bin/sh', '-c', job.command];
    const [file, ...args] =
      isolation.kind === 'bwrap' ? sandboxed(isolation, { workDir: folders.workDir, writable: [folders.workDir, folders.jobHome] }, shell) : shell;
    return spawn(file, args, {
      cwd: folders.workDir,
      // The vault values the cloud gives this command; its output is blacked out here and by the cloud.
      env: { ...process.env, ...this.environment(), ...job.env },
      detached: true,
      stdio: ['ignore', 'pipe', 'pipe'],
      ...(user === undefined ? {} : { uid: user, gid: JOB_GROUP }),
    });
  }

  /** The environment of every job besides the runner's own, which no longer holds the key. */
  environment() {
    const { isolation, folders } = this.context;
    if (isolation.kind === 'none') return {};
    if (isolation.kind === 'bwrap') return { HOME: folders.jobHome };
    // Files in the working folder belong to the users of earlier jobs; git must still work on them.
    return { HOME: folders.jobHome, USER: 'marn', LOGNAME: 'marn', GIT_CONFIG_COUNT: '1', GIT_CONFIG_KEY_0: 'safe.directory', GIT_CONFIG_VALUE_0: '*' };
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
