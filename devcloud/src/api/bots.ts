import { asMember, isAdmin, type Member } from "../auth/member.ts";
import type { Cloud } from "../cloud.ts";
import { randomId } from "../crypto.ts";
import { getBot, insertBot, nameTaken, updateBot, type Bot, type BotChanges } from "../data/bots.ts";
import { chatById, deleteChat, directChatIdsOfBot, insertChat } from "../data/chats.ts";
import { getComputer } from "../data/computers.ts";
import { pair, type TextPair } from "../data/text.ts";
import type { Db } from "../db.ts";
import { ApiFailure, forbidden, invalidInput, notFound } from "../http/errors.ts";
import { noContent, ok } from "../http/request.ts";
import type { Router } from "../http/router.ts";
import { oneOf, optionalBoolean, text, textList, type Body } from "../http/validate.ts";
import { announceChat, newDirectChat } from "./chats.ts";

export const SHAPES = ["square", "blob", "flower", "star", "drop", "cloud"] as const;
const LANGS = ["de", "en"] as const;
const NAME_PATTERN = /^[\p{L}\p{N}_-]{1,16}$/u;
const COLOR_PATTERN = /^#[0-9a-fA-F]{6}$/;
const MODEL = { min: 1, max: 200, pattern: /^[\w.:/-]+$/ };
const ROLE = { max: 80, trim: true };
const INSTRUCTIONS = { max: 8000, trim: true };

/** The fields a PATCH may carry; any other field is refused. */
const PATCHABLE = new Set([
  "name", "role", "instructions", "shape", "color", "model", "computerId",
  "askCommands", "askWrites", "askMemory", "alwaysAsk", "alwaysOn", "lang", "pinned",
]);

export function botRoutes(router: Router, cloud: Cloud): void {
  const { db } = cloud;

  router.add(
    "POST",
    "/api/bots",
    asMember(cloud, async (req, member) => {
      const body = await req.json();
      const name = botName(db, member.workspaceId, body);
      const bot = {
        id: randomId("b_"),
        workspaceId: member.workspaceId,
        name,
        role: pair(text(body, "role", ROLE)),
        instructions: pair(text(body, "instructions", INSTRUCTIONS)),
        shape: oneOf(body, "shape", SHAPES),
        color: text(body, "color", { max: 7, pattern: COLOR_PATTERN }),
        model: text(body, "model", MODEL),
        lang: oneOf(body, "lang", LANGS),
        createdBy: member.person.id,
        createdAt: cloud.clock.now(),
      };
      const chat = newDirectChat(member, bot.id, name);
      // The creator's direct chat comes with the bot.
      db.transaction(() => {
        insertBot(db, bot);
        insertChat(db, chat, bot.createdAt);
      })();
      const record = announceBot(cloud, member.workspaceId, bot.id);
      return ok({ bot: record, chat: announceChat(cloud, chat, "chat.created") });
    }),
  );

  router.add(
    "PATCH",
    "/api/bots/:id",
    asMember(cloud, async (req, member) => {
      const body = await req.json();
      const bot = botOf(db, member, req.params.id);
      const changes = botChanges(db, member, bot, body);
      if (Object.keys(changes).some((field) => field !== "pinned")) mayManage(member, bot);
      db.transaction(() => {
        updateBot(db, bot.id, changes);
        if (changes.name !== undefined) renameDirectChats(db, bot.id, changes.name as string);
      })();
      if (changes.name !== undefined) {
        for (const chatId of directChatIdsOfBot(db, bot.id)) announceChat(cloud, chatById(db, chatId)!, "chat.updated");
      }
      return ok({ bot: announceBot(cloud, member.workspaceId, bot.id) });
    }),
  );

  router.add(
    "DELETE",
    "/api/bots/:id",
    asMember(cloud, (req, member) => {
      const bot = botOf(db, member, req.params.id);
      mayManage(member, bot);
      const chatIds = directChatIdsOfBot(db, bot.id);
      db.transaction(() => {
        for (const chatId of chatIds) deleteChat(db, chatId);
        db.prepare("DELETE FROM bots WHERE id = ?").run(bot.id);
      })();
      cloud.publish(member.workspaceId, { type: "bot.deleted", botId: bot.id, chatIds });
      return noContent();
    }),
  );
}

