import { asMember, type Member } from "../auth/member.ts";
import type { Cloud } from "../cloud.ts";
import { postMessage, publishToChat } from "../conversation.ts";
import { randomId } from "../crypto.ts";
import { botsOfWorkspace, getBot } from "../data/bots.ts";
import {
  chatRecord,
  deleteChat,
  directChat,
  insertChat,
  updateChat,
  visibleChat,
  type Chat,
} from "../data/chats.ts";
import { pageOfMessages } from "../data/messages.ts";
import { pair } from "../data/text.ts";
import type { Db } from "../db.ts";
import { botsToAnswer, type DemoBots } from "../demo/bots.ts";
import { invalidInput, notFound } from "../http/errors.ts";
import { noContent, ok } from "../http/request.ts";
import type { Router } from "../http/router.ts";
import { optionalText, optionalTextList, text, textList } from "../http/validate.ts";

const TITLE = { min: 1, max: 60, trim: true };
const TOPIC = { max: 200, trim: true };
const BOT_IDS = { min: 1, max: 64, maxItems: 50 };
export const MESSAGE_MAX = 8000;

export function chatRoutes(router: Router, cloud: Cloud, demo: DemoBots): void {
  const { db } = cloud;

  router.add(
    "POST",
    "/api/chats",
    asMember(cloud, async (req, member) => {
      const body = await req.json();
      const title = text(body, "title", TITLE);
      const botIds = checkBots(db, member, textList(body, "bots", BOT_IDS));
      const topic = optionalText(body, "topic", TOPIC);
      const chat: Chat = {
        id: randomId("c_"),
        workspaceId: member.workspaceId,
        kind: "group",
        title: pair(title),
        ...(topic ? { topic: pair(topic) } : {}),
        personId: null,
        botIds,
      };
      db.transaction(() => insertChat(db, chat, cloud.clock.now()))();
      return ok({ chat: announceChat(cloud, chat, "chat.created") });
    }),
  );

  router.add(
    "PATCH",
    "/api/chats/:id",
    asMember(cloud, async (req, member) => {
      const body = await req.json();
      const chat = groupOf(db, member, req.params.id);
      const title = optionalText(body, "title", TITLE);
      const topic = optionalText(body, "topic", TOPIC);
      const botIds = optionalTextList(body, "bots", BOT_IDS);
      const changed: Chat = {
        ...chat,
        title: title === undefined ? chat.title : pair(title),
        botIds: botIds === undefined ? chat.botIds : checkBots(db, member, botIds),
      };
      // An empty topic clears it.
      if (topic !== undefined) {
        delete changed.topic;
        if (topic) changed.topic = pair(topic);
      }
      db.transaction(() => updateChat(db, changed))();
      return ok({ chat: announceChat(cloud, changed, "chat.updated") });
    }),
  );

  router.add(
    "DELETE",
    "/api/chats/:id",
    asMember(cloud, (req, member) => {
      const chat = groupOf(db, member, req.params.id);
      deleteChat(db, chat.id);
      publishToChat(cloud, chat, { type: "chat.deleted", chatId: chat.id });
      return noContent();
    }),
  );

  router.add(
    "POST",
    "/api/chats/:id/messages",
    asMember(cloud, async (req, member) => {
      const body = await req.json();
      const chat = chatOf(db, member, req.params.id);
      const said = text(body, "text", { min: 1, max: MESSAGE_MAX, trim: true });
      const message = postMessage(cloud, chat, member.person.id, "text", { text: pair(said) });
      for (const bot of botsToAnswer(chat, botsOfWorkspace(db, member.workspaceId), said)) demo.answer(chat, bot, said);
      return ok({ message });
    }),
  );

  router.add(
    "GET",
    "/api/chats/:id/messages",
    asMember(cloud, (req, member) => {
      const chat = chatOf(db, member, req.params.id);
      const before = req.query.get("before") ?? undefined;
      if (before !== undefined && !/^\d{4}-\d\d-\d\dT[\d:.]+Z$/.test(before)) {
        throw invalidInput("before", "before must be the time stamp of a message.");
      }
      return ok({ messages: pageOfMessages(db, chat.id, before) });
    }),
  );

  router.add(
    "POST",
    "/api/bots/:id/chat",
    asMember(cloud, (req, member) => {
      const bot = getBot(db, member.workspaceId, req.params.id);
      if (!bot) throw notFound("bot");
      const existing = directChat(db, member.person.id, bot.id);
      if (existing) return ok({ chat: chatRecord(db, existing) });
      const chat = newDirectChat(member, bot.id, bot.name);
      insertChat(db, chat, cloud.clock.now());
      return ok({ chat: announceChat(cloud, chat, "chat.created") });
    }),
  );
}

/** A person's direct chat with a bot, titled with the bot's name. */
export function newDirectChat(member: Pick<Member, "workspaceId" | "person">, botId: string, botName: string): Chat {
  return {
    id: randomId("c_"),
    workspaceId: member.workspaceId,
    kind: "bot",
    title: pair(botName),
    personId: member.person.id,
    botIds: [botId],
  };
}

/** Tells everyone who sees the chat about it; answers the record sent. */
export function announceChat(cloud: Cloud, chat: Chat, type: "chat.created" | "chat.updated") {
  const record = chatRecord(cloud.db, chat);
  publishToChat(cloud, chat, { type, chat: record });
  return record;
}

function chatOf(db: Db, member: Member, chatId: string): Chat {
  const chat = visibleChat(db, member.workspaceId, member.person.id, chatId);
  if (!chat) throw notFound("chat");
  return chat;
}

function groupOf(db: Db, member: Member, chatId: string): Chat {
  const chat = chatOf(db, member, chatId);
  if (chat.kind !== "group") throw invalidInput("chat", "Only a group can be changed or deleted.");
  return chat;
}

function checkBots(db: Db, member: Member, botIds: string[]): string[] {
  for (const botId of botIds) {
    if (!getBot(db, member.workspaceId, botId)) throw invalidInput("bots", `There is no bot ${botId} in this workspace.`);
  }
  return botIds;
}
