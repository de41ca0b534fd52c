import type { Db } from '../db.ts';
import { randomId } from '../crypto.ts';

/** The block size of a workspace that has chosen none. */
export const DEFAULT_BLOCK_EUR = 5;

/** Makes sure the workspace has its row of the maker's AI, with the default block size. */
function ensureRow(db: Db, workspaceId: string): void {
  db.prepare('INSERT INTO ulvarion_ai (workspace_id, block_eur) VALUES (?, ?) ON CONFLICT (workspace_id) DO NOTHING').run(workspaceId, DEFAULT_BLOCK_EUR);
}

export function creditOf(db: Db, workspaceId: string): { eur: number; blockEur: number } {
  ensureRow(db, workspaceId);
  return db.prepare('SELECT credit_eur AS eur, block_eur AS blockEur FROM ulvarion_ai WHERE workspace_id = ?').get(workspaceId) as {
    eur: number;
    blockEur: number;
  };
}

/** Takes what a reply cost from the credit; it does not go below zero. */
export function spendCredit(db: Db, workspaceId: string, eur: number): void {
  ensureRow(db, workspaceId);
  db.prepare('UPDATE ulvarion_ai SET credit_eur = MAX(0, credit_eur - ?) WHERE workspace_id = ?').run(eur, workspaceId);
}

/** A bought block: kept as a purchase, added to the credit, and no failure stands any more. */
export function recordPurchase(db: Db, workspaceId: string, eur: number, at: number): void {
  db.transaction(() => {
    db.prepare('INSERT INTO credit_purchases (id, workspace_id, eur, at) VALUES (?, ?, ?, ?)').run(randomId('cp_'), workspaceId, eur, at);
    db.prepare('UPDATE ulvarion_ai SET credit_eur = credit_eur + ?, failed = NULL WHERE workspace_id = ?').run(eur, workspaceId);
  })();
}

export function recordFailure(db: Db, workspaceId: string, code: string): void {
  ensureRow(db, workspaceId);
  db.prepare('UPDATE ulvarion_ai SET failed = ? WHERE workspace_id = ?').run(code, workspaceId);
}

export function purchasesSince(db: Db, workspaceId: string, since: number): number {
  return db.prepare('SELECT COUNT(*) FROM credit_purchases WHERE workspace_id = ? AND at >= ?').pluck().get(workspaceId, since) as number;
}

/** The latest purchases, newest first. */
export function recentPurchases(db: Db, workspaceId: string, limit: number): { at: string; eur: number }[] {
  const rows = db.prepare('SELECT at, eur FROM credit_purchases WHERE workspace_id = ? ORDER BY at DESC, rowid DESC LIMIT ?').all(workspaceId, limit) as {
    at: number;
    eur: number;
  }[];
  return rows.map((row) => ({ at: new Date(row.at).toISOString(), eur: row.eur }));
}
