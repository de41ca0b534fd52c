import { createCipheriv, createDecipheriv, randomBytes } from 'node:crypto';
import { existsSync, readFileSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import type { Db } from '../db.ts';

const KEY_BYTES = 32;
const IV_BYTES = 12;

/** Encrypts and decrypts secrets at rest (AES-256-GCM); the text form is `iv.tag.data` in base64url. */
export interface Sealer {
  seal(value: string): string;
  unseal(sealed: string): string;
}

const sealers = new WeakMap<Db, Sealer>();

/**
 * The key lives in `secret.key` beside the database file, created with owner-only rights on
 * first start; an in-memory database gets a key that lives as long as it does.
 */
function loadKey(db: Db): Buffer {
  if (db.memory) return randomBytes(KEY_BYTES);
  const file = path.join(path.dirname(db.name), 'secret.key');
  if (!existsSync(file)) writeFileSync(file, randomBytes(KEY_BYTES).toString('base64'), { mode: 0o600, flag: 'wx' });
  const key = Buffer.from(readFileSync(file, 'utf8').trim(), 'base64');
  if (key.length !== KEY_BYTES) throw new Error(`${file} does not hold a ${KEY_BYTES}-byte key`);
  return key;
}

export function sealerOf(db: Db): Sealer {
  let sealer = sealers.get(db);
  if (sealer) return sealer;
  const key = loadKey(db);
  sealer = {
    seal(value) {
      const iv = randomBytes(IV_BYTES);
      const cipher = createCipheriv('aes-256-gcm', key, iv);
      const data = Buffer.concat([cipher.update(value, 'utf8'), cipher.final()]);
      return [iv, cipher.getAuthTag(), data].map((part) => part.toString('base64url')).join('.');
    },
    unseal(sealed) {
      const [iv, tag, data] = sealed.split('.').map((part) => Buffer.from(part, 'base64url'));
      const decipher = createDecipheriv('aes-256-gcm', key, iv);
      decipher.setAuthTag(tag);
      return Buffer.concat([decipher.update(data), decipher.final()]).toString('utf8');
    },
  };
  sealers.set(db, sealer);
  return sealer;
}

interface EntryRow {
  id: string;
  name: string;
  note: string;
  ask: number;
  bot_ids: string;
  created_by: string;
  last_used_at: number | null;
  last_used_by: string | null;
}

/** An entry as pages see it: never its value. */
export interface VaultEntry {
  id: string;
  name: string;
  note: string;
  ask: boolean;
  botIds: string[];
  createdBy: string;
  lastUsedAt?: string;
  lastUsedBy?: string;
}

// The value's column is never selected here.
const ENTRY_COLUMNS = 'id, name, note, ask, bot_ids, created_by, last_used_at, last_used_by';

function entryOf(row: EntryRow): VaultEntry {
  return {
    id: row.id,
    name: row.name,
    note: row.note,
    ask: row.ask === 1,
    botIds: JSON.parse(row.bot_ids) as string[],
    createdBy: row.created_by,
    ...(row.last_used_at === null ? {} : { lastUsedAt: new Date(row.last_used_at).toISOString() }),
    ...(row.last_used_by === null ? {} : { lastUsedBy: row.last_used_by }),
  };
}

export function entriesOfWorkspace(db: Db, workspaceId: string): VaultEntry[] {
  const rows = db.prepare(`SELECT ${ENTRY_COLUMNS} FROM vault_entries WHERE workspace_id = ? ORDER BY name`).all(workspaceId) as EntryRow[];
  return rows.map(entryOf);
}

export function getEntry(db: Db, workspaceId: string, entryId: string): VaultEntry | undefined {
  const row = db.prepare(`SELECT ${ENTRY_COLUMNS} FROM vault_entries WHERE id = ? AND workspace_id = ?`).get(entryId, workspaceId) as EntryRow | undefined;
  return row ? entryOf(row) : undefined;
}

export function entryCount(db: Db, workspaceId: string): number {
  return db.prepare('SELECT COUNT(*) FROM vault_entries WHERE workspace_id = ?').pluck().get(workspaceId) as number;
}

export function entryNameTaken(db: Db, workspaceId: string, name: string): boolean {
  return db.prepare('SELECT 1 FROM vault_entries WHERE workspace_id = ? AND name = ?').get(workspaceId, name) !== undefined;
}

export function insertEntry(db: Db, workspaceId: string, entry: VaultEntry, sealed: string, now: number): void {
  db.prepare(
    `INSERT INTO vault_entries (id, workspace_id, name, value_sealed, note, ask, bot_ids, created_by, created_at)
     VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)`,
  ).run(entry.id, workspaceId, entry.name, sealed, entry.note, entry.ask ? 1 : 0, JSON.stringify(entry.botIds), entry.createdBy, now);
}

export function saveEntry(db: Db, entry: VaultEntry, sealed?: string): void {
  db.prepare('UPDATE vault_entries SET note = ?, ask = ?, bot_ids = ? WHERE id = ?').run(entry.note, entry.ask ? 1 : 0, JSON.stringify(entry.botIds), entry.id);
  if (sealed !== undefined) db.prepare('UPDATE vault_entries SET value_sealed = ? WHERE id = ?').run(sealed, entry.id);
}

export function deleteEntry(db: Db, entryId: string): void {
  db.prepare('DELETE FROM vault_entries WHERE id = ?').run(entryId);
}

/** A value a command may use, under its entry's name. */
export interface Secret {
  name: string;
  value: string;
}

/**
 * The entries a job's command names (`$NAME` or `${NAME}`) that its bot may use without
 * asking, with their values; each use is recorded. A job without a bot gets none.
 */
export function secretsForJob(db: Db, job: { command: string; messageId: string | null }, now: number): Secret[] {
  if (!job.messageId) return [];
  const bot = db.prepare('SELECT b.id, b.workspace_id AS workspaceId FROM messages m JOIN bots b ON b.id = m.author WHERE m.id = ?').get(job.messageId) as
    | { id: string; workspaceId: string }
    | undefined;
  if (!bot) return [];
  const rows = db.prepare('SELECT id, name, value_sealed, bot_ids FROM vault_entries WHERE workspace_id = ? AND ask = 0').all(bot.workspaceId) as {
    id: string;
    name: string;
    value_sealed: string;
    bot_ids: string;
  }[];
  const named = rows.filter(
    (row) => (JSON.parse(row.bot_ids) as string[]).includes(bot.id) && new RegExp(`\\$(${row.name}\\b|\\{${row.name}\\})`).test(job.command),
  );
  const used = db.prepare('UPDATE vault_entries SET last_used_at = ?, last_used_by = ? WHERE id = ?');
  for (const row of named) used.run(now, bot.id, row.id);
  const sealer = sealerOf(db);
  return named.map((row) => ({ name: row.name, value: sealer.unseal(row.value_sealed) }));
}

/** Output with every value a command was given replaced by its redaction marker, longest first. */
export function redact(text: string, secrets: Secret[]): string {
  return [...secrets].sort((a, b) => b.value.length - a.value.length).reduce((out, { name, value }) => out.replaceAll(value, `[TRESOR:${name}]`), text);
}
