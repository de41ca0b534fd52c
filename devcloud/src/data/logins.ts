import type { Db } from '../db.ts';

/** One sign-in attempt, from its start to the exchange of its code. */
export interface LoginRow {
  id: string;
  challenge: string;
  return_to: string;
  state: 'open' | 'allowed' | 'denied' | 'used';
  email: string | null;
  code_hash: string | null;
  code_issued_at: number | null;
  created_at: number;
}

export function insertLogin(db: Db, id: string, challenge: string, returnTo: string, at: number): void {
  db.prepare('INSERT INTO logins (id, challenge, return_to, created_at) VALUES (?, ?, ?, ?)').run(id, challenge, returnTo, at);
}

export function getLogin(db: Db, id: string): LoginRow | undefined {
  return db.prepare('SELECT * FROM logins WHERE id = ?').get(id) as LoginRow | undefined;
}

export function denyLogin(db: Db, id: string): void {
  db.prepare("UPDATE logins SET state = 'denied' WHERE id = ?").run(id);
}

/** The person allowed the sign-in; the code handed back is kept as its digest. */
export function allowLogin(db: Db, id: string, email: string, codeHash: string, at: number): void {
  db.prepare("UPDATE logins SET state = 'allowed', email = ?, code_hash = ?, code_issued_at = ? WHERE id = ?").run(email, codeHash, at, id);
}

export function useLogin(db: Db, id: string): void {
  db.prepare("UPDATE logins SET state = 'used' WHERE id = ?").run(id);
}
