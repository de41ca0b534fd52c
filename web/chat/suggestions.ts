// Mention suggestions in the composer: the typed part after a trailing @, the bots it
// fits, and the draft with the chosen bot put in.
import type { Bot } from '../core/types';

const TRAILING = /(?:^|\s)@([\p{L}\p{N}_]*)$/u;

/** The part typed after an @ at the end of the draft (at its start or after white space); null without one. */
export function mentionQuery(draft: string): string | null {
  return TRAILING.exec(draft)?.[1] ?? null;
}

export function suggestBots(bots: Bot[], query: string): Bot[] {
  const start = query.toLowerCase();
  return bots.filter((b) => b.name.toLowerCase().startsWith(start));
}

/** Replaces the trailing @ and typed part with @, the name and a space. */
export function insertMention(draft: string, query: string, name: string): string {
  return `${draft.slice(0, draft.length - query.length - 1)}@${name} `;
}
