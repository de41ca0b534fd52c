import { ById, CreateGroup, EditGroup, OlderMessages, OpenBotChat, SendMessage } from '../../../contract/index.ts';
import type { App } from '../app-type.ts';
import { isAdmin, memberOf, type Member } from '../auth/member.ts';
import type { Cloud } from '../cloud.ts';
import { randomId } from '../crypto.ts';
import { botsOfWorkspace, getBot } from '../data/bots.ts';
import { chatRecord, deleteChat, directChat, groupStarter, insertChat, updateChat, visibleChat, type Chat } from '../data/chats.ts';
import { pageOfMessages } from '../data/messages.ts';
import { pair } from '../data/text.ts';
import type { Db } from '../db.ts';
import { botsToAnswer, type DemoBots } from '../demo/bots.ts';
import { announceChat, newDirectChat } from '../domain/chats.ts';
import { postMessage, publishToChat } from '../domain/conversation.ts';
import { forbidden, invalidInput, notFound } from '../http/errors.ts';

export function chatRoutes(app: App, cloud: Cloud, demo: DemoBots): void {
  const { db } = cloud;

  app.post('/api/chats', { schema: { body: CreateGroup.body, response: { 200: CreateGroup.answer } } }, async (request) => {
    const member = memberOf(request);
    const { title, bots, topic } = request.body;
    const chat: Chat = {
      id: randomId('c_'),
      workspaceId: member.workspaceId,
      kind: 'group',
      title: pair(title.trim()),
      ...(topic?.trim() ? { topic: pair(topic.trim()) } : {}),
      personId: null,
      createdBy: member.person.id,
      botIds: checkBots(db, member, bots),
    };
    db.transaction(() => insertChat(db, chat, cloud.clock.now()))();
    return { chat: announceChat(cloud, chat, 'chat.created') };
  });

  app.patch('/api/chats/:id', { schema: { params: ById, body: EditGroup.body, response: { 200: EditGroup.answer } } }, async (request) => {
    const member = memberOf(request);
    const chat = groupOf(db, member, request.params.id);
    const { title, topic, bots } = request.body;
    const changed: Chat = {
      ...chat,
      title: title === undefined ? chat.title : pair(title.trim()),
      botIds: bots === undefined ? chat.botIds : checkBots(db, member, bots),
    };
    // An empty topic clears it.
    if (topic !== undefined) {
      delete changed.topic;
      if (topic.trim()) changed.topic = pair(topic.trim());
    }
    db.transaction(() => updateChat(db, changed))();
    return { chat: announceChat(cloud, changed, 'chat.updated') };
  });

  app.delete('/api/chats/:id', { schema: { params: ById } }, async (request, reply) => {
    const member = memberOf(request);
    const chat = groupOf(db, member, request.params.id);
    if (!isAdmin(member) && groupStarter(db, chat) !== member.person.id) {
      throw forbidden('Only the person who started the group, an owner or an admin may delete it.');
    }
    deleteChat(db, chat.id);
    publishToChat(cloud, chat, { type: 'chat.deleted', chatId: chat.id });
    return reply.code(204).send();
  });

  app.post('/api/chats/:id/messages', { schema: { params: ById, body: SendMessage.body, response: { 200: SendMessage.answer } } }, async (request) => {
    const member = memberOf(request);
    const chat = chatOf(db, member, request.params.id);
    const said = request.body.text.trim();
    const message = postMessage(cloud, chat, member.person.id, 'text', { text: pair(said) });
    for (const bot of botsToAnswer(chat, botsOfWorkspace(db, member.workspaceId), said)) demo.answer(chat, bot, said);
    return { message };
  });

  app.get(
    '/api/chats/:id/messages',
    { schema: { params: ById, querystring: OlderMessages.query, response: { 200: OlderMessages.answer } } },
    async (request) => {
      const chat = chatOf(db, memberOf(request), request.params.id);
      return { messages: pageOfMessages(db, chat.id, request.query.before) };
    },
  );

  app.post('/api/bots/:id/chat', { schema: { params: ById, response: { 200: OpenBotChat.answer } } }, async (request) => {
    const member = memberOf(request);
    const bot = getBot(db, member.workspaceId, request.params.id);
    if (!bot) throw notFound('bot');
    const existing = directChat(db, member.person.id, bot.id);
    if (existing) return { chat: chatRecord(db, existing) };
    const chat = newDirectChat(member, bot.id, bot.name);
    insertChat(db, chat, cloud.clock.now());
    return { chat: announceChat(cloud, chat, 'chat.created') };
  });
}

function chatOf(db: Db, member: Member, chatId: string): Chat {
  const chat = visibleChat(db, member.workspaceId, member.person.id, chatId);
  if (!chat) throw notFound('chat');
  return chat;
}

function groupOf(db: Db, member: Member, chatId: string): Chat {
  const chat = chatOf(db, member, chatId);
  if (chat.kind !== 'group') throw invalidInput('chat', 'Only a group can be changed or deleted.');
  return chat;
}

function checkBots(db: Db, member: Member, botIds: string[]): string[] {
  for (const botId of botIds) {
    if (!getBot(db, member.workspaceId, botId)) throw invalidInput('bots', `There is no bot ${botId} in this workspace.`);
  }
  return botIds;
}
