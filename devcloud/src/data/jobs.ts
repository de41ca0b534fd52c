import type { Db } from '../db.ts';

/** A command for a computer's runner: queued, running on the runner, then done. */
export interface Job {
  id: string;
  computerId: string;
  /** The bot whose command it is; null for jobs from before jobs named their bot. */
  botId: string | null;
  command: string;
  timeoutMs: number;
  messageId: string | null;
  /** Entries that ask before every use, allowed by their owners for this job only. */
  vaultGrants: string[];
}

export function insertJob(db: Db, job: Job, at: number): void {
  db.prepare(
    `INSERT INTO jobs (id, computer_id, bot_id, command, timeout_ms, state, message_id, vault_grants, created_at)
     VALUES (?, ?, ?, ?, ?, 'queued', ?, ?, ?)`,
  ).run(job.id, job.computerId, job.botId, job.command, job.timeoutMs, job.messageId, JSON.stringify(job.vaultGrants), at);
}

export function jobsOf(db: Db, computerId: string, state: 'queued' | 'running'): Job[] {
  const rows = db
    .prepare(
      `SELECT id, computer_id AS computerId, bot_id AS botId, command, timeout_ms AS timeoutMs, message_id AS messageId, vault_grants AS vaultGrants
       FROM jobs WHERE computer_id = ? AND state = ? ORDER BY created_at, rowid`,
    )
    .all(computerId, state) as (Omit<Job, 'vaultGrants'> & { vaultGrants: string })[];
  return rows.map((row) => ({ ...row, vaultGrants: JSON.parse(row.vaultGrants) as string[] }));
}

/** Hands the queued jobs to the runner, marked as running. */
export function claimJobs(db: Db, computerId: string): Job[] {
  return db.transaction(() => {
    const jobs = jobsOf(db, computerId, 'queued');
    const start = db.prepare("UPDATE jobs SET state = 'running' WHERE id = ?");
    for (const job of jobs) start.run(job.id);
    return jobs;
  })();
}

/** `exitCode` is null when the command was killed or its runner went away. */
export function finishJob(db: Db, jobId: string, exitCode: number | null): void {
  db.prepare("UPDATE jobs SET state = 'done', exit_code = ? WHERE id = ?").run(exitCode, jobId);
}
