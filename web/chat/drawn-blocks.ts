// Which blocks of a chat's messages are drawn: those near the viewport. The others stand
// in as empty boxes of the height they last had, so the scroll bar stays right.
import type { Message } from '../core/types';

export const BLOCK = 50;
// How far beyond the viewport, in viewport heights, blocks are still drawn.
const NEAR = 1;
// The height of a row until rows of the chat have been measured.
const ROW_PX = 60;

/** The drawn blocks: from the block of message `first` to that of `last`, or to the end. */
export interface Drawn {
  first: string;
  last: string | null;
}

const blockOf = (index: number) => index - (index % BLOCK);

/** The drawn messages [from, to): the last two blocks unless `drawn` names messages of the list. */
export function drawnSpan(list: Message[], drawn: Drawn | null): [number, number] {
  const end = list.length;
  const first = drawn ? list.findIndex((m) => m.id === drawn.first) : -1;
  if (first < 0) return [Math.max(0, blockOf(end - 1) - BLOCK), end];
  const last = drawn?.last ? list.findIndex((m) => m.id === drawn.last) : -1;
  return [blockOf(first), last < 0 ? end : blockOf(last) + BLOCK];
}

/** The heights of blocks as last drawn, by their first message. */
export class BlockHeights {
  private heights = new Map<string, number>();
  // Taken from the first rows drawn and kept: blocks never drawn keep their height while
  // the last block grows, so the scroll height changes only where rows were drawn.
  private rowPx: number | null = null;

  /** Notes the height of every drawn block under `list`. */
  measure(list: HTMLElement): void {
    let px = 0;
    let rows = 0;
    for (const block of blocksIn(list)) {
      if (block.dataset.skipped !== undefined) continue;
      const height = block.offsetHeight;
      this.heights.set(block.dataset.first ?? '', height);
      px += height;
      rows += block.childElementCount;
    }
    if (this.rowPx === null && rows > 0) this.rowPx = px / rows;
  }

  /** The height a skipped block of `rows` rows starting at message `first` stands in with. */
  of(first: string, rows: number): number {
    return this.heights.get(first) ?? Math.round(rows * (this.rowPx ?? ROW_PX));
  }
}

function blocksIn(root: HTMLElement): NodeListOf<HTMLElement> {
  return root.querySelectorAll<HTMLElement>('.message-block');
}

export function blockElement(root: HTMLElement, first: string): HTMLElement | null {
  return root.querySelector<HTMLElement>(`.message-block[data-first="${CSS.escape(first)}"]`);
}

/** The blocks in or near the scroller's viewport; `null` when there are none. */
export function nearBlocks(scroller: HTMLElement): Drawn | null {
  const view = scroller.getBoundingClientRect();
  const margin = scroller.clientHeight * NEAR;
  const blocks = blocksIn(scroller);
  let first: string | null = null;
  let last: string | null = null;
  let lastIndex = -1;
  blocks.forEach((block, i) => {
    const box = block.getBoundingClientRect();
    if (box.bottom < view.top - margin || box.top > view.bottom + margin) return;
    first ??= block.dataset.first ?? null;
    last = block.dataset.first ?? null;
    lastIndex = i;
  });
  if (first === null) return null;
  // The end stays drawn as messages arrive while the last block is in view.
  return { first, last: lastIndex === blocks.length - 1 ? null : last };
}

/** The first block at or below the top of the viewport, and where it stands. */
export function topBlock(scroller: HTMLElement): { first: string; top: number } | null {
  const top = scroller.getBoundingClientRect().top;
  for (const block of blocksIn(scroller)) {
    const box = block.getBoundingClientRect();
    if (box.bottom > top) return { first: block.dataset.first ?? '', top: box.top };
  }
  return null;
}
