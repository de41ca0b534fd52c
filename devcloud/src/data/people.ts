import type { Db } from '../db.ts';

export type Role = 'owner' | 'admin' | 'member';

export interface PersonRow {
  id: string;
  email: string;
  name: string;
}

export function initials(name: string): string {
  const words = name.split(/\s+/).filter(Boolean);
  return (
    words
      .slice(0, 2)
      .map((word) => [...word][0].toUpperCase())
      .join('') || '?'
  );
}

/** A readable name from an e-mail address: `ada.lovelace@x` becomes "Ada Lovelace". */
export function nameFromEmail(email: string): string {
  return email
    .split('@')[0]
    .split(/[._+-]+/)
    .filter(Boolean)
    .map((word) => word[0].toUpperCase() + word.slice(1))
    .join(' ');
}

export function findPersonByEmail(db: Db, email: string): PersonRow | undefined {
  return db.prepare('SELECT id, email, name FROM people WHERE email = ?').get(email) as PersonRow | undefined;
}

export function peopleOfWorkspace(db: Db, workspaceId: string) {
  const rows = db
    .prepare(
      `SELECT p.id, p.email, p.name, m.role FROM memberships m JOIN people p ON p.id = m.person_id
       WHERE m.workspace_id = ? ORDER BY m.joined_at, p.id`,
    )
    .all(workspaceId) as (PersonRow & { role: Role })[];
  return rows.map((row) => ({ ...row, initials: initials(row.name) }));
}

export function roleIn(db: Db, workspaceId: string, personId: string): Role | undefined {
  return db.prepare('SELECT role FROM memberships WHERE workspace_id = ? AND person_id = ?').pluck().get(workspaceId, personId) as Role | undefined;
}

export function workspacesOf(db: Db, personId: string) {
  return db
    .prepare(
      `SELECT w.id, w.name, m.role FROM memberships m JOIN workspaces w ON w.id = m.workspace_id
       WHERE m.person_id = ? ORDER BY m.joined_at, w.id`,
    )
    .all(personId) as { id: string; name: string; role: Role }[];
}

export function workspaceRecord(db: Db, workspaceId: string) {
  return db.prepare('SELECT id, name, time_zone AS timeZone, owner_id AS ownerId FROM workspaces WHERE id = ?').get(workspaceId) as {
    id: string;
    name: string;
    timeZone: string;
    ownerId: string;
  };
}

/** A new person with a workspace of their own, which they own. */
export function insertPersonWithWorkspace(db: Db, person: PersonRow, workspace: { id: string; name: string }, at: number): void {
  db.prepare('INSERT INTO people (id, email, name, created_at) VALUES (?, ?, ?, ?)').run(person.id, person.email, person.name, at);
  db.prepare("INSERT INTO workspaces (id, name, time_zone, owner_id, created_at) VALUES (?, ?, 'Europe/Berlin', ?, ?)").run(
    workspace.id,
    workspace.name,
    person.id,
    at,
  );
  db.prepare("INSERT INTO memberships (workspace_id, person_id, role, joined_at) VALUES (?, ?, 'owner', ?)").run(workspace.id, person.id, at);
}
