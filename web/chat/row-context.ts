// What every message row reads besides its message. Rows get it from their list instead
// of each subscribing to the store, so a store change costs one check per list, not
// one per row.
import { useMemo } from 'preact/hooks';
import type { Call, Lang, Person, TextPair } from '@marn/contract';
import { useTranslate } from '../core/i18n';
import { useStore } from '../core/store';
import type { Bot, Message } from '../core/types';

export interface RowContext {
  bots: Bot[];
  people: Person[];
  calls: Call[];
  me: string;
  lang: Lang;
  t: (value: TextPair | string) => string;
  /** Offered on pending approvals, with the approval's message. */
  onDoDifferently?: (message: Message) => void;
}

/** One object while its parts stay the same, so rows redraw together only when one changes. */
export function useRowContext(onDoDifferently?: RowContext['onDoDifferently']): RowContext {
  const { t, lang } = useTranslate();
  const bots = useStore((s) => s.bots);
  const people = useStore((s) => s.people);
  const calls = useStore((s) => s.calls);
  const me = useStore((s) => s.me);
  return useMemo(() => ({ bots, people, calls, me, lang, t, onDoDifferently }), [bots, people, calls, me, lang, onDoDifferently]);
}
