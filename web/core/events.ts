// The live event stream: a fetch with a streamed body (it must carry the identity
// headers, which EventSource cannot), cut into blocks, retried with backoff.
import type { LiveEvent } from '@marn/contract';
import { expireSession, identityHeaders, readIdentity } from './api';
import { cloudUrl } from './config';
import { TERMINAL_LINES } from './live';
import { batch } from './store';

export interface StreamCallbacks {
  onEvent(event: LiveEvent): void;
  /** A connection opened after one or more failed or ended ones. */
  onReconnected(): void;
  onConnection(up: boolean): void;
}

/** The block the cloud sends for nearly every event: one event line, then one data line. */
const MARN_BLOCK = 'event: marn\ndata: ';

/** Name and data of one block; data lines are joined by line breaks. */
export function parseBlock(block: string): { name: string; data: string } {
  // The usual block is read without cutting it into lines: a busy stream brings thousands a read.
  if (block.startsWith(MARN_BLOCK) && !block.includes('\n', MARN_BLOCK.length)) return { name: 'marn', data: block.slice(MARN_BLOCK.length) };
  let name = '';
  const data: string[] = [];
  for (const line of block.split('\n')) {
    if (line.startsWith('event: ') && !name) name = line.slice(7);
    else if (line.startsWith('data: ')) data.push(line.slice(6));
  }
  return { name, data: data.join('\n') };
}

const LINE_FEED = 10;
const QUOTE = 34;
const BACKSLASH = 92;

/**
 * Where each complete block of `bytes` ends: at the blank line after it. The next block starts
 * after that blank line, and what follows the last is unfinished.
 */
export function blockEnds(bytes: Uint8Array): number[] {
  const ends: number[] = [];
  for (let at = bytes.indexOf(LINE_FEED); at >= 0 && at + 1 < bytes.length; at = bytes.indexOf(LINE_FEED, at + 1)) {
    if (bytes[at + 1] !== LINE_FEED) continue;
    ends.push(at);
    at += 1;
  }
  return ends;
}

/** The cloud sends its events as the contract gives them; only the tag is checked here. */
function isLiveEvent(value: unknown): value is LiveEvent {
  return typeof value === 'object' && value !== null && 'type' in value && typeof value.type === 'string';
}

/** The payload of a block when it is a `marn` event with data, else null. */
export function eventOf(block: string): LiveEvent | null {
  const { name, data } = parseBlock(block);
  if (name !== 'marn' || !data) return null;
  const event: unknown = JSON.parse(data);
  return isLiveEvent(event) ? event : null;
}

/** How the cloud writes an output event: its computer comes right after its type, so it is read without parsing the event. */
const OUTPUT_BLOCK = new TextEncoder().encode(`${MARN_BLOCK}{"type":"computer.output","computerId":"`);

const decoder = new TextDecoder();

/** Whether `bytes` hold `part` at `at`. */
function holds(bytes: Uint8Array, at: number, part: Uint8Array): boolean {
  if (at + part.length > bytes.length) return false;
  for (let i = 0; i < part.length; i++) if (bytes[at + i] !== part[i]) return false;
  return true;
}

/**
 * Which blocks are output lines that a terminal drops as soon as it gets them, because as many
 * lines as it keeps of the same computer follow among the blocks handed over with them. A busy
 * command brings thousands of lines a hand-over, and these are not even decoded. The computer
 * of an output block is read from its start when the cloud wrote it in its usual field order,
 * else the block counts as any other.
 */
function droppedOutput(bytes: Uint8Array, starts: number[], ends: number[]): boolean[] {
  const dropped = new Array<boolean>(ends.length).fill(false);
  const later = new Map<string, number>();
  // Lines in a row mostly come from one computer: its id is decoded once for them.
  let id = '';
  let idBytes = new Uint8Array(0);
  for (let i = ends.length - 1; i >= 0; i--) {
    if (!holds(bytes, starts[i], OUTPUT_BLOCK)) continue;
    const from = starts[i] + OUTPUT_BLOCK.length;
    let to = from;
    while (to < ends[i] && bytes[to] !== QUOTE && bytes[to] !== BACKSLASH) to++;
    if (to === from || bytes[to] !== QUOTE) continue;
    if (to - from !== idBytes.length || !holds(bytes, from, idBytes)) {
      idBytes = bytes.slice(from, to);
      id = decoder.decode(idBytes);
    }
    const seen = later.get(id) ?? 0;
    dropped[i] = seen >= TERMINAL_LINES;
    later.set(id, seen + 1);
  }
  return dropped;
}

/**
 * Hands over the events of the complete blocks in `bytes`, all of them as one change of the
 * store; answers the unfinished rest.
 */
