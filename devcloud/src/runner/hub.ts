import type { ServerResponse } from 'node:http';
import type { LiveEvent, RunnerBrowserAction } from '../../../contract/index.ts';
import type { Cloud } from '../cloud.ts';
import { randomId } from '../crypto.ts';
import { getComputer, publicComputer, setPresence, type Computer } from '../data/computers.ts';
import { claimJobs, finishJob, insertJob, jobsOf, type Job } from '../data/jobs.ts';
import { redact, secretsForJob, type Secret } from '../data/vault.ts';
import { OutputRedactor, type OutputLine } from './redaction.ts';

export interface JobResult {
  exitCode: number | null;
  /** The last lines of output, for the chat. */
  tail: string[];
}

/** Lines of running jobs of one computer that arrived together. */
export type OutputBurst = { job: Job; lines: OutputLine[] }[];

/** Tells every page of the workspace the computer's current record; answers that record. */
export function announceComputer(cloud: Cloud, computerId: string) {
  const computer = getComputer(cloud.db, computerId)!;
  const record = publicComputer(computer);
  cloud.publish(computer.workspaceId, { type: 'computer.updated', computer: record });
  return record;
}

/** The most browser actions a computer holds, the one its runner carries out included. */
export const BROWSER_QUEUE_MAX = 4;
/** A runner says when it carried out an action; without that it counts as done after this long. */
const BROWSER_ACTION_MS = 30_000;

/** A job may run this long on the runner before it is killed there. */
export const JOB_TIMEOUT_MS = 10 * 60_000;
const TAIL_LINES = 40;

/**
 * The cloud side of the runners: which computers are online, their job queues
 * and the output coming back. A computer is online while one of its runner's
 * calls is open, and until `runnerGraceMs` after the last one ended.
 */
export class RunnerHub {
  private open = new Map<string, number>();
  private offlineTimers = new Map<string, NodeJS.Timeout>();
  private wakers = new Map<string, Set<() => void>>();
  private tails = new Map<string, string[]>();
  /** The vault values of each running job, to give its command. */
  private secrets = new Map<string, Secret[]>();
  /**
   * The values given out on each computer while any of its jobs runs: a job may read what
   * another job there was given, so every job's output is blacked out with all of them.
   */
  private given = new Map<string, Secret[]>();
  private redactors = new Map<string, OutputRedactor>();
  private browserQueues = new Map<string, RunnerBrowserAction[]>();
  /** The computers whose runner carries out an action now; it gets the next one after its picture. */
  private browserBusy = new Map<string, NodeJS.Timeout>();

  constructor(
    private cloud: Cloud,
    private onJobDone: (job: Job, result: JobResult) => void,
  ) {}

  /**
   * Marks a runner call as begun and records the contact; answers the function
   * that marks it ended. Pages are told about a computer coming back by the
   * caller, which knows whether more news about the machine follows.
   */
  begin(computer: Computer): () => void {
    clearTimeout(this.offlineTimers.get(computer.id));
    this.offlineTimers.delete(computer.id);
    this.open.set(computer.id, (this.open.get(computer.id) ?? 0) + 1);
    setPresence(this.cloud.db, computer.id, 'online', this.cloud.stamp());
    return () => {
      const left = (this.open.get(computer.id) ?? 1) - 1;
      this.open.set(computer.id, left);
      if (left > 0) return;
      const timer = setTimeout(() => this.goOffline(computer.id), this.cloud.pace.runnerGraceMs);
      this.offlineTimers.set(computer.id, timer);
    };
  }

  private goOffline(computerId: string): void {
    this.offlineTimers.delete(computerId);
    this.open.delete(computerId);
    const computer = getComputer(this.cloud.db, computerId);
    if (!computer || computer.status === 'offline') return;
    setPresence(this.cloud.db, computerId, 'offline', computer.lastSeen ?? this.cloud.stamp());
    announceComputer(this.cloud, computerId);
    this.dropBrowserActions(computerId);
    this.browserActionDone(computerId);
    // Its runner is gone, and with it the jobs it was running.
    for (const job of jobsOf(this.cloud.db, computerId, 'running')) this.finish(job, null, 'The runner went away before the command ended.');
  }

  /** `vaultGrants`: the asking vault entries whose owners allowed them for this command. */
  enqueue(computerId: string, botId: string, command: string, messageId: string | null, vaultGrants: string[]): Job {
    const job: Job = { id: randomId('j_'), computerId, botId, command, timeoutMs: JOB_TIMEOUT_MS, messageId, vaultGrants };
    insertJob(this.cloud.db, job, this.cloud.clock.now());
    this.wake(computerId);
    return job;
  }

  /**
   * Queues an action for the runner's browser, which gets one at a time; answers false
   * when the computer already holds as many as it takes.
   */
  enqueueBrowser(computerId: string, action: RunnerBrowserAction): boolean {
    const queue = this.browserQueues.get(computerId) ?? [];
    if (queue.length + (this.browserBusy.has(computerId) ? 1 : 0) >= BROWSER_QUEUE_MAX) return false;
    queue.push(action);
    this.browserQueues.set(computerId, queue);
    this.wake(computerId);
    return true;
  }

  /** Forgets the actions not yet handed to the runner, as when a hold ends. */
  dropBrowserActions(computerId: string): void {
    this.browserQueues.delete(computerId);
  }

  /** The runner carried out its action: the next may go. */
  browserActionDone(computerId: string): void {
    clearTimeout(this.browserBusy.get(computerId));
    this.browserBusy.delete(computerId);
    if (this.browserQueues.has(computerId)) this.wake(computerId);
  }

