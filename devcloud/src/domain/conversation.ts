import type { LiveEvent, MessageKind } from '../../../contract/index.ts';
import type { Cloud } from '../cloud.ts';
import { randomId } from '../crypto.ts';
import type { Chat } from '../data/chats.ts';
import { insertMessage, saveMessage, type Message } from '../data/messages.ts';

/** Sends an event to everyone who sees the chat: one person for a direct chat, the workspace for a group. */
export function publishToChat(cloud: Cloud, chat: Chat, event: LiveEvent): void {
  cloud.publish(chat.workspaceId, event, chat.personId ?? undefined);
}

/** Stores a new message in the chat and announces it as `message.created`. */
export function postMessage(cloud: Cloud, chat: Chat, author: string, kind: MessageKind, fields: Record<string, unknown>): Message {
  const message: Message = { ...fields, id: randomId('m_'), chatId: chat.id, author, kind, at: cloud.stamp() };
  insertMessage(cloud.db, message);
  publishToChat(cloud, chat, { type: 'message.created', message });
  return message;
}

/** Stores the changed message and announces it as `message.updated`. */
export function updateMessage(cloud: Cloud, chat: Chat, message: Message): void {
  saveMessage(cloud.db, message);
  publishToChat(cloud, chat, { type: 'message.updated', message });
}
