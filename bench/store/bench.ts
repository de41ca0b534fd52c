/**
 * Live sync against bare parsing, one bootstrap, and palette keystrokes, on a large workspace.
 *
 * A store holds 50 chats with 400 messages each (20,000 in all). 20,000
 * `message.delta` events, as the stream delivers them, are read twice: once only
 * cut into blocks and parsed (the baseline), once parsed and applied to the store
 * with a view subscribed. A bootstrap of the same size is timed beside the bare
 * JSON parsing of its answer. Typing into the palette is timed per keystroke, as the
 * palette finds messages and cuts their lines, beside a bare case-sensitive scan of the same texts. Each
 * figure is the best of several rounds.
 */
import type { Bootstrap, LiveEvent } from '@marn/contract';
import { findMessages, indexMessages, MESSAGE_LIMIT } from '../../web/core/search';
import { resetStore, bootstrap } from '../../web/core/session';
import { applyEvent } from '../../web/core/live';
import { takeEvents, Unread } from '../../web/core/events';
import { getState, resetState, subscribe } from '../../web/core/store';
import { bootstrapRecord, bot, chat, text } from '../../web/core/test-fixtures';
import type { Message } from '../../web/core/types';

const CHATS = 50;
const PER_CHAT = 400;
const EVENTS = 20_000;
const CHUNK = 16 * 1024;
const ROUNDS = 11;

function workspace(): Bootstrap {
  const start = Date.UTC(2025, 0, 1);
  const chats = Array.from({ length: CHATS }, (_, c) => chat(`c${c}`, { members: [`b${c}`, 'p1'] }));
  const messages: Message[] = [];
  for (let c = 0; c < CHATS; c++) {
    for (let i = 0; i < PER_CHAT; i++) {
      const words = `Nachricht ${i} im Chat ${c}, mit etwas mehr Text, wie er in einem Gespräch steht.`;
      messages.push(text(`m${c}-${i}`, `c${c}`, words, i % 2 ? 'p1' : `b${c}`, new Date(start + (c * PER_CHAT + i) * 60_000).toISOString()));
    }
  }
  const bots = chats.map((_, c) => bot(`b${c}`, { status: 'working' }));
  return bootstrapRecord({ role: 'member', bots, chats, messages });
}

/** The stream's bytes in pieces as the network hands them over: each bot writes its newest message. */
function streamPieces(): Uint8Array[] {
  let text = '';
  for (let i = 0; i < EVENTS; i++) {
    const c = i % CHATS;
    text += `event: marn\ndata: ${JSON.stringify({ type: 'message.delta', id: `m${c}-${PER_CHAT - 2}`, text: ` Wort${i}` })}\n\n`;
  }
  const bytes = new TextEncoder().encode(text);
  const pieces: Uint8Array[] = [];
  for (let at = 0; at < bytes.length; at += CHUNK) pieces.push(bytes.subarray(at, at + CHUNK));
  return pieces;
}

/** Reads the pieces as the app's stream reader does, the bytes of a cut event kept for the next; answers the number of events. */
function read(pieces: Uint8Array[], handle: (event: LiveEvent) => void): number {
  const unread = new Unread();
  let count = 0;
  for (const piece of pieces) {
    unread.add(piece);
    const rest = takeEvents(unread.bytes(), (event) => {
      handle(event);
      count++;
    });
    unread.keepLast(rest.length);
  }
  return count;
}

function time(run: () => void): number {
  const start = performance.now();
  run();
  return performance.now() - start;
}

function best(run: () => void): number {
  let fastest = Infinity;
  for (let round = 0; round < ROUNDS; round++) fastest = Math.min(fastest, time(run));
  return fastest;
}

async function bestAsync(run: () => Promise<void>): Promise<number> {
  let fastest = Infinity;
  for (let round = 0; round < ROUNDS; round++) {
    const start = performance.now();
    await run();
    fastest = Math.min(fastest, performance.now() - start);
  }
  return fastest;
}

/** Each keystroke of `typed` from its second letter, timed; the slowest, and what the last found. */
function keystrokes(typed: string, find: (text: string) => number): { slowest: number; found: number } {
  let slowest = 0;
  let found = 0;
  for (let length = 2; length <= typed.length; length++)
    slowest = Math.max(
      slowest,
      time(() => (found = find(typed.slice(0, length)))),
    );
  return { slowest, found };
}

