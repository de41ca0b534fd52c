import type { Db } from '../db.ts';
import { bool } from './text.ts';

interface NumberRow {
  id: number;
  owner_id: string;
  number: string;
  label: string;
  outbound: number;
}

const numberRecord = (row: NumberRow) => ({ id: row.id, number: row.number, label: row.label, outbound: bool(row.outbound) });

/** The numbers of a person's Ulvarion account. */
export function numbersOf(db: Db, personId: string) {
  return (db.prepare('SELECT * FROM phone_numbers WHERE owner_id = ? ORDER BY id').all(personId) as NumberRow[]).map(numberRecord);
}

export function numberOf(db: Db, numberId: number): (ReturnType<typeof numberRecord> & { ownerId: string }) | undefined {
  const row = db.prepare('SELECT * FROM phone_numbers WHERE id = ?').get(numberId) as NumberRow | undefined;
  return row ? { ...numberRecord(row), ownerId: row.owner_id } : undefined;
}

/**
 * The demo account's numbers of a new person: two that call out and one that only answers.
 * Made from the person's row number, so they are distinct.
 */
export function seedNumbers(db: Db, personId: string): void {
  const insert = db.prepare('INSERT INTO phone_numbers (owner_id, number, label, outbound) VALUES (?, ?, ?, ?)');
  const seq = db.prepare('SELECT rowid FROM people WHERE id = ?').pluck().get(personId) as number;
  const base = String(100 + (seq % 900));
  insert.run(personId, `+49 30 5550 ${base}1`, 'Büro', 1);
  insert.run(personId, `+49 40 5550 ${base}2`, 'Vertrieb', 1);
  insert.run(personId, `+49 89 5550 ${base}3`, '', 0);
}

/** The bot that has this number now. */
export function botOfNumber(db: Db, numberId: number): string | undefined {
  return db.prepare('SELECT bot_id FROM bot_phones WHERE number_id = ?').pluck().get(numberId) as string | undefined;
}

/** Gives the bot the number, or changes the number it has, keeping `inbound` unless given. */
export function setBotNumber(db: Db, botId: string, numberId: number, inbound?: boolean): void {
  db.prepare(
    `INSERT INTO bot_phones (bot_id, number_id, inbound) VALUES (?, ?, ?)
     ON CONFLICT (bot_id) DO UPDATE SET number_id = excluded.number_id${inbound === undefined ? '' : ', inbound = excluded.inbound'}`,
  ).run(botId, numberId, inbound ? 1 : 0);
}

export function setBotInbound(db: Db, botId: string, inbound: boolean): void {
  db.prepare('UPDATE bot_phones SET inbound = ? WHERE bot_id = ?').run(inbound ? 1 : 0, botId);
}

export function removeBotNumber(db: Db, botId: string): void {
  db.prepare('DELETE FROM bot_phones WHERE bot_id = ?').run(botId);
}

/** Takes a person's numbers away from the workspace's bots; answers the bots that had one. */
export function releaseNumbersOf(db: Db, workspaceId: string, personId: string): string[] {
  const botIds = db
    .prepare(
      `SELECT bp.bot_id FROM bot_phones bp JOIN phone_numbers n ON n.id = bp.number_id JOIN bots b ON b.id = bp.bot_id
       WHERE n.owner_id = ? AND b.workspace_id = ?`,
    )
    .pluck()
    .all(personId, workspaceId) as string[];
  for (const botId of botIds) removeBotNumber(db, botId);
  return botIds;
}
