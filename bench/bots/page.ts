// The page the bots benchmark drives: the real bots page on a store with the number of
// bots asked for, and one live `bot.updated` at a time applied to it.
import '../../web/ui/base.css';
import type { Bot as BotRecord } from '@marn/contract';
import { h, options, render, type VNode } from 'preact';
import { act } from 'preact/test-utils';
import { BotsPage } from '../../web/bots/bots-page';
import { applyEvent } from '../../web/core/live';
import { withStatusText } from '../../web/core/records';
import { resetState } from '../../web/core/store';
import { bot, computer, person, routine } from '../../web/core/test-fixtures';

const pair = (text: string) => ({ de: text, en: text });
const SHAPES = ['blob', 'flower', 'star', 'drop', 'cloud', 'square'] as const;

function botRecord(i: number): BotRecord {
  return bot(`b${i}`, {
    name: `Bot ${i}`,
    role: pair(i % 2 ? 'Recherche' : 'Support'),
    shape: SHAPES[i % SHAPES.length],
    computerId: i % 4 === 0 ? 'pc1' : '',
    pinned: i % 7 === 0,
    createdBy: 'p1',
  });
}

function fill(count: number): void {
  resetState({
    phase: 'ready',
    me: 'p1',
    people: [person('p1', 'Ada Lovelace', { role: 'owner' })],
    bots: Array.from({ length: count }, (_, i) => withStatusText(botRecord(i))),
    computers: [computer('pc1')],
    routines: Array.from({ length: count / 2 }, (_, i) => routine(`r${i}`, { botId: `b${i * 2}` })),
  });
}

/** Draws the page and answers how long it took, layout included. */
function open(count: number): number {
  fill(count);
  history.replaceState(null, '', '/bots');
  const start = performance.now();
  act(() => render(h(BotsPage, {}), document.getElementById('root')!));
  void document.querySelector('.bots-page')!.scrollHeight;
  return performance.now() - start;
}

/** Preact's hook before each component renders, the one its hooks use (not in its typings). */
const renderHook = options as { __r?: (vnode: VNode) => void };

/** Components rendered while `run` runs; those a memo skips do not count. */
function countDrawn(run: () => void): number {
  let drawn = 0;
  const before = renderHook.__r;
  renderHook.__r = (vnode) => {
    drawn++;
    before?.(vnode);
  };
  try {
    run();
  } finally {
    renderHook.__r = before;
  }
  return drawn;
}

let renamed = 0;

/** One live renaming of bot `i`, drawn, and laid out when asked. */
function renameBot(i: number, layout: boolean): void {
  renamed++;
  act(() => applyEvent({ type: 'bot.updated', bot: { ...botRecord(i), name: `Bot ${i} (${renamed})` } }, () => {}));
  if (layout) void document.querySelector('.bots-page')!.scrollHeight;
}

/** The distinct elements matching `selector` that hold a changed node. */
function changed(records: MutationRecord[], selector: string): number {
  const holders = records.map((record) => (record.target instanceof Element ? record.target : record.target.parentElement)?.closest(selector));
  return new Set(holders.filter(Boolean)).size;
}

/**
 * Applies `events` renamings of bots across the page, then as many again each laid out before
 * the next; answers the mean time per event of both,
 * and for the first one the components drawn and the cards and rows whose DOM changed.
 */
function events(count: number, events: number): { perEventMs: number; perEventLaidOutMs: number; drawn: number; cardsChanged: number; rowsChanged: number } {
  const observer = new MutationObserver(() => {});
  observer.observe(document.querySelector('.bots-page')!, { subtree: true, childList: true, characterData: true, attributes: true });
  const drawn = countDrawn(() => renameBot(count - 1, true));
  const records = observer.takeRecords();
  observer.disconnect();
  const meanMs = (layout: boolean) => {
    const start = performance.now();
    for (let n = 0; n < events; n++) renameBot(n % count, layout);
    return (performance.now() - start) / events;
  };
  return {
    perEventMs: meanMs(false),
    perEventLaidOutMs: meanMs(true),
    drawn,
    cardsChanged: changed(records, '.bot-cards > li'),
    rowsChanged: changed(records, '.bot-table tbody tr'),
  };
}

Object.assign(window, { bench: { open, events } });
