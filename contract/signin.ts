// Signing in: the desktop program's start and exchange, and where the sign-in pages are.
import Type from 'typebox';
import { body, closed, visibleText } from './schema.js';

export const LoginStart = {
  body: body(
    {
      /** base64url of the SHA-256 digest of the secret (PKCE S256). */
      challenge: Type.String({ pattern: '^[A-Za-z0-9_-]{43}$' }),
      /** The desktop program's loopback callback, or a page's `/auth/done`. */
      returnTo: Type.String({ maxLength: 300 }),
    },
    closed,
  ),
  answer: Type.Object({ loginId: Type.String(), loginUrl: Type.String() }),
};

export const LoginExchange = {
  body: body(
    {
      loginId: Type.String({ minLength: 1, maxLength: 64 }),
      code: Type.String({ minLength: 1, maxLength: 64 }),
      secret: Type.String({ minLength: 43, maxLength: 128, pattern: '^[A-Za-z0-9._~-]+$' }),
      /** `Desktop-App` or `Browser`. */
      device: visibleText(40),
    },
    closed,
  ),
  answer: Type.Object({ token: Type.String() }),
};

export const AuthConfig = {
  answer: Type.Object({ hubUrl: Type.String(), registerUrl: Type.String() }),
};
