// Small records for the tests.
import { MessagesByChat } from './messages';
import type { BootstrapRecord, BotRecord, Call, ChatRecord, Message } from './types';

export const bot = (id: string, fields: Partial<BotRecord> = {}): BotRecord => ({
  id,
  name: `Bot ${id}`,
  role: { de: '', en: '' },
  shape: 'blob',
  color: '#6f95ff',
  status: 'idle',
  ...fields,
});

export const chat = (id: string, fields: Partial<ChatRecord> = {}): ChatRecord => ({
  id,
  kind: 'bot',
  title: { de: id, en: id },
  members: [],
  ...fields,
});

export const text = (id: string, chatId: string, words: string, author = 'b1', at = '2025-03-04T09:05:00Z'): Message => ({
  id,
  chatId,
  author,
  at,
  kind: 'text',
  text: { de: words, en: words },
});

export const call = (id: string, fields: Partial<Call> = {}): Call => ({ id, botId: 'b1', chatId: 'c1', state: 'done', ...fields });

export const bootstrapRecord = (fields: Partial<BootstrapRecord> = {}): BootstrapRecord => ({
  me: 'p1',
  role: 'owner',
  workspace: { id: 'w1', name: 'Werkstatt', timeZone: 'Europe/Berlin', ownerId: 'p1' },
  workspaces: [{ id: 'w1', name: 'Werkstatt', role: 'owner' }],
  keys: [],
  people: [{ id: 'p1', name: 'Ada Lovelace', email: 'ada@example.org', initials: 'AL', role: 'owner' }],
  bots: [bot('b1')],
  chats: [chat('c1', { members: ['b1', 'p1'] })],
  messages: [text('m1', 'c1', 'Hallo')],
  calls: [],
  routines: [],
  computers: [],
  invites: [],
  ...fields,
});

/** The store's messages from lists of them. */
export const messagesOf = (...lists: Message[][]) => MessagesByChat.of(lists.flat());
