import type { Db } from '../db.ts';
import { parsePair, type TextPair } from './text.ts';

export type RoutineKind = 'hourly' | 'daily' | 'weekdays' | 'weekly';

export interface Schedule {
  kind: RoutineKind;
  /** `HH:MM`; for `hourly` only the minutes count. */
  time: string;
  /** 0 = Sunday … 6 = Saturday; only `weekly` uses it. */
  day: number;
}

interface RoutineRow {
  id: string;
  workspace_id: string;
  bot_id: string;
  chat_id: string;
  title: string;
  prompt: string;
  kind: Schedule['kind'];
  time: string;
  day: number;
  enabled: number;
  next_run_at: number | null;
  last_status: 'running' | 'done' | 'failed' | null;
  last_run_at: number | null;
  created_by: string;
}

export interface Routine extends Schedule {
  id: string;
  workspaceId: string;
  botId: string;
  chatId: string;
  title: TextPair;
  prompt: string;
  enabled: boolean;
  nextRunAt: number | null;
  lastStatus?: 'running' | 'done' | 'failed';
  lastRunAt?: number;
  createdBy: string;
}

function fromRow(row: RoutineRow): Routine {
  return {
    id: row.id,
    workspaceId: row.workspace_id,
    botId: row.bot_id,
    chatId: row.chat_id,
    title: parsePair(row.title),
    prompt: row.prompt,
    kind: row.kind,
    time: row.time,
    day: row.day,
    enabled: row.enabled === 1,
    nextRunAt: row.next_run_at,
    ...(row.last_status ? { lastStatus: row.last_status } : {}),
    ...(row.last_run_at === null ? {} : { lastRunAt: row.last_run_at }),
    createdBy: row.created_by,
  };
}

/** The routine as pages see it. */
export function routineRecord(routine: Routine) {
  return {
    id: routine.id,
    botId: routine.botId,
    chatId: routine.chatId,
    title: routine.title,
    prompt: routine.prompt,
    kind: routine.kind,
    time: routine.time,
    day: routine.day,
    enabled: routine.enabled,
    nextRunAt: routine.nextRunAt === null ? null : new Date(routine.nextRunAt).toISOString(),
    ...(routine.lastStatus ? { lastStatus: routine.lastStatus } : {}),
    ...(routine.lastRunAt === undefined ? {} : { lastRunAt: new Date(routine.lastRunAt).toISOString() }),
  };
}

export function getRoutine(db: Db, workspaceId: string, routineId: string): Routine | undefined {
  const row = db.prepare('SELECT * FROM routines WHERE id = ? AND workspace_id = ?').get(routineId, workspaceId) as RoutineRow | undefined;
  return row ? fromRow(row) : undefined;
}

export function routinesOfWorkspace(db: Db, workspaceId: string): Routine[] {
  return (db.prepare('SELECT * FROM routines WHERE workspace_id = ? ORDER BY created_at, rowid').all(workspaceId) as RoutineRow[]).map(fromRow);
}

/** Enabled routines whose next run is due at `now`. */
export function dueRoutines(db: Db, now: number): Routine[] {
  return (db.prepare('SELECT * FROM routines WHERE enabled = 1 AND next_run_at <= ? ORDER BY next_run_at').all(now) as RoutineRow[]).map(fromRow);
}

export function insertRoutine(db: Db, routine: Routine, createdAt: number): void {
  db.prepare(
    `INSERT INTO routines (id, workspace_id, bot_id, chat_id, title, prompt, kind, time, day, enabled, next_run_at, created_by, created_at)
     VALUES (@id, @workspaceId, @botId, @chatId, @title, @prompt, @kind, @time, @day, @enabled, @nextRunAt, @createdBy, @createdAt)`,
  ).run({ ...routine, title: JSON.stringify(routine.title), enabled: routine.enabled ? 1 : 0, createdAt });
}

/** Stores every changeable field of the routine as it is now. */
export function saveRoutine(db: Db, routine: Routine): void {
  db.prepare(
    `UPDATE routines SET title = @title, prompt = @prompt, kind = @kind, time = @time, day = @day, enabled = @enabled,
     next_run_at = @nextRunAt, last_status = @lastStatus, last_run_at = @lastRunAt WHERE id = @id`,
  ).run({
    id: routine.id,
    title: JSON.stringify(routine.title),
    prompt: routine.prompt,
    kind: routine.kind,
    time: routine.time,
    day: routine.day,
    enabled: routine.enabled ? 1 : 0,
    nextRunAt: routine.nextRunAt,
    lastStatus: routine.lastStatus ?? null,
    lastRunAt: routine.lastRunAt ?? null,
  });
}

export function deleteRoutine(db: Db, routineId: string): void {
  db.prepare('DELETE FROM routines WHERE id = ?').run(routineId);
}

export function workspaceZone(db: Db, workspaceId: string): string {
  return db.prepare('SELECT time_zone FROM workspaces WHERE id = ?').pluck().get(workspaceId) as string;
}

/** Records a run's state without touching what an edit meanwhile changed. */
export function setRunState(db: Db, routineId: string, status: 'running' | 'done' | 'failed', lastRunAt: number): void {
  db.prepare('UPDATE routines SET last_status = ?, last_run_at = ? WHERE id = ?').run(status, lastRunAt, routineId);
}

export function setNextRun(db: Db, routineId: string, nextRunAt: number | null): void {
  db.prepare('UPDATE routines SET next_run_at = ? WHERE id = ?').run(nextRunAt, routineId);
}
