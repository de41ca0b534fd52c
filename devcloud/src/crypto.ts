import { createHash, randomBytes } from 'node:crypto';

/** URL-safe base64 without padding, the alphabet of every id and secret here. */
export function base64url(bytes: Buffer): string {
  return bytes.toString('base64url');
}

/** A random id: a short prefix that names the kind of record, then `chars` random characters. */
export function randomId(prefix: string, chars = 16): string {
  return prefix + base64url(randomBytes(Math.ceil((chars * 3) / 4))).slice(0, chars);
}

/** 32 random bytes, 43 characters: session tokens, sign-in codes, runner keys. */
export function randomSecret(): string {
  return base64url(randomBytes(32));
}

/** Secrets are stored only as this digest. */
export function sha256(text: string): string {
  return createHash('sha256').update(text, 'utf8').digest('hex');
}

/** The S256 transform of a PKCE secret into its challenge. */
export function pkceChallenge(secret: string): string {
  return base64url(createHash('sha256').update(secret, 'utf8').digest());
}
