import type { Db } from '../db.ts';
import { pair, parsePair, type TextPair } from './text.ts';

interface ChatRow {
  id: string;
  workspace_id: string;
  kind: 'bot' | 'group';
  title: string;
  topic: string | null;
  person_id: string | null;
  created_by: string | null;
}

export interface Chat {
  id: string;
  workspaceId: string;
  kind: 'bot' | 'group';
  title: TextPair;
  topic?: TextPair;
  /** The person of a direct chat; groups are seen by everyone in the workspace. */
  personId: string | null;
  /** The person who started a group; absent for direct chats. */
  createdBy?: string;
  botIds: string[];
}

function chatFromRow(db: Db, row: ChatRow): Chat {
  const botIds = db.prepare('SELECT bot_id FROM chat_bots WHERE chat_id = ? ORDER BY position').pluck().all(row.id) as string[];
  return {
    id: row.id,
    workspaceId: row.workspace_id,
    kind: row.kind,
    title: parsePair(row.title),
    ...(row.topic ? { topic: parsePair(row.topic) } : {}),
    personId: row.person_id,
    ...(row.created_by ? { createdBy: row.created_by } : {}),
    botIds,
  };
}

/** The people of a group: everyone in its workspace, the one who started it first, then by joining. */
function peopleOfGroup(db: Db, chat: Chat): string[] {
  return db
    .prepare('SELECT person_id FROM memberships WHERE workspace_id = ? ORDER BY person_id IS ? DESC, joined_at, person_id')
    .pluck()
    .all(chat.workspaceId, chat.createdBy ?? null) as string[];
}

/** The first person of a group, who may delete it besides owners and admins: its starter while they belong to the workspace. */
export const groupStarter = (db: Db, chat: Chat): string | undefined => peopleOfGroup(db, chat)[0];

/** The chat as pages see it: members are its bots and people (all people of the workspace for a group). */
export function chatRecord(db: Db, chat: Chat) {
  const people = chat.personId !== null ? [chat.personId] : peopleOfGroup(db, chat);
  return {
    id: chat.id,
    kind: chat.kind,
    title: chat.title,
    ...(chat.topic ? { topic: chat.topic } : {}),
    members: chat.kind === 'bot' ? [...people, ...chat.botIds] : [...chat.botIds, ...people],
  };
}

/** A chat that this person may see, or undefined. */
export function visibleChat(db: Db, workspaceId: string, personId: string, chatId: string): Chat | undefined {
  const row = db.prepare('SELECT * FROM chats WHERE id = ? AND workspace_id = ? AND (person_id IS NULL OR person_id = ?)').get(chatId, workspaceId, personId) as
    | ChatRow
    | undefined;
  return row ? chatFromRow(db, row) : undefined;
}

export function chatById(db: Db, chatId: string): Chat | undefined {
  const row = db.prepare('SELECT * FROM chats WHERE id = ?').get(chatId) as ChatRow | undefined;
  return row ? chatFromRow(db, row) : undefined;
}

export function visibleChats(db: Db, workspaceId: string, personId: string): Chat[] {
  const rows = db
    .prepare('SELECT * FROM chats WHERE workspace_id = ? AND (person_id IS NULL OR person_id = ?) ORDER BY created_at, rowid')
    .all(workspaceId, personId) as ChatRow[];
  return rows.map((row) => chatFromRow(db, row));
}

export function directChat(db: Db, personId: string, botId: string): Chat | undefined {
  const row = db
    .prepare(
      `SELECT c.* FROM chats c JOIN chat_bots b ON b.chat_id = c.id
       WHERE c.kind = 'bot' AND c.person_id = ? AND b.bot_id = ?`,
    )
    .get(personId, botId) as ChatRow | undefined;
  return row ? chatFromRow(db, row) : undefined;
}

/** Ids of the direct chats of a bot, with any person. */
export function directChatIdsOfBot(db: Db, botId: string): string[] {
  return db.prepare("SELECT c.id FROM chats c JOIN chat_bots b ON b.chat_id = c.id WHERE c.kind = 'bot' AND b.bot_id = ?").pluck().all(botId) as string[];
}

export function insertChat(db: Db, chat: Chat, createdAt: number): void {
  db.prepare(
    `INSERT INTO chats (id, workspace_id, kind, title, topic, person_id, created_by, created_at)
     VALUES (?, ?, ?, ?, ?, ?, ?, ?)`,
  ).run(
    chat.id,
    chat.workspaceId,
    chat.kind,
    JSON.stringify(chat.title),
    chat.topic ? JSON.stringify(chat.topic) : null,
    chat.personId,
    chat.createdBy ?? null,
    createdAt,
  );
  setChatBots(db, chat.id, chat.botIds);
}

export function updateChat(db: Db, chat: Chat): void {
  db.prepare('UPDATE chats SET title = ?, topic = ? WHERE id = ?').run(JSON.stringify(chat.title), chat.topic ? JSON.stringify(chat.topic) : null, chat.id);
  setChatBots(db, chat.id, chat.botIds);
}

function setChatBots(db: Db, chatId: string, botIds: string[]): void {
  db.prepare('DELETE FROM chat_bots WHERE chat_id = ?').run(chatId);
  const insert = db.prepare('INSERT INTO chat_bots (chat_id, bot_id, position) VALUES (?, ?, ?)');
  botIds.forEach((botId, position) => {
    insert.run(chatId, botId, position);
  });
}

export function deleteChat(db: Db, chatId: string): void {
  db.prepare('DELETE FROM chats WHERE id = ?').run(chatId);
}

/** A direct chat is titled with its bot's name. */
export function renameDirectChats(db: Db, botId: string, name: string): void {
  const update = db.prepare('UPDATE chats SET title = ? WHERE id = ?');
  for (const chatId of directChatIdsOfBot(db, botId)) update.run(JSON.stringify(pair(name)), chatId);
}
