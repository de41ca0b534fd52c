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
