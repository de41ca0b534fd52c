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
