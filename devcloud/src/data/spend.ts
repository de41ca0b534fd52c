import type { Db } from '../db.ts';

/** One reply a bot was charged for: its model, the tokens it read and wrote, and its price (null when unknown). */
export interface Charge {
  botId: string;
  model: string;
  tokens: number;
  eur: number | null;
}

export function insertCharge(db: Db, workspaceId: string, charge: Charge, at: number): void {
  db.prepare('INSERT INTO ai_charges (workspace_id, bot_id, model, tokens, eur, at) VALUES (?, ?, ?, ?, ?, ?)').run(
    workspaceId,
    charge.botId,
    charge.model,
    charge.tokens,
    charge.eur,
    at,
  );
}

/** The charges from `from` up to `to` (epoch ms), each with its bot's name as it is now, or null once the bot is deleted. */
export function chargesBetween(db: Db, workspaceId: string, from: number, to: number): (Charge & { botName: string | null })[] {
  return db
    .prepare(
      `SELECT c.bot_id AS botId, b.name AS botName, c.model, c.tokens, c.eur
       FROM ai_charges c LEFT JOIN bots b ON b.id = c.bot_id
       WHERE c.workspace_id = ? AND c.at >= ? AND c.at < ? ORDER BY c.seq`,
    )
    .all(workspaceId, from, to) as (Charge & { botName: string | null })[];
}

/** What the priced charges from `from` up to `to` (epoch ms) cost in all, in euros. */
export function spentBetween(db: Db, workspaceId: string, from: number, to: number): number {
  const row = db.prepare('SELECT COALESCE(SUM(eur), 0) AS eur FROM ai_charges WHERE workspace_id = ? AND at >= ? AND at < ?').get(workspaceId, from, to) as {
    eur: number;
  };
  return row.eur;
}
