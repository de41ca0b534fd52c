import type { Member } from '../auth/member.ts';
import type { Cloud } from '../cloud.ts';
import { randomId } from '../crypto.ts';
import { chatRecord, type Chat } from '../data/chats.ts';
import { pair } from '../data/text.ts';
import { publishToChat } from './conversation.ts';

/** A person's direct chat with a bot, titled with the bot's name. */
export function newDirectChat(member: Pick<Member, 'workspaceId' | 'person'>, botId: string, botName: string): Chat {
  return {
    id: randomId('c_'),
    workspaceId: member.workspaceId,
    kind: 'bot',
    title: pair(botName),
    personId: member.person.id,
    botIds: [botId],
  };
}

/** Tells everyone who sees the chat about it; answers the record sent. */
export function announceChat(cloud: Cloud, chat: Chat, type: 'chat.created' | 'chat.updated') {
  const record = chatRecord(cloud.db, chat);
  publishToChat(cloud, chat, { type, chat: record });
  return record;
}
