import type { Db } from '../db.ts';
import { bool, parsePair } from './text.ts';

interface MemoryRow {
  id: string;
  text: string;
  private: number;
  added_kind: string;
  added_by: string;
  chat_id: string | null;
  chat_kind: string | null;
  chat_title: string | null;
  created_at: string;
}

function memoryRecord(row: MemoryRow) {
  return {
    id: row.id,
    text: row.text,
    private: bool(row.private),
    addedBy: { kind: row.added_kind, id: row.added_by },
    ...(row.chat_id && row.chat_kind && row.chat_title ? { chat: { id: row.chat_id, kind: row.chat_kind, title: parsePair(row.chat_title) } } : {}),
    createdAt: row.created_at,
  };
}

export type Memory = ReturnType<typeof memoryRecord>;

const SELECT = `SELECT m.*, c.kind AS chat_kind, c.title AS chat_title FROM memories m LEFT JOIN chats c ON c.id = m.chat_id`;

/** The bot's memories this person sees: the team's and their own private ones, newest first. */
export function memoriesOf(db: Db, botId: string, personId: string): Memory[] {
  const rows = db.prepare(`${SELECT} WHERE m.bot_id = ? AND (m.private = 0 OR m.person_id = ?) ORDER BY m.created_at DESC, m.rowid DESC`).all(botId, personId);
  return (rows as MemoryRow[]).map(memoryRecord);
}

/** A memory this person may see, with its bot. */
export function visibleMemory(db: Db, memoryId: string, personId: string): { botId: string; workspaceId: string } | undefined {
  return db
    .prepare(
      `SELECT m.bot_id AS botId, b.workspace_id AS workspaceId FROM memories m JOIN bots b ON b.id = m.bot_id
       WHERE m.id = ? AND (m.private = 0 OR m.person_id = ?)`,
    )
    .get(memoryId, personId) as { botId: string; workspaceId: string } | undefined;
}

export function countMemories(db: Db, botId: string): number {
  return db.prepare('SELECT COUNT(*) FROM memories WHERE bot_id = ?').pluck().get(botId) as number;
}

export interface NewMemory {
  id: string;
  botId: string;
  text: string;
  /** The person a private memory belongs to; null for the team. */
  personId: string | null;
  addedBy: { kind: 'person' | 'bot'; id: string };
  chatId: string | null;
  createdAt: string;
}

export function insertMemory(db: Db, memory: NewMemory): Memory {
  db.prepare(
    `INSERT INTO memories (id, bot_id, text, private, added_kind, added_by, person_id, chat_id, created_at)
     VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)`,
  ).run(
    memory.id,
    memory.botId,
    memory.text,
    memory.personId === null ? 0 : 1,
    memory.addedBy.kind,
    memory.addedBy.id,
    memory.personId,
    memory.chatId,
    memory.createdAt,
  );
  return memoryRecord(db.prepare(`${SELECT} WHERE m.id = ?`).get(memory.id) as MemoryRow);
}

export function deleteMemory(db: Db, memoryId: string): void {
  db.prepare('DELETE FROM memories WHERE id = ?').run(memoryId);
}