export function takeEvents(bytes: Uint8Array, onEvent: (event: LiveEvent) => void): Uint8Array {
  const ends = blockEnds(bytes);
  const starts = ends.map((_, i) => (i === 0 ? 0 : ends[i - 1] + 2));
  const dropped = droppedOutput(bytes, starts, ends);
  batch(() => {
    ends.forEach((end, i) => {
      if (dropped[i]) return;
      try {
        const event = eventOf(decoder.decode(bytes.subarray(starts[i], end)));
        if (event) onEvent(event);
      } catch {
        // A malformed event is dropped; the stream goes on.
      }
    });
  });
  return bytes.subarray(ends.length === 0 ? 0 : ends[ends.length - 1] + 2);
}

/** 1, 2, 4, 8 s, then 15 s for every further attempt. */
export function retryDelay(attempt: number): number {
  return Math.min(15_000, 500 * 2 ** attempt);
}

function sleep(ms: number, signal: AbortSignal): Promise<void> {
  return new Promise((resolve) => {
    const timer = setTimeout(done, ms);
    function done() {
      clearTimeout(timer);
      signal.removeEventListener('abort', done);
      resolve();
    }
    signal.addEventListener('abort', done);
  });
}

/** While the stream is busy, what it brings is read and handed over at most this often. */
const GATHER_MS = 16;

/** A hidden page's timers may be held back for seconds or minutes: it hands over every read at once. */
const hidden = () => document.visibilityState === 'hidden';

/**
 * The bytes read and not handed over yet. The buffer is kept from one hand-over to the next:
 * fresh memory for each one cost more than all the rest of cutting a busy stream.
 */
export class Unread {
  private buffer = new Uint8Array(64 * 1024);
  private length = 0;

  add(chunk: Uint8Array): void {
    if (this.length + chunk.length > this.buffer.length) {
      const larger = new Uint8Array(Math.max(2 * this.buffer.length, this.length + chunk.length));
      larger.set(this.bytes());
      this.buffer = larger;
    }
    this.buffer.set(chunk, this.length);
    this.length += chunk.length;
  }

  bytes(): Uint8Array {
    return this.buffer.subarray(0, this.length);
  }

  /** Keeps only the last `count` bytes. */
  keepLast(count: number): void {
    this.buffer.copyWithin(0, this.length - count, this.length);
    this.length = count;
  }
}

/**
 * A step that took in this much found the browser's buffer full: more waits behind it, and the
 * next read comes as soon as the page has had its turn, so that a backlog goes quickly.
 */
const BACKED_UP_BYTES = 1024 * 1024;

/** Answers at once when a read is still to come, for telling apart what a stream holds already. */
const NOT_YET = Promise.resolve(undefined);

/**
 * Reads the stream until it ends. While the stream is busy, reads are at least `GATHER_MS`
 * apart and the bytes wait in the browser meanwhile; each step takes the first read and every
 * read the stream can answer at once, and hands them over together. A busy stream (a command
 * printing thousands of lines a second) is then read, cut, decoded and drawn in a few large
 * steps, and a terminal skips what it would drop at once. A read after a quiet spell is not
 * held back.
 */
async function readEvents(body: ReadableStream<Uint8Array>, onEvent: (event: LiveEvent) => void, signal: AbortSignal): Promise<void> {
  const reader = body.getReader();
  const unread = new Unread();
  let handedOver = Number.NEGATIVE_INFINITY;
  let backedUp = false;
  let reading: Promise<ReadableStreamReadResult<Uint8Array>> | undefined;
  for (;;) {
    const wait = handedOver + GATHER_MS - performance.now();
    if (wait > 0 && !hidden()) await sleep(backedUp ? 0 : wait, signal);
    let read = await (reading ?? reader.read());
    reading = undefined;
    while (!read.done) {
      unread.add(read.value);
      reading = reader.read();
      const ready = await Promise.race([reading, NOT_YET]);
      if (!ready) break;
      reading = undefined;
      read = ready;
    }
    backedUp = unread.bytes().length >= BACKED_UP_BYTES;
    unread.keepLast(takeEvents(unread.bytes(), onEvent).length);
    if (read.done) return;
    handedOver = performance.now();
  }
}

async function run(callbacks: StreamCallbacks, signal: AbortSignal): Promise<void> {
  let attempts = 0;
  while (!signal.aborted) {
    try {
      const identity = readIdentity();
      const response = await fetch(`${cloudUrl}/api/events`, { headers: identityHeaders(identity), signal });
      if (response.status === 401) {
        // A session stored since is tried at once; the refused one ends the stream.
        if (expireSession(identity.token)) return;
        continue;
      }
      if (response.ok && response.body) {
        callbacks.onConnection(true);
        if (attempts > 0) callbacks.onReconnected();
        attempts = 0;
        await readEvents(response.body, callbacks.onEvent, signal);
      } else {
        void response.body?.cancel();
      }
    } catch {
      // Network failure or stop; told apart below.
    }
    if (signal.aborted) return;
    callbacks.onConnection(false);
    attempts += 1;
    await sleep(retryDelay(attempts), signal);
  }
}

/** Opens the stream and keeps it open until the answered stop function is called or a 401 ends it. */
export function openEventStream(callbacks: StreamCallbacks): () => void {
  const controller = new AbortController();
  void run(callbacks, controller.signal);
  return () => controller.abort();
}
