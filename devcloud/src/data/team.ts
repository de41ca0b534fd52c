import type { Db } from '../db.ts';
import type { Role } from './people.ts';

export interface InviteRow {
  id: string;
  workspace_id: string;
  hint: string;
  role: 'admin' | 'member';
  invited_by: string;
  expires_at: number;
}

export function insertInvite(db: Db, invite: InviteRow & { codeHash: string; createdAt: number }): void {
  db.prepare(
    `INSERT INTO invites (id, workspace_id, code_hash, hint, role, invited_by, expires_at, created_at)
     VALUES (@id, @workspace_id, @codeHash, @hint, @role, @invited_by, @expires_at, @createdAt)`,
  ).run(invite);
}

/** Invites not used and not expired at `now`, oldest first. */
export function openInvites(db: Db, workspaceId: string, now: number) {
  const rows = db
    .prepare('SELECT * FROM invites WHERE workspace_id = ? AND used_at IS NULL AND expires_at > ? ORDER BY created_at, id')
    .all(workspaceId, now) as InviteRow[];
  return rows.map((row) => ({
    id: row.id,
    hint: row.hint,
    role: row.role,
    invitedBy: row.invited_by,
    expiresAt: new Date(row.expires_at).toISOString(),
  }));
}

/** True when an open invite of this workspace was taken back. */
export function deleteInvite(db: Db, workspaceId: string, inviteId: string): boolean {
  return db.prepare('DELETE FROM invites WHERE id = ? AND workspace_id = ? AND used_at IS NULL').run(inviteId, workspaceId).changes === 1;
}

/** The open invite with this code's hash at `now`, or undefined. */
export function openInviteByHash(db: Db, codeHash: string, now: number): InviteRow | undefined {
  return db.prepare('SELECT * FROM invites WHERE code_hash = ? AND used_at IS NULL AND expires_at > ?').get(codeHash, now) as InviteRow | undefined;
}

/** Marks the invite used; false when another join took it first. */
export function useInvite(db: Db, inviteId: string, now: number): boolean {
  return db.prepare('UPDATE invites SET used_at = ? WHERE id = ? AND used_at IS NULL').run(now, inviteId).changes === 1;
}

export function addMember(db: Db, workspaceId: string, personId: string, role: Role, now: number): void {
  db.prepare('INSERT INTO memberships (workspace_id, person_id, role, joined_at) VALUES (?, ?, ?, ?)').run(workspaceId, personId, role, now);
}

export function setRole(db: Db, workspaceId: string, personId: string, role: Role): void {
  db.prepare('UPDATE memberships SET role = ? WHERE workspace_id = ? AND person_id = ?').run(role, workspaceId, personId);
}

/** Takes the person out of the workspace with their direct chats. */
export function removeMember(db: Db, workspaceId: string, personId: string): void {
  db.prepare("DELETE FROM chats WHERE workspace_id = ? AND kind = 'bot' AND person_id = ?").run(workspaceId, personId);
  db.prepare('DELETE FROM memberships WHERE workspace_id = ? AND person_id = ?').run(workspaceId, personId);
}

/** The settings a PATCH of the workspace may change, checked already. */
export interface WorkspaceChanges {
  name?: string;
  timeZone?: string;
  wakeModel?: string | null;
  aiBlockEur?: number;
  aiLimitEur?: number | null;
}

/** Column of each setting of the workspace's row; names come from this table, never from the request. */
const WORKSPACE_COLUMNS: Record<Exclude<keyof WorkspaceChanges, 'aiBlockEur'>, string> = {
  name: 'name',
  timeZone: 'time_zone',
  wakeModel: 'wake_model',
  aiLimitEur: 'ai_limit_eur',
};

export function updateWorkspace(db: Db, workspaceId: string, changes: WorkspaceChanges): void {
  const { aiBlockEur, ...own } = changes;
  const entries = Object.entries(own).filter(([, value]) => value !== undefined) as [keyof typeof WORKSPACE_COLUMNS, unknown][];
  if (entries.length > 0) {
    const sets = entries.map(([field]) => `${WORKSPACE_COLUMNS[field]} = ?`).join(', ');
    db.prepare(`UPDATE workspaces SET ${sets} WHERE id = ?`).run(...entries.map(([, value]) => value), workspaceId);
  }
  // The block size belongs to the maker's AI credit of the workspace.
  if (aiBlockEur !== undefined) {
    db.prepare(`INSERT INTO ulvarion_ai (workspace_id, block_eur) VALUES (?, ?) ON CONFLICT (workspace_id) DO UPDATE SET block_eur = excluded.block_eur`).run(
      workspaceId,
      aiBlockEur,
    );
  }
}

export interface WorkspaceSettings {
  wakeModel: string | null;
  aiLimitEur: number | null;
}

export function workspaceSettings(db: Db, workspaceId: string): WorkspaceSettings {
  return db.prepare('SELECT wake_model AS wakeModel, ai_limit_eur AS aiLimitEur FROM workspaces WHERE id = ?').get(workspaceId) as WorkspaceSettings;
}

export function botsUseHub(db: Db, personId: string): boolean {
  return db.prepare('SELECT bots_use_hub FROM person_settings WHERE person_id = ?').pluck().get(personId) === 1;
}

export function setBotsUseHub(db: Db, personId: string, on: boolean): void {
  db.prepare(
    `INSERT INTO person_settings (person_id, bots_use_hub) VALUES (?, ?)
     ON CONFLICT (person_id) DO UPDATE SET bots_use_hub = excluded.bots_use_hub`,
  ).run(personId, on ? 1 : 0);
}
