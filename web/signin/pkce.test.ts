import { describe, expect, it } from 'vitest';
import { challengeFor, makeSecret } from './pkce';

describe('sign-in secret and challenge', () => {
  it('matches the example of RFC 7636 Appendix B', async () => {
    expect(await challengeFor('dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk')).toBe('E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM');
  });

  it('makes a fresh 43-character base64url secret each time, and a 43-character challenge', async () => {
    const [a, b] = [makeSecret(), makeSecret()];
    expect(a).toMatch(/^[A-Za-z0-9_-]{43}$/);
    expect(a).not.toBe(b);
    expect(await challengeFor(a)).toMatch(/^[A-Za-z0-9_-]{43}$/);
  });
});
