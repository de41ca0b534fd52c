import type { Shape } from '../../../contract/index.ts';
import type { Db } from '../db.ts';
import { bool, parsePair, type TextPair } from './text.ts';

export type BotStatus = 'idle' | 'working' | 'live' | 'waiting' | 'offline';

interface BotRow {
  id: string;
  workspace_id: string;
  name: string;
  role: string;
  instructions: string;
  shape: Shape;
  color: string;
  model: string;
  status: BotStatus;
  computer_id: string | null;
  ask_commands: number;
  ask_writes: number;
  ask_memory: number;
  always_ask: string;
  always_on: number;
  lang: 'de' | 'en';
  pinned: number;
  created_by: string;
  // from the bot's number, when it has one
  phone_number: string | null;
  phone_number_id: number | null;
  phone_inbound: number | null;
  phone_owner: string | null;
}

/** Bots with their numbers. */
const SELECT_BOTS = `SELECT b.*, n.number AS phone_number, n.id AS phone_number_id, p.inbound AS phone_inbound, n.owner_id AS phone_owner
  FROM bots b LEFT JOIN bot_phones p ON p.bot_id = b.id LEFT JOIN phone_numbers n ON n.id = p.number_id`;

export type Bot = ReturnType<typeof botRecord>;

/** Models through the maker's AI are paid by the maker; every other id by a key of the workspace. */
export const modelSource = (model: string) => (model.startsWith('ulvarion/') ? 'ulvarion' : 'own-key');

export function botRecord(row: BotRow) {
  return {
    id: row.id,
    name: row.name,
    role: parsePair(row.role),
    instructions: parsePair(row.instructions),
    shape: row.shape,
    color: row.color,
    model: { name: row.model, source: modelSource(row.model) },
    status: row.status,
    computerId: row.computer_id ?? '',
    phone:
      row.phone_number === null
        ? null
        : { number: row.phone_number, numberId: row.phone_number_id ?? 0, inbound: bool(row.phone_inbound ?? 0), ownerId: row.phone_owner ?? '' },
    askCommands: bool(row.ask_commands),
    askWrites: bool(row.ask_writes),
    askMemory: bool(row.ask_memory),
    alwaysAsk: JSON.parse(row.always_ask) as string[],
    alwaysOn: bool(row.always_on),
    lang: row.lang,
    pinned: bool(row.pinned),
    createdBy: row.created_by,
  };
}

export function getBot(db: Db, workspaceId: string, botId: string): Bot | undefined {
  const row = db.prepare(`${SELECT_BOTS} WHERE b.id = ? AND b.workspace_id = ?`).get(botId, workspaceId);
  return row ? botRecord(row as BotRow) : undefined;
}

export function botsOfWorkspace(db: Db, workspaceId: string): Bot[] {
  const rows = db.prepare(`${SELECT_BOTS} WHERE b.workspace_id = ? ORDER BY b.created_at, b.rowid`).all(workspaceId);
  return (rows as BotRow[]).map(botRecord);
}

/** Bot names are unique in a workspace without regard to case (in any script). */
export function nameTaken(db: Db, workspaceId: string, name: string, exceptBotId = ''): boolean {
  const lower = name.toLowerCase();
  return botsOfWorkspace(db, workspaceId).some((bot) => bot.id !== exceptBotId && bot.name.toLowerCase() === lower);
}

export interface NewBot {
  id: string;
  workspaceId: string;
  name: string;
  role: TextPair;
  instructions: TextPair;
  shape: Shape;
  color: string;
  model: string;
  lang: 'de' | 'en';
  createdBy: string;
  createdAt: number;
}

export function insertBot(db: Db, bot: NewBot): void {
  db.prepare(
    `INSERT INTO bots (id, workspace_id, name, role, instructions, shape, color, model, lang, created_by, created_at)
     VALUES (@id, @workspaceId, @name, @role, @instructions, @shape, @color, @model, @lang, @createdBy, @createdAt)`,
  ).run({ ...bot, role: JSON.stringify(bot.role), instructions: JSON.stringify(bot.instructions) });
}

/** The fields a PATCH may change, checked already. */
export interface BotChanges {
  name?: string;
  role?: TextPair;
  instructions?: TextPair;
  shape?: Shape;
  color?: string;
  model?: string;
  /** Empty takes the computer away. */
  computerId?: string;
  askCommands?: boolean;
  askWrites?: boolean;
  askMemory?: boolean;
  alwaysAsk?: string[];
  alwaysOn?: boolean;
  lang?: 'de' | 'en';
  pinned?: boolean;
}

/** Column of each field that PATCH may change, with how its value is stored. */
const BOT_COLUMNS: Record<keyof BotChanges, readonly [string, (value: unknown) => unknown]> = {
  name: ['name', (v: unknown) => v],
  role: ['role', (v: unknown) => JSON.stringify(v)],
  instructions: ['instructions', (v: unknown) => JSON.stringify(v)],
  shape: ['shape', (v: unknown) => v],
  color: ['color', (v: unknown) => v],
  model: ['model', (v: unknown) => v],
  computerId: ['computer_id', (v: unknown) => v || null],
  askCommands: ['ask_commands', (v: unknown) => (v ? 1 : 0)],
  askWrites: ['ask_writes', (v: unknown) => (v ? 1 : 0)],
  askMemory: ['ask_memory', (v: unknown) => (v ? 1 : 0)],
  alwaysAsk: ['always_ask', (v: unknown) => JSON.stringify(v)],
  alwaysOn: ['always_on', (v: unknown) => (v ? 1 : 0)],
  lang: ['lang', (v: unknown) => v],
  pinned: ['pinned', (v: unknown) => (v ? 1 : 0)],
};

export function updateBot(db: Db, botId: string, changes: BotChanges): void {
  const entries = Object.entries(changes) as [keyof BotChanges, unknown][];
  if (entries.length === 0) return;
  // Column names come from the fixed table above, never from the request.
  const sets = entries.map(([field]) => `${BOT_COLUMNS[field][0]} = ?`).join(', ');
  const values = entries.map(([field, value]) => BOT_COLUMNS[field][1](value));
  db.prepare(`UPDATE bots SET ${sets} WHERE id = ?`).run(...values, botId);
}

export function setBotStatus(db: Db, botId: string, status: BotStatus): void {
  db.prepare('UPDATE bots SET status = ? WHERE id = ?').run(status, botId);
}

export function deleteBot(db: Db, botId: string): void {
  db.prepare('DELETE FROM bots WHERE id = ?').run(botId);
}
