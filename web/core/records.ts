// Turning the cloud's records into the form the store keeps.
import type { Bot as BotRecord, Message as MessageRecord, TextPair, VaultEntry } from '@marn/contract';
import { clockTime } from './format';
import type { Bot, Message } from './types';

let localCounter = 1001;

/** Ids of records the front end makes itself: tmp-1001, tmp-1002, … for each page load. */
export function nextLocalId(): string {
  return `tmp-${localCounter++}`;
}

export function isLocalId(id: string): boolean {
  return id.startsWith('tmp-');
}

const STATUS_TEXTS: Record<string, TextPair> = {
  working: { de: 'arbeitet', en: 'working' },
  live: { de: 'telefoniert', en: 'on a call' },
  waiting: { de: 'wartet auf dich', en: 'waiting for you' },
  offline: { de: 'offline', en: 'offline' },
};
const READY: TextPair = { de: 'bereit', en: 'ready' };

export function statusText(status: string): TextPair {
  return STATUS_TEXTS[status] ?? READY;
}

export function withStatusText(bot: BotRecord): Bot {
  return { ...bot, statusText: statusText(bot.status) };
}

/** The cloud's `at` is a sortable timestamp: it moves to `sentAt`, and `at` becomes the local clock time. */
export function normalizeMessage(raw: MessageRecord): Message {
  return { ...raw, sentAt: raw.at, at: clockTime(raw.at) };
}

export function bothLanguages(text: string): TextPair {
  return { de: text, en: text };
}

/** The vault as every list shows it: by name, in the order of the person's language settings. */
export const sortedVault = (entries: readonly VaultEntry[]): VaultEntry[] => [...entries].sort((a, b) => a.name.localeCompare(b.name));
