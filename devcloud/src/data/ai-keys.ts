import type { Db } from '../db.ts';

/** Stores the key itself, sealed, beside its record. */
export function sealKey(db: Db, workspaceId: string, provider: string, sealed: string): void {
  db.prepare('UPDATE provider_keys SET key_sealed = ? WHERE workspace_id = ? AND provider = ?').run(sealed, workspaceId, provider);
}

/** The sealed key of the workspace's record for this provider; none when only the record exists. */
export function sealedKeyOf(db: Db, workspaceId: string, provider: string): string | undefined {
  const sealed = db.prepare('SELECT key_sealed FROM provider_keys WHERE workspace_id = ? AND provider = ?').pluck().get(workspaceId, provider);
  return typeof sealed === 'string' ? sealed : undefined;
}

export function deleteKey(db: Db, workspaceId: string, provider: string): boolean {
  return db.prepare('DELETE FROM provider_keys WHERE workspace_id = ? AND provider = ?').run(workspaceId, provider).changes === 1;
}

/** What the bots' messages of a month used: one row per bot message, with the bot's model. */
export interface Usage {
  botId: string;
  botName: string | null;
  model: string;
  outputChars: number;
}

export function usageOfMonth(db: Db, workspaceId: string, monthStart: string, monthEnd: string): Usage[] {
  return db
    .prepare(
      `SELECT m.author AS botId, b.name AS botName, COALESCE(b.model, '') AS model, LENGTH(m.body) AS outputChars
       FROM messages m JOIN chats c ON c.id = m.chat_id LEFT JOIN bots b ON b.id = m.author
       WHERE c.workspace_id = ? AND m.at >= ? AND m.at < ? AND m.kind IN ('text', 'steps') AND m.author LIKE 'b\\_%' ESCAPE '\\'`,
    )
    .all(workspaceId, monthStart, monthEnd) as Usage[];
}
