// What got finished today: ended calls and routines that ran well.
import type { TextPair } from '@marn/contract';
import { isToday } from '../core/format';
import type { State } from '../core/store';
import { callTitle } from '../chat';

export interface DoneEntry {
  key: string;
  kind: 'call' | 'routine';
  botId: string;
  text: TextPair;
  href: string;
  /** The timestamp text, for sorting and the clock time. */
  at: string;
}

export function doneToday(s: Pick<State, 'calls' | 'routines'>, now = new Date()): DoneEntry[] {
  const calls = s.calls
    .filter((c) => c.state === 'done' && c.at && isToday(c.at, now))
    .map(
      (c): DoneEntry => ({ key: `call-${c.id}`, kind: 'call', botId: c.botId, text: callTitle(c), href: c.chatId ? `/chat/${c.chatId}` : '/calls', at: c.at }),
    );
  const routines = s.routines.flatMap(({ id, botId, chatId, title, lastStatus, lastRunAt }): DoneEntry[] =>
    lastStatus === 'done' && lastRunAt && isToday(lastRunAt, now)
      ? [
          {
            key: `routine-${id}`,
            kind: 'routine',
            botId,
            text: { de: `Routine „${title.de}“`, en: `Routine "${title.en}"` },
            href: `/chat/${chatId}`,
            at: lastRunAt,
          },
        ]
      : [],
  );
  return [...calls, ...routines].sort((a, b) => (a.at < b.at ? 1 : a.at > b.at ? -1 : 0));
}
