import type { FastifyRequest } from 'fastify';
import { BOT_NAME_MAX, ById, CreateBot, EditBot, type Body } from '../../../contract/index.ts';
import type { App } from '../app-type.ts';
import { isAdmin, memberOf, type Member } from '../auth/member.ts';
import type { Cloud } from '../cloud.ts';
import { randomId } from '../crypto.ts';
import { deleteBot, insertBot, nameTaken, updateBot, type Bot, type BotChanges } from '../data/bots.ts';
import { chatById, deleteChat, directChatIdsOfBot, insertChat, renameDirectChats } from '../data/chats.ts';
import { getComputer } from '../data/computers.ts';
import { forgetBot } from '../data/vault.ts';
import { isKnownModel } from '../data/models.ts';
import { pair, type TextPair } from '../data/text.ts';
import type { Db } from '../db.ts';
import { announceBot, botOf } from '../domain/bots.ts';
import { announceChat, newDirectChat } from '../domain/chats.ts';
import { ApiFailure, forbidden, invalidInput } from '../http/errors.ts';

const NAME_PATTERN = new RegExp(`^[\\p{L}\\p{N}_-]{1,${BOT_NAME_MAX}}$`, 'u');

export function botRoutes(app: App, cloud: Cloud): void {
  const { db } = cloud;

  app.post(
    '/api/bots',
    {
      schema: { body: CreateBot.body, response: { 200: CreateBot.answer } },
      // The name is checked before the other fields: a form shows its error at the name first.
      preValidation: async (request: FastifyRequest) => {
        const body = request.body;
        if (typeof body === 'object' && body !== null && !Array.isArray(body)) {
          botName(db, memberOf(request).workspaceId, (body as { name?: unknown }).name);
        }
      },
    },
    async (request) => {
      const member = memberOf(request);
      const body = request.body;
      const name = botName(db, member.workspaceId, body.name);
      const bot = {
        id: randomId('b_'),
        workspaceId: member.workspaceId,
        name,
        role: pair(body.role.trim()),
        instructions: pair(body.instructions.trim()),
        shape: body.shape,
        color: body.color,
        model: knownModel(db, member.workspaceId, body.model),
        lang: body.lang,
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
      return { bot: record, chat: announceChat(cloud, chat, 'chat.created') };
    },
  );

  app.patch('/api/bots/:id', { schema: { params: ById, body: EditBot.body, response: { 200: EditBot.answer } } }, async (request) => {
    const member = memberOf(request);
    const bot = botOf(db, member, request.params.id);
    const asked = botChanges(db, member, bot, request.body);
    if (Object.keys(asked).some((field) => field !== 'pinned' && !turnsAskOff(asked, field))) mayManage(member, bot);
    const changes = withAskSwitches(db, member, bot, asked);
    db.transaction(() => {
      updateBot(db, bot.id, changes);
      if (changes.name !== undefined) renameDirectChats(db, bot.id, changes.name);
    })();
    if (changes.name !== undefined) {
      for (const chatId of directChatIdsOfBot(db, bot.id)) announceChat(cloud, chatById(db, chatId)!, 'chat.updated');
    }
    return { bot: announceBot(cloud, member.workspaceId, bot.id) };
  });

  app.delete('/api/bots/:id', { schema: { params: ById } }, async (request, reply) => {
    const member = memberOf(request);
    const bot = botOf(db, member, request.params.id);
    mayManage(member, bot);
    const chatIds = directChatIdsOfBot(db, bot.id);
    const vaultChanged = db.transaction(() => {
      for (const chatId of chatIds) deleteChat(db, chatId);
      deleteBot(db, bot.id);
      return forgetBot(db, member.workspaceId, bot.id);
    })();
    cloud.publish(member.workspaceId, { type: 'bot.deleted', botId: bot.id, chatIds });
    if (vaultChanged) cloud.publish(member.workspaceId, { type: 'vault.changed' });
    return reply.code(204).send();
  });
}

/** A bot's settings are changed by its creator or an admin. */
function mayManage(member: Member, bot: Bot): void {
  if (bot.createdBy !== member.person.id && !isAdmin(member)) {
    throw forbidden("Only the bot's creator or an admin can change it.");
  }
}

/** The switches Marn enforces before a command runs or a file is written. */
const ASK_SWITCHES = ['askCommands', 'askWrites'] as const;

const turnsAskOff = (changes: BotChanges, field: string) => (ASK_SWITCHES as readonly string[]).includes(field) && changes[field as keyof BotChanges] === false;

/**
 * Asking before commands and writes protects the computer the bot works on, so only the person
 * who connected it, or an admin, lets a bot work there without asking; without a computer the
 * bot's editors decide. A switch turned off for no computer or another one says nothing about
 * this one: a computer given to the bot brings both on again, unless the same request turns one
 * off. Answers the changes with the switches as they end up.
 */
function withAskSwitches(db: Db, member: Member, bot: Bot, changes: BotChanges): BotChanges {
  const computerId = changes.computerId ?? bot.computerId;
  if (ASK_SWITCHES.some((field) => turnsAskOff(changes, field))) mayLetWorkUnasked(db, member, bot, computerId);
  if (computerId === '' || computerId === bot.computerId) return changes;
  return { ...changes, askCommands: changes.askCommands ?? true, askWrites: changes.askWrites ?? true };
}

function mayLetWorkUnasked(db: Db, member: Member, bot: Bot, computerId: string): void {
  if (!computerId) return mayManage(member, bot);
  if (getComputer(db, computerId)?.createdBy !== member.person.id && !isAdmin(member)) {
    throw forbidden("Only the computer's owner or an admin can let a bot work there without asking.");
  }
}

function botName(db: Db, workspaceId: string, given: unknown, exceptBotId = ''): string {
  const name = typeof given === 'string' ? given.trim() : given;
  if (typeof name !== 'string' || !NAME_PATTERN.test(name)) {
    throw invalidInput('name', `A bot's name has 1 to ${BOT_NAME_MAX} letters, digits, _ or -.`);
  }
  if (nameTaken(db, workspaceId, name, exceptBotId)) {
    throw new ApiFailure(409, 'name_taken', 'A bot already has this name.', 'name');
  }
  return name;
}

/** A text pair given as one text (both languages) or as `{ de, en }`. */
const textPair = (value: string | TextPair): TextPair => (typeof value === 'string' ? pair(value.trim()) : { de: value.de.trim(), en: value.en.trim() });

/** Checks every field of a PATCH before anything is changed. */
function botChanges(db: Db, member: Member, bot: Bot, body: Body<typeof EditBot>): BotChanges {
  const { name, role, instructions, computerId, alwaysAsk, ...plain } = body;
  const changes: BotChanges = { ...plain };
  if (name !== undefined) changes.name = botName(db, member.workspaceId, name, bot.id);
  if (role !== undefined) changes.role = textPair(role);
  if (instructions !== undefined) changes.instructions = textPair(instructions);
  if (alwaysAsk !== undefined) changes.alwaysAsk = alwaysAsk.map((entry) => entry.trim());
  if (computerId !== undefined) changes.computerId = computerFor(db, member, computerId);
  // A bot keeps its model when its key or the maker's AI went away; a new one must be known.
  if (body.model !== undefined && body.model !== bot.model.name) changes.model = knownModel(db, member.workspaceId, body.model);
  return changes;
}

function knownModel(db: Db, workspaceId: string, model: string): string {
  if (!isKnownModel(db, workspaceId, model)) throw invalidInput('model', 'No such model in this workspace.');
  return model;
}

/** Only the computer's creator or an admin lets a bot onto it; null or "" takes it away. */
function computerFor(db: Db, member: Member, value: string | null): string {
  if (value === null || value === '') return '';
  const computer = getComputer(db, value);
  if (!computer || computer.workspaceId !== member.workspaceId) throw invalidInput('computerId', 'No such computer.');
  if (computer.createdBy !== member.person.id && !isAdmin(member)) {
    throw forbidden("Only the computer's creator or an admin can give it to a bot.");
  }
  return computer.id;
}
