// The chats page's order and the preview line of each chat.
import type { TextPair } from '@marn/contract';
import type { MessagesByChat } from '../core/messages';
import type { Chat, Message } from '../core/types';

/** The latest cloud timestamp among the chat's loaded messages; empty without one. */
function latestSentAt(list: Message[] | undefined): string {
  let latest = '';
  for (const m of list ?? []) if (m.sentAt && m.sentAt > latest) latest = m.sentAt;
  return latest;
}

/** Newest first by their latest message; chats without a server message last; ties keep store order. */
export function chatsByLatest(chats: Chat[], messages: MessagesByChat): Chat[] {
  const keys = new Map(chats.map((c) => [c.id, latestSentAt(messages.get(c.id))]));
  return chats
    .map((chat, index) => ({ chat, index, key: keys.get(chat.id) ?? '' }))
    .sort((a, b) => (a.key === b.key ? a.index - b.index : a.key > b.key ? -1 : 1))
    .map((entry) => entry.chat);
}

const WORKING: TextPair = { de: 'Arbeitet', en: 'Working' };
const CALL: TextPair = { de: 'Anruf', en: 'Call' };

/** What a message says in one line, by kind; nothing for kinds without a preview. */
export function previewOf(message: Message): TextPair | string {
  switch (message.kind) {
    case 'text':
    case 'note':
      return message.text ?? '';
    case 'approval':
    case 'routine':
      return message.title ?? '';
    case 'followup':
      return message.note ?? '';
    case 'wake':
      return message.why ?? '';
    case 'call':
      return CALL;
    case 'steps':
      return message.text?.de ? message.text : WORKING;
  }
}