/** Every message whose German text contains the text as typed: the least any search does. */
function bareScan(text: string): number {
  let found = 0;
  for (const [, list] of getState().messages.entries()) for (const m of list) if (m.text?.de.includes(text)) found++;
  return found;
}

function searchFigures(): void {
  const indexMs = time(() => indexMessages(getState().messages));
  console.log(`palette index of ${CHATS * PER_CHAT} messages, built when the palette opens: ${indexMs.toFixed(1)} ms`);
  const find = (text: string) => findMessages(getState().messages, text, 'de', MESSAGE_LIMIT).length;
  for (const [typed, what] of [
    ['gesprach', 'every message matches'],
    ['chat 17,', 'one chat matches'],
  ]) {
    let palette = keystrokes(typed, find);
    let bare = keystrokes(typed, bareScan);
    for (let round = 1; round < ROUNDS; round++) {
      const next = keystrokes(typed, find);
      if (next.slowest < palette.slowest) palette = next;
      const nextBare = keystrokes(typed, bareScan);
      if (nextBare.slowest < bare.slowest) bare = nextBare;
    }
    console.log(
      `palette keystroke, "${typed}" (${what}, ${palette.found} shown)  at most ${palette.slowest.toFixed(2)} ms   ` +
        `(bare case-sensitive scan ${bare.slowest.toFixed(2)} ms, ${(palette.slowest / bare.slowest).toFixed(2)}x; goal: at most 16 ms)`,
    );
  }
}

export async function main(): Promise<void> {
  const record = workspace();
  const answer = JSON.stringify(record);
  const answerBytes = new TextEncoder().encode(answer);
  // The cloud: the bootstrap answer, and an event stream that stays open and silent.
  globalThis.fetch = async (input: RequestInfo | URL) =>
    String(input).endsWith('/api/events') ? new Response(new ReadableStream()) : new Response(answerBytes);

  resetState();
  await bootstrap();
  // A chat view that follows one chat, as the open page does.
  let redraws = 0;
  const shown = () => getState().messages.get('c0');
  let last = shown();
  subscribe(() => {
    if (shown() !== last) {
      last = shown();
      redraws++;
    }
  });

  const pieces = streamPieces();
  // Alternating rounds, so that a busy moment of the machine hits both alike.
  let parseMs = Infinity;
  let liveMs = Infinity;
  for (let round = 0; round < ROUNDS; round++) {
    parseMs = Math.min(
      parseMs,
      time(() => read(pieces, () => {})),
    );
    liveMs = Math.min(
      liveMs,
      time(() => read(pieces, (event) => applyEvent(event, () => {}))),
    );
  }
  const sample = getState().messages.get('c0')?.[PER_CHAT - 2].text?.de ?? '';
  if (!sample.endsWith(` Wort${EVENTS - CHATS}`)) throw new Error('the deltas did not reach the store');

  searchFigures();

  const parseAnswerMs = best(() => void JSON.parse(answer));
  const bootstrapMs = await bestAsync(() => bootstrap());
  resetStore('signed-out');

  const perSecond = (ms: number) => Math.round((EVENTS / ms) * 1000).toLocaleString('en-GB');
  console.log(`store: ${CHATS} chats, ${CHATS * PER_CHAT} messages; ${EVENTS} message.delta events in ${pieces.length} pieces; best of ${ROUNDS}`);
  console.log(`parse only (baseline)   ${parseMs.toFixed(1)} ms   ${perSecond(parseMs)} events/s`);
  console.log(
    `parse and apply (live)  ${liveMs.toFixed(1)} ms   ${perSecond(liveMs)} events/s   ${(liveMs / parseMs).toFixed(2)}x the baseline (goal: at most 2x)`,
  );
  console.log(
    `bootstrap               ${bootstrapMs.toFixed(1)} ms   (JSON parse of its ${(answer.length / 1e6).toFixed(1)} MB answer alone: ${parseAnswerMs.toFixed(1)} ms, ${(bootstrapMs / parseAnswerMs).toFixed(2)}x)`,
  );
  console.log(`view redraws of one chat during the live runs: ${redraws}`);
}
