// Who a chat is with, as the lists and headers show it.
import type { Person, TextPair } from '@marn/contract';
import { botById, personById } from '../core/selectors';
import type { State } from '../core/store';
import type { Bot, Chat } from '../core/types';

/** The first member other than the signed-in person, as a bot or a person of the store. */
export function otherMember(s: State, chat: Chat): Bot | Person | undefined {
  const id = chat.members.find((m) => m !== s.me);
  return id === undefined ? undefined : (botById(s, id) ?? personById(s, id));
}

export const isBot = (member: Bot | Person): member is Bot => 'shape' in member;

/** The chat's members that are bots of the store, in member order. */
export function memberBots(bots: Bot[], chat: Chat): Bot[] {
  return chat.members.map((id) => bots.find((b) => b.id === id)).filter((b) => b !== undefined);
}

/** True while a bot among the members is on a call. */
export const hasLiveBot = (s: State, chat: Chat) => chat.members.some((id) => botById(s, id)?.status === 'live');

/** A bot's role and status words joined by " · ", empty parts left out. */
export function roleAndStatus(bot: Bot): TextPair {
  const join = (...parts: string[]) => parts.filter(Boolean).join(' · ');
  return { de: join(bot.role.de, bot.statusText.de), en: join(bot.role.en, bot.statusText.en) };
}
