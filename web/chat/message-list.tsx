// The chat's messages: older pages on request, the newest followed while the person is
// near the bottom, and the chat marked read as messages arrive.
import { ArrowDown } from 'lucide-preact';
import { Component, type ComponentChildren } from 'preact';
import { useEffect, useLayoutEffect, useRef, useState } from 'preact/hooks';
import { loadOlderMessages, markChatRead } from './actions';
import { useTranslate } from '../core/i18n';
import { navigate, useLocation } from '../core/router';
import { useStore } from '../core/store';
import type { Message } from '../core/types';
import { REDUCED_MOTION } from '../ui/media';
import { MessageRow } from './message-row';
import { useRowContext, type RowContext } from './row-context';
import { BLOCK, BlockHeights, blockElement, type Drawn, drawnSpan, nearBlocks, topBlock } from './drawn-blocks';

export const PAGE_SIZE = 100;
const FOLLOW_PX = 200;
// How long a message that was jumped to stays marked.
export const MARK_MS = 2400;
// Rows are drawn in blocks, and a block redraws only when one of its messages changed,
// so a growing reply costs about the same in a long chat as in a short one. Blocks far
// from view are not drawn at all, so a long chat opens as fast as a short one.

type Paging = 'idle' | 'loading' | 'end';

interface BlockProps {
  list: Message[];
  start: number;
  ctx: RowContext;
  /** The height of the empty box that stands in for a block far from view; `null` draws it. */
  skipped: number | null;
}

/** Whether a drawn block's rows must redraw for the new props. */
function rowsChanged(prev: BlockProps, next: BlockProps): boolean {
  if (next.ctx !== prev.ctx) return true;
  // From the message before the block, which decides whether its first row is compact.
  for (let i = Math.max(0, next.start - 1); i < next.start + BLOCK; i++) if (next.list[i] !== prev.list[i]) return true;
  return false;
}

class Block extends Component<BlockProps> {
  shouldComponentUpdate(next: BlockProps): boolean {
    if (next.skipped !== this.props.skipped || next.start !== this.props.start) return true;
    return next.skipped === null && rowsChanged(this.props, next);
  }

  render({ list, start, ctx, skipped }: BlockProps) {
    const first = list[start].id;
    if (skipped !== null) return <div class="message-block" data-first={first} data-skipped="" style={{ height: `${skipped}px` }} />;
    return (
      <div class="message-block" data-first={first}>
        {list.slice(start, start + BLOCK).map((message, i) => (
          <MessageRow key={message.id} message={message} before={list[start + i - 1]} ctx={ctx} />
        ))}
      </div>
    );
  }
}

function rowOf(scroller: HTMLElement | null, id: string): HTMLElement | null {
  return scroller?.querySelector<HTMLElement>(`[data-message="${CSS.escape(id)}"]`) ?? null;
}

/**
 * Scrolls a row into view. The blocks around it are drawn once it is there and may
 * move it while the page settles: it is placed again on the next frame.
 */
function showRow(row: HTMLElement, block: ScrollLogicalPosition): void {
  row.scrollIntoView({ block });
  requestAnimationFrame(() => row.scrollIntoView({ block }));
}

/** How far a message has grown: its text's length, its number of steps, else 1. */
function sizeOf(message: Message | undefined): number {
  if (!message) return 0;
  if (message.kind === 'text') return message.text?.de.length ?? 0;
  if (message.kind === 'steps') return message.steps?.length ?? 0;
  return 1;
}

export interface MessageListProps {
  chatId: string;
  /** Shown while the chat has no messages. */
  intro: ComponentChildren;
  onDoDifferently?: RowContext['onDoDifferently'];
}

