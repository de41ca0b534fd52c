// What got finished today: ended calls and routines that ran well.
import { isToday } from '../core/format';
import type { State } from '../core/store';
import type { TextPair } from '../core/types';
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

export function doneToday(s: State, now = new Date()): DoneEntry[] {
  const calls = s.calls
    .filter((c) => c.state === 'done' && c.at && isToday(String(c.at), now))
    .map((c): DoneEntry => ({ key: `call-${c.id}`, kind: 'call', botId: c.botId, text: callTitle(c), href: c.chatId ? `/chat/${c.chatId}` : '/calls', at: String(c.at) }));
  const routines = s.routines
    .filter((r) => r.lastStatus === 'done' && r.lastRunAt && isToday(String(r.lastRunAt), now))
    .map((r): DoneEntry => {
      const title = r.title as TextPair;
      return {
        key: `routine-${r.id}`,
        kind: 'routine',
        botId: r.botId,
        text: { de: `Routine „${title.de}“`, en: `Routine "${title.en}"` },
        href: `/chat/${String(r.chatId)}`,
        at: String(r.lastRunAt),
      };
    });
  return [...calls, ...routines].sort((a, b) => (a.at < b.at ? 1 : a.at > b.at ? -1 : 0));
}
