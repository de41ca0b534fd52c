import { sha256 } from '../crypto.ts';
import type { Db } from '../db.ts';
import type { PersonRow } from './people.ts';

/** Sessions are kept by the digest of their token, never the token itself. */
export function insertSession(db: Db, token: string, personId: string, device: string, at: number): void {
  db.prepare('INSERT INTO sessions (token_hash, person_id, device, created_at) VALUES (?, ?, ?, ?)').run(sha256(token), personId, device, at);
}

export function personOfToken(db: Db, token: string): PersonRow | undefined {
  return db.prepare('SELECT p.id, p.email, p.name FROM sessions s JOIN people p ON p.id = s.person_id WHERE s.token_hash = ?').get(sha256(token)) as
    | PersonRow
    | undefined;
}

export function deleteSession(db: Db, token: string): void {
  db.prepare('DELETE FROM sessions WHERE token_hash = ?').run(sha256(token));
}