  /** Answers the runner's waiting poll now, as when something it must hear about changed. */
  wake(computerId: string): void {
    for (const wake of this.wakers.get(computerId) ?? []) wake();
  }

  private hasBrowserAction(computerId: string): boolean {
    return this.browserQueues.has(computerId) && !this.browserBusy.has(computerId);
  }

  private takeBrowserActions(computerId: string): RunnerBrowserAction[] {
    if (!this.hasBrowserAction(computerId)) return [];
    const queue = this.browserQueues.get(computerId)!;
    const action = queue.shift()!;
    if (queue.length === 0) this.browserQueues.delete(computerId);
    this.browserBusy.set(
      computerId,
      setTimeout(() => this.browserActionDone(computerId), BROWSER_ACTION_MS),
    );
    return [action];
  }

  /**
   * The runner's poll: answers the queued jobs and browser actions at once, or
   * waits up to `runnerPollMs` for one or for `news` to hold. Work is handed out
   * only to a poll that is still connected, so none is lost with a dropped connection.
   */
  async nextWork(computer: Computer, res: ServerResponse, news: () => boolean): Promise<{ jobs: Job[]; browser: RunnerBrowserAction[] }> {
    if (news() || this.hasBrowserAction(computer.id) || jobsOf(this.cloud.db, computer.id, 'queued').length > 0) {
      return { jobs: this.claim(computer.id), browser: this.takeBrowserActions(computer.id) };
    }
    await new Promise<void>((resolve) => {
      const wakers = this.wakers.get(computer.id) ?? new Set();
      this.wakers.set(computer.id, wakers);
      const done = () => {
        clearTimeout(timer);
        wakers.delete(done);
        res.off('close', done);
        resolve();
      };
      const timer = setTimeout(done, this.cloud.pace.runnerPollMs);
      wakers.add(done);
      res.on('close', done);
    });
    if (res.destroyed) return { jobs: [], browser: [] };
    return { jobs: this.claim(computer.id), browser: this.takeBrowserActions(computer.id) };
  }

  private claim(computerId: string): Job[] {
    const jobs = claimJobs(this.cloud.db, computerId);
    for (const job of jobs) {
      const secrets = secretsForJob(this.cloud.db, job, this.cloud.clock.now());
      this.secrets.set(job.id, secrets);
      this.given.set(computerId, [...this.givenOn(computerId), ...secrets]);
      this.say(job, 'cmd', job.command);
    }
    return jobs;
  }

  /** The vault values a claimed job's command gets in its environment. */
  envOf(jobId: string): Record<string, string> {
    return Object.fromEntries((this.secrets.get(jobId) ?? []).map(({ name, value }) => [name, value]));
  }

  /** A running job of this computer, or undefined. */
  runningJob(computerId: string, jobId: string): Job | undefined {
    return jobsOf(this.cloud.db, computerId, 'running').find((job) => job.id === jobId);
  }

  private givenOn(computerId: string): Secret[] {
    return this.given.get(computerId) ?? [];
  }

  /**
   * Lines of running jobs' output from the computer's runner, as one burst: each page gets
   * all of them in one write. No vault value leaves here: not to the pages, not into the chat.
   */
  output(computer: Computer, batches: OutputBurst): void {
    const events: LiveEvent[] = [];
    for (const { job, lines } of batches) {
      let redactor = this.redactors.get(job.id);
      if (!redactor) {
        redactor = new OutputRedactor();
        this.redactors.set(job.id, redactor);
      }
      this.outputEvents(job, redactor.push(lines, this.givenOn(job.computerId)), events);
    }
    this.cloud.events.publishAll(computer.workspaceId, events);
  }

  /** A line of the cloud's own about the job: its command, or why it ended. */
  private say(job: Job, stream: 'cmd' | 'err', text: string): void {
    this.publishLines(job, [{ stream, data: redact(text, this.givenOn(job.computerId)) }]);
  }

  private publishLines(job: Job, lines: { stream: 'cmd' | 'out' | 'err'; data: string }[]): void {
    const computer = getComputer(this.cloud.db, job.computerId);
    if (computer) this.cloud.events.publishAll(computer.workspaceId, this.outputEvents(job, lines, []));
  }

  /** Adds the lines to the job's tail and their events to `events`; answers `events`. */
  private outputEvents(job: Job, lines: { stream: 'cmd' | 'out' | 'err'; data: string }[], events: LiveEvent[]): LiveEvent[] {
    const tail = this.tails.get(job.id) ?? [];
    for (const { stream, data } of lines) {
      if (stream !== 'cmd') tail.push(data);
      events.push({ type: 'computer.output', computerId: job.computerId, jobId: job.id, stream, data });
    }
    this.tails.set(job.id, tail.slice(-TAIL_LINES));
    return events;
  }

  /** `reason`: a line of the cloud's own saying why the job ended. */
  finish(job: Job, exitCode: number | null, reason?: string): void {
    this.publishLines(job, this.redactors.get(job.id)?.end(this.givenOn(job.computerId)) ?? []);
    this.redactors.delete(job.id);
    if (reason) this.say(job, 'err', reason);
    finishJob(this.cloud.db, job.id, exitCode);
    if (jobsOf(this.cloud.db, job.computerId, 'running').length === 0) this.given.delete(job.computerId);
    const tail = this.tails.get(job.id) ?? [];
    this.tails.delete(job.id);
    this.secrets.delete(job.id);
    this.onJobDone(job, { exitCode, tail });
  }

  close(): void {
    for (const timer of this.offlineTimers.values()) clearTimeout(timer);
    this.browserQueues.clear();
    for (const timer of this.browserBusy.values()) clearTimeout(timer);
    for (const wakers of this.wakers.values()) for (const wake of wakers) wake();
  }
}
