// @ts-check
// The one long-lived connection that carries the jobs' output up to the cloud.
import { randomBytes } from 'node:crypto';
import { UPLOAD_RECORD_BYTES, UPLOAD_RECORD_LINES } from '../../../contract/limits.ts';
import { KeyRefused } from './cloud.mjs';
import { breakAfter, lineBreakNear, lineSplitter, shownLines } from './lines.mjs';
import { backoff, sleep } from './timing.mjs';

/** A record as JSON stays well under the cloud's limit for one. */
const RECORD_BYTES = UPLOAD_RECORD_BYTES / 2;
/**
 * Lines of one stream in a row go up in records of about this many characters at most. Longer
 * texts get memory of their own, here and in the cloud, fresh from the system each time, and
 * that cost more than all the rest of sending them.
 */
const RECORD_CHARS = 60 * 1024;
/**
 * Above this much output the cloud has not taken yet, the commands' output waits in their pipes,
 * as a program printing to a slow terminal waits: the runner holds no more than this, and what
 * a person sees lags the command by no more than this.
 */
const WAITING_MAX_BYTES = 256 * 1024;
/**
 * Output that comes soon after the last lines went up waits this long to go with what follows:
 * a busy command then goes up in a few large bursts rather than one per read of its pipe.
 */
const GATHER_MS = 10;
/** The blank line each upload opens with. */
const OPENING = new Uint8Array([10]);

/** @typedef {{ stream: string, text: string }} OutputRun Lines of one stream in a row, joined by their line breaks. */
/** @typedef {{ seq: number, bytes: Buffer }} UploadRecord */
/** @typedef {import('../../../contract/index.ts').Answer<typeof import('../../../contract/runner.ts').RunnerUpload>} UploadAnswer */

/**
 * A streaming POST of numbered, newline-delimited JSON records, while the cloud answers
 * on the same call which records it took. A record stays here until then, and each new
 * connection starts with those not taken yet; the cloud knows a record it took before
 * by its number. Lines that arrive in one turn of the event loop go up together, and
 * so do those that arrive within `GATHER_MS` after lines went up.
 */
export class Upload {
  /**
   * @param {import('./cloud.mjs').Cloud} cloud
   * @param {{ running: () => boolean, onKeyRefused: () => void }} owner
   */
  constructor(cloud, owner) {
    this.cloud = cloud;
    this.owner = owner;
    /** Names this run's upload, so the cloud tells records sent again from new ones. */
    this.id = randomBytes(18).toString('base64url');
    this.seq = 0;
    this.acked = 0;
    /** @type {UploadRecord[]} Records sent or to send that the cloud has not taken yet, in order. */
    this.unacked = [];
    this.unackedBytes = 0;
    /** @type {Set<() => void>} Called once the cloud took enough that more output may come. */
    this.roomWaiters = new Set();
    /** @type {Map<string, OutputRun[]>} Lines not yet in a record, by job. */
    this.pending = new Map();
    this.flushing = false;
    /** When lines last went into records. */
    this.flushed = Number.NEGATIVE_INFINITY;
    /** @type {Map<string, number>} Each job's last record, until its end waits for it. */
    this.lastOf = new Map();
    /** @type {Set<{ seq: number, resolve: () => void }>} */
    this.waiters = new Set();
    /** @type {ReadableStreamDefaultController<Uint8Array> | null} The open connection's body, or null between connections. */
    this.body = null;
    this.started = false;
  }

  /**
   * `text`: one or more lines of the stream, joined by their line breaks.
   * @param {string} jobId
   * @param {string} stream
   * @param {string} text
   */
  add(jobId, stream, text) {
    const shown = shownLines(text);
    const runs = this.pending.get(jobId) ?? [];
    const last = runs.at(-1);
    if (last?.stream === stream && last.text.length + shown.length < RECORD_CHARS) last.text += `\n${shown}`;
    else runs.push({ stream, text: shown });
    this.pending.set(jobId, runs);
    if (this.flushing) return;
    this.flushing = true;
    const wait = this.flushed + GATHER_MS - performance.now();
    if (wait > 0) setTimeout(() => this.flush(), wait);
    else setImmediate(() => this.flush());
  }

  flush() {
    this.flushing = false;
    this.flushed = performance.now();
    for (const [jobId, runs] of this.pending) {
      for (let { stream, text } of runs) {
        for (let end = breakAfter(text, UPLOAD_RECORD_LINES); end >= 0; end = breakAfter(text, UPLOAD_RECORD_LINES)) {
          this.send(jobId, stream, text.slice(0, end));
          text = text.slice(end + 1);
        }
        this.send(jobId, stream, text);
      }
    }
    this.pending.clear();
  }