function announceBot(cloud: Cloud, workspaceId: string, botId: string): Bot {
  const bot = getBot(cloud.db, workspaceId, botId)!;
  cloud.publish(workspaceId, { type: "bot.updated", bot });
  return bot;
}

function botOf(db: Db, member: Member, botId: string): Bot {
  const bot = getBot(db, member.workspaceId, botId);
  if (!bot) throw notFound("bot");
  return bot;
}

/** A bot's settings are changed by its creator or an admin. */
function mayManage(member: Member, bot: Bot): void {
  if (bot.createdBy !== member.person.id && !isAdmin(member)) {
    throw forbidden("Only the bot's creator or an admin can change it.");
  }
}

function botName(db: Db, workspaceId: string, body: Body, exceptBotId = ""): string {
  const name = typeof body.name === "string" ? body.name.trim() : body.name;
  if (typeof name !== "string" || !NAME_PATTERN.test(name)) {
    throw new ApiFailure(400, "invalid_name", "A bot's name has 1 to 16 letters, digits, _ or -.", "name");
  }
  if (nameTaken(db, workspaceId, name, exceptBotId)) {
    throw new ApiFailure(409, "name_taken", "A bot already has this name.", "name");
  }
  return name;
}

/** A text pair given as one text (both languages) or as `{ de, en }`. */
function textPair(body: Body, name: string, rule: { max: number; trim: boolean }): TextPair {
  const value = body[name];
  if (typeof value === "object" && value !== null && !Array.isArray(value)) {
    const given = value as Body;
    return { de: text(given, "de", rule), en: text(given, "en", rule) };
  }
  return pair(text(body, name, rule));
}

/** Checks every field of a PATCH before anything is changed. */
function botChanges(db: Db, member: Member, bot: Bot, body: Body): BotChanges {
  const unknown = Object.keys(body).find((field) => !PATCHABLE.has(field));
  if (unknown) throw invalidInput(unknown, `${unknown} cannot be changed here.`);
  const has = (field: string) => body[field] !== undefined;
  const changes: BotChanges = {};
  if (has("name")) changes.name = botName(db, member.workspaceId, body, bot.id);
  if (has("role")) changes.role = textPair(body, "role", ROLE);
  if (has("instructions")) changes.instructions = textPair(body, "instructions", INSTRUCTIONS);
  if (has("shape")) changes.shape = oneOf(body, "shape", SHAPES);
  if (has("color")) changes.color = text(body, "color", { max: 7, pattern: COLOR_PATTERN });
  if (has("model")) changes.model = text(body, "model", MODEL);
  if (has("lang")) changes.lang = oneOf(body, "lang", LANGS);
  if (has("alwaysAsk")) changes.alwaysAsk = textList(body, "alwaysAsk", { min: 1, max: 200, trim: true, maxItems: 20 });
  for (const flag of ["askCommands", "askWrites", "askMemory", "alwaysOn", "pinned"] as const) {
    const value = optionalBoolean(body, flag);
    if (value !== undefined) changes[flag] = value;
  }
  if (has("computerId")) changes.computerId = computerFor(db, member, body.computerId);
  return changes;
}

/** Only the computer's creator or an admin lets a bot onto it; null or "" takes it away. */
function computerFor(db: Db, member: Member, value: unknown): string {
  if (value === null || value === "") return "";
  if (typeof value !== "string") throw invalidInput("computerId");
  const computer = getComputer(db, value);
  if (!computer || computer.workspaceId !== member.workspaceId) throw invalidInput("computerId", "No such computer.");
  if (computer.createdBy !== member.person.id && !isAdmin(member)) {
    throw forbidden("Only the computer's creator or an admin can give it to a bot.");
  }
  return computer.id;
}

function renameDirectChats(db: Db, botId: string, name: string): void {
  const update = db.prepare("UPDATE chats SET title = ? WHERE id = ?");
  for (const chatId of directChatIdsOfBot(db, botId)) update.run(JSON.stringify(pair(name)), chatId);
}
