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

export const PAGE_SIZE = 100;
const FOLLOW_PX = 200;
// How long a message that was jumped to stays marked.
export const MARK_MS = 2400;
// Rows are drawn in blocks and blocks in shelves, and a block or shelf redraws only
// when one of its messages changed, so a growing reply costs about the same in a long
// chat as in a short one.
const BLOCK = 50;
const SHELF = BLOCK * 10;

type Paging = 'idle' | 'loading' | 'end';

interface SpanProps {
  list: Message[];
  start: number;
  ctx: RowContext;
}

/** Whether a span of `size` messages from `start` must redraw for the new props. */
function spanChanged(prev: SpanProps, next: SpanProps, size: number): boolean {
  if (next.ctx !== prev.ctx || next.start !== prev.start) return true;
  // From the message before the span, which decides whether its first row is compact.
  for (let i = Math.max(0, next.start - 1); i < next.start + size; i++) if (next.list[i] !== prev.list[i]) return true;
  return false;
}

/** The starts of the spans of `size` messages in [from, to). */
function spanStarts(from: number, to: number, size: number): number[] {
  const starts: number[] = [];
  for (let start = from; start < to; start += size) starts.push(start);
  return starts;
}

class Block extends Component<SpanProps> {
  shouldComponentUpdate(next: SpanProps): boolean {
    return spanChanged(this.props, next, BLOCK);
  }

  render({ list, start, ctx }: SpanProps) {
    return (
      <div class="message-block">
        {list.slice(start, start + BLOCK).map((message, i) => (
          <MessageRow key={message.id} message={message} before={list[start + i - 1]} ctx={ctx} />
        ))}
      </div>
    );
  }
}

class Shelf extends Component<SpanProps> {
  shouldComponentUpdate(next: SpanProps): boolean {
    return spanChanged(this.props, next, SHELF);
  }

  render({ list, start, ctx }: SpanProps) {
    return spanStarts(start, Math.min(start + SHELF, list.length), BLOCK).map((from) => <Block key={from} list={list} start={from} ctx={ctx} />);
  }
}

function rowOf(scroller: HTMLElement | null, id: string): HTMLElement | null {
  return scroller?.querySelector<HTMLElement>(`[data-message="${CSS.escape(id)}"]`) ?? null;
}

/**
 * Scrolls a row into view. Blocks out of view have no layout of their own yet, so the
 * row may move as the blocks around it are drawn: it is placed again on the next frame.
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

  const last = list[list.length - 1];
  const lastSize = sizeOf(last);
  // The list's height when it was last followed: the distance to the bottom is taken
  // as it was before the change, so a tall new card is followed like a short line.
  const drawnHeight = useRef(0);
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

  // A message named in the address (a search result) is scrolled to and marked once.
  const { search } = useLocation();
  const target = new URLSearchParams(search).get('message');
  useEffect(() => {
    const row = target ? rowOf(scroller.current, target) : null;
    if (!row) return;
    showRow(row, 'center');
    row.classList.add('marked');
    setTimeout(() => row.classList.remove('marked'), MARK_MS);
    navigate(`/chat/${encodeURIComponent(chatId)}`, true);
  }, [target]);

  const onScroll = () => {
    const el = scroller.current;
    if (unseen && el && el.scrollHeight - el.scrollTop - el.clientHeight < FOLLOW_PX) setUnseen(null);
  };
  const showUnseen = () => {
    const row = unseen ? rowOf(scroller.current, unseen) : null;
    setUnseen(null);
    if (row) showRow(row, 'start');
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
          {spanStarts(0, list.length, SHELF).map((start) => (
            <Shelf key={start} list={list} start={start} ctx={ctx} />
          ))}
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
