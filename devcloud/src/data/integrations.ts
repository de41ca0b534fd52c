import type { Db } from '../db.ts';

export interface HubIntegration {
  id: string;
  name: string;
  typeName: string;
  isActive: boolean;
  /** Null when the kind sets no separate permissions. */
  preset: string | null;
  lastUsedAt?: string;
}

interface Row {
  id: string;
  name: string;
  type_name: string;
  is_active: number;
  preset: string | null;
  last_used_at: number | null;
}

const fromRow = (row: Row): HubIntegration => ({
  id: row.id,
  name: row.name,
  typeName: row.type_name,
  isActive: row.is_active === 1,
  preset: row.preset,
  ...(row.last_used_at === null ? {} : { lastUsedAt: new Date(row.last_used_at).toISOString() }),
});

export function integrationsOf(db: Db, personId: string): HubIntegration[] {
  return (db.prepare('SELECT * FROM hub_integrations WHERE person_id = ? ORDER BY position').all(personId) as Row[]).map(fromRow);
}

export function getIntegration(db: Db, personId: string, id: string): HubIntegration | undefined {
  const row = db.prepare('SELECT * FROM hub_integrations WHERE person_id = ? AND id = ?').get(personId, id) as Row | undefined;
  return row ? fromRow(row) : undefined;
}

export function hasIntegrations(db: Db, personId: string): boolean {
  return db.prepare('SELECT 1 FROM hub_integrations WHERE person_id = ?').get(personId) !== undefined;
}

export function insertIntegration(db: Db, personId: string, integration: HubIntegration, position: number, lastUsedAt: number | null): void {
  db.prepare('INSERT INTO hub_integrations (id, person_id, name, type_name, is_active, preset, last_used_at, position) VALUES (?, ?, ?, ?, ?, ?, ?, ?)').run(
    integration.id,
    personId,
    integration.name,
    integration.typeName,
    integration.isActive ? 1 : 0,
    integration.preset,
    lastUsedAt,
    position,
  );
}

export function setPreset(db: Db, id: string, preset: string): void {
  db.prepare('UPDATE hub_integrations SET preset = ? WHERE id = ?').run(preset, id);
}

export function deleteIntegration(db: Db, id: string): void {
  db.prepare('DELETE FROM hub_integrations WHERE id = ?').run(id);
}