export function MessageList({ chatId, intro, onDoDifferently }: MessageListProps) {
  const { t } = useTranslate();
  const list = useStore((s) => s.messages.get(chatId)) ?? [];
  const [paging, setPaging] = useState<Paging>('idle');
  const scroller = useRef<HTMLDivElement>(null);
  const followed = useRef(false);

  const ctx = useRowContext(onDoDifferently);
  const me = useStore((s) => s.me);
  // The first message that arrived while the person was reading further up.
  const [unseen, setUnseen] = useState<string | null>(null);
  const lastId = useRef<string | undefined>(undefined);

  const [drawn, setDrawn] = useState<Drawn | null>(null);
  const drawnNow = useRef(drawn);
  drawnNow.current = drawn;
  const heights = useRef(new BlockHeights()).current;
  // The block at the top of the view before other blocks were drawn, kept in place after.
  const anchor = useRef<{ first: string; top: number; height: number } | null>(null);
  // A row to scroll to once its block is drawn.
  const wanted = useRef<{ id: string; block: ScrollLogicalPosition; mark: boolean } | null>(null);
  const tracking = useRef(0);

  const last = list[list.length - 1];
  const lastSize = sizeOf(last);
  // The list's height when it was last followed: the distance to the bottom is taken
  // as it was before the change, so a tall new card is followed like a short line.
  const drawnHeight = useRef(0);

  useLayoutEffect(() => {
    const el = scroller.current;
    const kept = anchor.current;
    if (!el || !kept) return;
    anchor.current = null;
    const block = blockElement(el, kept.first);
    if (block) el.scrollTop += block.getBoundingClientRect().top - kept.top;
    // Blocks drawn for their stand-ins changed the height, not the conversation.
    drawnHeight.current += el.scrollHeight - kept.height;
  });

  useLayoutEffect(() => {
    const el = scroller.current;
    if (!el) return;
    const grown = el.scrollHeight - drawnHeight.current;
    drawnHeight.current = el.scrollHeight;
    const arrived = lastId.current !== undefined && last?.id !== lastId.current;
    lastId.current = last?.id;
    if (!followed.current) {
      followed.current = true;
      el.scrollTop = el.scrollHeight;
    } else if (el.scrollHeight - grown - el.scrollTop - el.clientHeight < FOLLOW_PX) {
      el.scrollTo({ top: el.scrollHeight, behavior: matchMedia(REDUCED_MOTION).matches ? 'instant' : 'smooth' });
    } else if (arrived && last && last.author !== me) {
      setUnseen((first) => first ?? last.id);
    }
  }, [last?.id, lastSize]);

  /** Draws the blocks near the view, keeping what is on screen where it is. */
  const track = () => {
    const el = scroller.current;
    if (!el) return;
    heights.measure(el);
    const near = nearBlocks(el);
    const now = drawnNow.current;
    if (!near || (near.first === now?.first && near.last === now?.last)) return;
    const top = topBlock(el);
    if (top) anchor.current = { ...top, height: el.scrollHeight };
    drawnNow.current = near;
    setDrawn(near);
  };

  useLayoutEffect(() => {
    const want = wanted.current;
    const row = want ? rowOf(scroller.current, want.id) : null;
    if (want && row) {
      wanted.current = null;
      showRow(row, want.block);
      if (want.mark) {
        row.classList.add('marked');
        setTimeout(() => row.classList.remove('marked'), MARK_MS);
      }
    }
    track();
    // A reply growing in place changes only the last block, which is always drawn.
  }, [list.length, drawn]);
  /** Tracks on the next frame, once however many scroll events or new sizes come before it. */
  const trackSoon = () => {
    if (tracking.current) return;
    tracking.current = requestAnimationFrame(() => {
      tracking.current = 0;
      track();
    });
  };
  // A taller window brings more blocks near without a scroll.
  useEffect(() => {
    const watcher = new ResizeObserver(trackSoon);
    if (scroller.current) watcher.observe(scroller.current);
    return () => {
      watcher.disconnect();
      cancelAnimationFrame(tracking.current);
    };
  }, []);

  /** Draws the blocks around a message and scrolls to it; false when the chat does not hold it. */
  const reveal = (id: string, block: ScrollLogicalPosition, mark: boolean): boolean => {
    const index = list.findIndex((m) => m.id === id);
    if (index < 0) return false;
    const around = (i: number) => list[Math.min(list.length - 1, Math.max(0, i))].id;
    const next: Drawn = { first: around(index - BLOCK), last: index + BLOCK >= list.length ? null : around(index + BLOCK) };
    wanted.current = { id, block, mark };
    drawnNow.current = next;
    setDrawn(next);
    return true;
  };

  // A message named in the address (a search result) is scrolled to and marked once.
  const { search } = useLocation();
  const target = new URLSearchParams(search).get('message');
  useEffect(() => {
    if (!target || !reveal(target, 'center', true)) return;
    navigate(`/chat/${encodeURIComponent(chatId)}`, true);
  }, [target]);

  const onScroll = () => {
    const el = scroller.current;
    if (unseen && el && el.scrollHeight - el.scrollTop - el.clientHeight < FOLLOW_PX) setUnseen(null);
    trackSoon();
  };
  const showUnseen = () => {
    if (unseen) reveal(unseen, 'start', false);
    setUnseen(null);
  };

  useEffect(() => markChatRead(chatId), [chatId, list.length]);

  const loadOlder = async () => {
    const el = scroller.current;
    if (!el) return;
    setPaging('loading');
    const before = el.scrollHeight;
    const added = await loadOlderMessages(chatId);
    setPaging(added < PAGE_SIZE ? 'end' : 'idle');
    requestAnimationFrame(() => {
      el.scrollTop += el.scrollHeight - before;
      drawnHeight.current = el.scrollHeight;
    });
  };

  const [from, to] = drawnSpan(list, drawn);
  const blocks: number[] = [];
  for (let start = 0; start < list.length; start += BLOCK) blocks.push(start);
  return (
    <div class="message-pane">
      <div class="message-scroll" ref={scroller} onScroll={onScroll}>
        <div class="message-list">
          {list.length >= PAGE_SIZE && paging !== 'end' && (
            <button type="button" class="button older" disabled={paging === 'loading'} onClick={() => void loadOlder()}>
              {paging === 'loading' ? t({ de: 'Lädt …', en: 'Loading …' }) : t({ de: 'Ältere Nachrichten laden', en: 'Load older messages' })}
            </button>
          )}
          {list.length === 0 && intro}
          {blocks.map((start) => {
            const rows = Math.min(BLOCK, list.length - start);
            // The last block, where messages arrive and grow, is always drawn.
            const drawnHere = (start >= from && start < to) || start + rows === list.length;
            const skipped = drawnHere ? null : heights.of(list[start].id, rows);
            return <Block key={start} list={list} start={start} ctx={ctx} skipped={skipped} />;
          })}
        </div>
      </div>
      {unseen && (
        <button type="button" class="button primary new-messages" onClick={showUnseen}>
          <ArrowDown size={16} aria-hidden="true" />
          {t({ de: 'Neue Nachrichten', en: 'New messages' })}
        </button>
      )}
    </div>
  );
}
