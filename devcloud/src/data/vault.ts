import { createCipheriv, createDecipheriv, randomBytes } from 'node:crypto';
import { existsSync, readFileSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { vaultMarker } from '../../../contract/index.ts';
import type { Db } from '../db.ts';
import type { Job } from './jobs.ts';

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

/** The workspace's entries by name, compared as the page compares them (locale-aware, so `A_B` comes before `AB`). */
export function entriesOfWorkspace(db: Db, workspaceId: string): VaultEntry[] {
  const rows = db.prepare(`SELECT ${ENTRY_COLUMNS} FROM vault_entries WHERE workspace_id = ?`).all(workspaceId) as EntryRow[];
  return rows.map(entryOf).sort((a, b) => a.name.localeCompare(b.name));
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
  db.prepare('UPDATE vault_entries SET note = ?, ask = ?, bot_ids = ?, value_sealed = COALESCE(?, value_sealed) WHERE id = ?').run(
    entry.note,
    entry.ask ? 1 : 0,
    JSON.stringify(entry.botIds),
    sealed ?? null,
    entry.id,
  );
}

/** Takes a deleted bot out of every entry's allowed bots; answers whether an entry changed. */
export function forgetBot(db: Db, workspaceId: string, botId: string): boolean {
  const changed = db
    .prepare(
      `UPDATE vault_entries SET bot_ids = (SELECT json_group_array(value) FROM json_each(bot_ids) WHERE value <> @botId)
       WHERE workspace_id = @workspaceId AND EXISTS (SELECT 1 FROM json_each(bot_ids) WHERE value = @botId)`,
    )
    .run({ workspaceId, botId });
  return changed.changes > 0;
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
 * Whether a command uses the variable: `$NAME`, or `${NAME…}` with any expansion such as
 * `${#NAME}` or `${NAME:-…}` (names hold only A-Z, 0-9 and `_`, so they are safe in a pattern).
 */
function usesName(command: string, name: string): boolean {
  return new RegExp(`\\$(\\{[#!]?)?${name}\\b`).test(command);
}

interface UsableRow {
  id: string;
  name: string;
  value_sealed: string;
  ask: number;
  created_by: string;
}

/** The workspace's entries a bot may use that a command names. */
function namedEntries(db: Db, workspaceId: string, botId: string, command: string): UsableRow[] {
  const rows = db
    .prepare('SELECT id, name, value_sealed, ask, created_by, bot_ids FROM vault_entries WHERE workspace_id = ? ORDER BY name')
    .all(workspaceId) as (UsableRow & {
    bot_ids: string;
  })[];
  return rows.filter((row) => (JSON.parse(row.bot_ids) as string[]).includes(botId) && usesName(command, row.name));
}

/** An entry whose owner approves every use. */
export interface AskingEntry {
  id: string;
  name: string;
  createdBy: string;
}

/** The entries a bot's command names that ask their owner first and are not yet allowed for it. */
export function entriesToAsk(db: Db, workspaceId: string, botId: string, command: string, granted: string[]): AskingEntry[] {
  return namedEntries(db, workspaceId, botId, command)
    .filter((row) => row.ask === 1 && !granted.includes(row.id))
    .map((row) => ({ id: row.id, name: row.name, createdBy: row.created_by }));
}

/**
 * The entries a job's command names that its bot may use, with their values: those that
 * never ask, and those that ask whose owners allowed them for this job. Each use is
 * recorded. A job without a bot gets none.
 */
export function secretsForJob(db: Db, job: Pick<Job, 'command' | 'messageId' | 'vaultGrants'>, now: number): Secret[] {
  if (!job.messageId) return [];
  const bot = db.prepare('SELECT b.id, b.workspace_id AS workspaceId FROM messages m JOIN bots b ON b.id = m.author WHERE m.id = ?').get(job.messageId) as
    | { id: string; workspaceId: string }
    | undefined;
  if (!bot) return [];
  const usable = namedEntries(db, bot.workspaceId, bot.id, job.command).filter((row) => row.ask === 0 || job.vaultGrants.includes(row.id));
  const used = db.prepare('UPDATE vault_entries SET last_used_at = ?, last_used_by = ? WHERE id = ?');
  for (const row of usable) used.run(now, bot.id, row.id);
  const sealer = sealerOf(db);
  return usable.map((row) => ({ name: row.name, value: sealer.unseal(row.value_sealed) }));
}

/** Output with every value a command was given replaced by its redaction marker, longest first. */
export function redact(text: string, secrets: Secret[]): string {
  return [...secrets].sort((a, b) => b.value.length - a.value.length).reduce((out, { name, value }) => out.replaceAll(value, vaultMarker(name)), text);
}
