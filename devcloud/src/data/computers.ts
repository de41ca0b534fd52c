import type { Db } from '../db.ts';
import { bool, pair } from './text.ts';

interface ComputerRow {
  id: string;
  workspace_id: string;
  name: string;
  created_by: string;
  status: 'online' | 'offline';
  host: string;
  os: string;
  docker: number;
  version: string;
  cpu: number;
  ram: string;
  last_seen: string | null;
}

export type Computer = ReturnType<typeof computerRecord> & { workspaceId: string };

function computerRecord(row: ComputerRow) {
  return {
    id: row.id,
    name: row.name,
    status: row.status,
    createdBy: row.created_by,
    host: pair(row.host),
    os: row.os,
    docker: bool(row.docker),
    version: row.version,
    cpu: row.cpu,
    ram: row.ram,
    lastSeen: row.last_seen,
  };
}

const withWorkspace = (row: ComputerRow): Computer => ({ ...computerRecord(row), workspaceId: row.workspace_id });

/** The record as pages see it, without server-side fields. */
export function publicComputer(computer: Computer) {
  const { workspaceId: _workspaceId, ...record } = computer;
  return record;
}

export function getComputer(db: Db, computerId: string): Computer | undefined {
  const row = db.prepare('SELECT * FROM computers WHERE id = ?').get(computerId) as ComputerRow | undefined;
  return row ? withWorkspace(row) : undefined;
}

export function computerByKeyHash(db: Db, keyHash: string): Computer | undefined {
  const row = db.prepare('SELECT * FROM computers WHERE key_hash = ?').get(keyHash) as ComputerRow | undefined;
  return row ? withWorkspace(row) : undefined;
}

export function computersOfWorkspace(db: Db, workspaceId: string): Computer[] {
  const rows = db.prepare('SELECT * FROM computers WHERE workspace_id = ? ORDER BY created_at, rowid').all(workspaceId) as ComputerRow[];
  return rows.map(withWorkspace);
}

/** What a runner reports about its machine. */
interface MachineReport {
  host: string;
  os: string;
  cpu: number;
  ram: string;
  docker: boolean;
  version: string;
}

export function saveMachineReport(db: Db, computerId: string, report: MachineReport): void {
  db.prepare('UPDATE computers SET host = ?, os = ?, cpu = ?, ram = ?, docker = ?, version = ? WHERE id = ?').run(
    report.host,
    report.os,
    report.cpu,
    report.ram,
    report.docker ? 1 : 0,
    report.version,
    computerId,
  );
}

export function setPresence(db: Db, computerId: string, status: 'online' | 'offline', lastSeen: string): void {
  db.prepare('UPDATE computers SET status = ?, last_seen = ? WHERE id = ?').run(status, lastSeen, computerId);
}

export function insertComputer(
  db: Db,
  computer: { id: string; workspaceId: string; name: string; createdBy: string; keyHash: string; createdAt: number },
): void {
  db.prepare('INSERT INTO computers (id, workspace_id, name, created_by, key_hash, created_at) VALUES (?, ?, ?, ?, ?, ?)').run(
    computer.id,
    computer.workspaceId,
    computer.name,
    computer.createdBy,
    computer.keyHash,
    computer.createdAt,
  );
}

export function renameComputer(db: Db, computerId: string, name: string): void {
  db.prepare('UPDATE computers SET name = ? WHERE id = ?').run(name, computerId);
}

/** A new runner key; the old one stops working at once. */
export function setKeyHash(db: Db, computerId: string, keyHash: string): void {
  db.prepare('UPDATE computers SET key_hash = ? WHERE id = ?').run(keyHash, computerId);
}

/** Removes the computer; answers the bots that had it, which lose it with it. */
export function deleteComputer(db: Db, computerId: string): string[] {
  return db.transaction(() => {
    const botIds = db.prepare('SELECT id FROM bots WHERE computer_id = ?').pluck().all(computerId) as string[];
    db.prepare('DELETE FROM computers WHERE id = ?').run(computerId);
    return botIds;
  })();
}

/** No runner is connected to a server that just started. */
export function markAllOffline(db: Db): void {
  db.prepare("UPDATE computers SET status = 'offline' WHERE status = 'online'").run();
}