  /**
   * @param {string} jobId
   * @param {string} stream
   * @param {string} text lines joined by line breaks
   */
  send(jobId, stream, text) {
    const bytes = Buffer.from(`${JSON.stringify({ seq: this.seq + 1, kind: 'output', jobId, stream, text })}\n`);
    const cut = bytes.length > RECORD_BYTES ? lineBreakNear(text, text.length >> 1) : -1;
    if (cut >= 0) {
      this.send(jobId, stream, text.slice(0, cut));
      this.send(jobId, stream, text.slice(cut + 1));
      return;
    }
    this.seq += 1;
    const record = { seq: this.seq, bytes };
    this.unacked.push(record);
    this.unackedBytes += bytes.length;
    this.lastOf.set(jobId, this.seq);
    this.body?.enqueue(record.bytes);
  }

  /**
   * Whether more output should wait; `resume` is then called once the cloud took half of what waits.
   * @param {() => void} resume
   */
  full(resume) {
    if (this.unackedBytes <= WAITING_MAX_BYTES) return false;
    this.roomWaiters.add(resume);
    return true;
  }

  /**
   * Resolves once the cloud took every line of the job given so far, so its end comes after them.
   * @param {string} jobId
   * @returns {Promise<void>}
   */
  delivered(jobId) {
    this.flush();
    const seq = this.lastOf.get(jobId) ?? 0;
    this.lastOf.delete(jobId);
    if (seq <= this.acked) return Promise.resolve();
    return new Promise((resolve) => this.waiters.add({ seq, resolve }));
  }

  /** @param {number} seq */
  acknowledge(seq) {
    if (seq <= this.acked) return;
    this.acked = seq;
    const taken = this.unacked.findIndex((record) => record.seq > seq);
    for (const record of this.unacked.splice(0, taken < 0 ? this.unacked.length : taken)) this.unackedBytes -= record.bytes.length;
    if (this.unackedBytes <= WAITING_MAX_BYTES / 2) {
      for (const resume of this.roomWaiters) resume();
      this.roomWaiters.clear();
    }
    for (const waiter of this.waiters) {
      if (waiter.seq > seq) continue;
      this.waiters.delete(waiter);
      waiter.resolve();
    }
  }

  /** Keeps a connection open, a new one with a growing pause after each that ends. */
  async keepOpen() {
    if (this.started) return;
    this.started = true;
    let failures = 0;
    while (this.owner.running()) {
      try {
        await this.connect(() => (failures = 0));
        if (!this.owner.running()) return;
        console.error('runner: the cloud ended the upload; opening it again');
      } catch (error) {
        if (error instanceof KeyRefused) return this.owner.onKeyRefused();
        if (!this.owner.running()) return;
        console.error(`runner: upload dropped (${error.message})`);
      }
      failures += 1;
      await sleep(backoff(failures));
    }
  }

  /**
   * One connection: sends the records not taken yet and those that follow, until it ends.
   * @param {() => void} onOpen
   */
  async connect(onOpen) {
    const ended = new AbortController();
    const body = new ReadableStream({
      start: (controller) => {
        // fetch sends the call only with the body's first bytes: without them, an upload
        // opened while nothing runs waits unsent until the cloud's server gives up on it.
        controller.enqueue(OPENING);
        for (const record of this.unacked) controller.enqueue(record.bytes);
        this.body = controller;
      },
    });
    try {
      // A streaming request body needs `duplex`, which the fetch types do not know yet.
      const init = /** @type {RequestInit} */ ({
        method: 'POST',
        headers: { authorization: `Bearer ${this.cloud.key}`, 'content-type': 'application/x-ndjson' },
        body,
        duplex: 'half',
        signal: ended.signal,
      });
      const res = await fetch(`${this.cloud.baseUrl}/runner/upload?upload=${this.id}`, init);
      if (res.status === 401) throw new KeyRefused();
      if (!res.ok) throw new Error(`the upload answered ${res.status}`);
      const answers = lineSplitter((text) => {
        onOpen();
        for (const answer of text.split('\n')) this.answer(JSON.parse(answer));
      });
      for await (const chunk of /** @type {ReadableStream<Uint8Array>} */ (res.body)) answers.write(chunk);
    } finally {
      this.body = null;
      ended.abort();
    }
  }

  /** @param {UploadAnswer} answer */
  answer({ ack, refused, skipped }) {
    this.acknowledge(ack);
    for (const note of skipped ?? []) console.error(`runner: output dropped by the cloud: ${note}`);
    if (!refused) return;
    // Sent again, it would be refused again.
    console.error(`runner: the cloud refused output: ${refused}`);
    if (this.unacked.length > 0) this.acknowledge(this.unacked[0].seq);
  }
}
