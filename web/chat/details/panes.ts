// Which panes the details offer for a chat, which bot a pane shows, and who may delete a group.
import type { Call, Person, TextPair } from '@marn/contract';
import { firstName } from '../../core/format';
import type { Bot, Chat } from '../../core/types';

export type Pane = 'bot' | 'computer' | 'calls' | 'people';

/** What the person chose in the details; kept by the chat view so that the sheet reopens on it. */
export interface DetailsChoice {
  pane: Pane | null;
  botId: string | null;
}

export const NO_CHOICE: DetailsChoice = { pane: null, botId: null };

export const PANE_LABELS: Record<Pane, TextPair> = {
  bot: { de: 'Bot', en: 'Bot' },
  computer: { de: 'Rechner', en: 'Computer' },
  calls: { de: 'Anrufe', en: 'Calls' },
  people: { de: 'Mitglieder', en: 'Members' },
};

/**
 * A bot chat always offers bot, computer and calls; any other chat its members, then the computer
 * while a member bot's computer is known, then the calls while it has some.
 */
export function panesOf(chat: Chat, bots: Bot[], computerIds: string[], calls: Call[]): Pane[] {
  if (chat.kind === 'bot') return ['bot', 'computer', 'calls'];
  const panes: Pane[] = ['people'];
  if (bots.some((b) => b.computerId && computerIds.includes(b.computerId))) panes.push('computer');
  if (calls.length > 0) panes.push('calls');
  return panes;
}

/** The chosen pane while the chat offers it, else the first. */
export const shownPane = (chosen: Pane | null, panes: Pane[]): Pane => (chosen && panes.includes(chosen) ? chosen : panes[0]);

/** The bots the computer pane chooses among: the member bots that have a computer. */
export const botsWithComputer = (bots: Bot[]) => bots.filter((b) => b.computerId);

/**
 * The chosen bot while it is still a candidate (for the computer pane the bots with a computer,
 * else all member bots); else the first bot with a computer for the computer pane; else the first bot.
 */
export function shownBot(pane: Pane, chosenId: string | null, bots: Bot[]): Bot | undefined {
  const candidates = pane === 'computer' ? botsWithComputer(bots) : bots;
  return candidates.find((b) => b.id === chosenId) ?? (pane === 'computer' ? candidates[0] : undefined) ?? bots[0];
}

/** The person who started a group (its first member who is a person) may delete it, and so may owners and admins. */
export function mayDeleteGroup(chat: Chat, people: Pick<Person, 'id'>[], me: string, admin: boolean): boolean {
  return admin || chat.members.find((id) => people.some((p) => p.id === id)) === me;
}

/** What the phone row says below the number. */
export function phoneNote(bot: Bot, people: Pick<Person, 'id' | 'name'>[]): TextPair {
  const phone = bot.phone;
  if (!phone) return { de: 'Gib dem Bot eine Ulvarion-Nummer im Profil.', en: 'Give the bot an Ulvarion number in its profile.' };
  if (phone.inbound) return { de: 'ruft an und nimmt Anrufe an', en: 'calls and answers calls' };
  const owner = people.find((p) => p.id === phone.ownerId);
  const who = owner ? { de: firstName(owner.name), en: firstName(owner.name) } : { de: 'der Person mit der Nummer', en: 'the number owner' };
  return { de: `ruft an, nach Freigabe von ${who.de}`, en: `calls, after ${who.en}'s approval` };
}
