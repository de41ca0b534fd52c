// The chat's messages: older pages on request, the newest followed while the person is
// near the bottom, and the chat marked read as messages arrive.
import { Component, type ComponentChildren } from 'preact';
import { useEffect, useLayoutEffect, useRef, useState } from 'preact/hooks';
import { loadOlderMessages, markChatRead } from './actions';
import { useTranslate } from '../core/i18n';
import { useStore } from '../core/store';
import type { Message } from '../core/types';
import { REDUCED_MOTION } from '../ui/media';
import { MessageRow } from './message-row';
import { useRowContext, type RowContext } from './row-context';

export const PAGE_SIZE = 100;
const FOLLOW_PX = 200;
// Rows are drawn in blocks, and a block redraws only when one of its messages changed,
// so a growing reply costs the same in a long chat as in a short one.
const BLOCK = 50;

type Paging = 'idle' | 'loading' | 'end';

interface BlockProps {
  list: Message[];
  start: number;
  ctx: RowContext;
}

class Block extends Component<BlockProps> {
  shouldComponentUpdate(next: BlockProps): boolean {
    const { list, start, ctx } = this.props;
    if (next.ctx !== ctx || next.start !== start) return true;
    // From the message before the block, which decides whether its first row is compact.
    for (let i = Math.max(0, start - 1); i < start + BLOCK; i++) if (next.list[i] !== list[i]) return true;
    return false;
  }

  render({ list, start, ctx }: BlockProps) {
    return (
      <div class="message-block">
        {list.slice(start, start + BLOCK).map((message, i) => (
          <MessageRow key={message.id} message={message} before={list[start + i - 1]} ctx={ctx} />
        ))}
      </div>
    );
  }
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
    if (!followed.current) {
      followed.current = true;
      el.scrollTop = el.scrollHeight;
    } else if (el.scrollHeight - grown - el.scrollTop - el.clientHeight < FOLLOW_PX) {
      el.scrollTo({ top: el.scrollHeight, behavior: matchMedia(REDUCED_MOTION).matches ? 'instant' : 'smooth' });
    }
  }, [last?.id, lastSize]);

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

  const starts: number[] = [];
  for (let start = 0; start < list.length; start += BLOCK) starts.push(start);
  return (
    <div class="message-scroll" ref={scroller}>
      <div class="message-list">
        {list.length >= PAGE_SIZE && paging !== 'end' && (
          <button type="button" class="button older" disabled={paging === 'loading'} onClick={() => void loadOlder()}>
            {paging === 'loading' ? t({ de: 'Lädt …', en: 'Loading …' }) : t({ de: 'Ältere Nachrichten laden', en: 'Load older messages' })}
          </button>
        )}
        {list.length === 0 && intro}
        {starts.map((start) => (
          <Block key={start} list={list} start={start} ctx={ctx} />
        ))}
      </div>
    </div>
  );
}
