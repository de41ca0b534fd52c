import { describe, expect, it } from 'vitest';
import { limitState } from './limit';

describe('limitState', () => {
  it.each([
    [null, null],
    [{ ok: true, eur: 50 }, null],
    [{ ok: true, eur: 50, limitEur: 0 }, null],
    [{ ok: false, eur: 50, limitEur: 0 }, null],
    [{ ok: true, eur: 79, limitEur: 100 }, null],
    [{ ok: false, eur: 10, limitEur: 100 }, null],
    [{ ok: true, eur: 80, limitEur: 100 }, 'near'],
    [{ ok: true, eur: 99.99, limitEur: 100 }, 'near'],
    [{ ok: false, eur: 85, limitEur: 100 }, 'over'],
    [{ ok: true, eur: 100, limitEur: 100 }, 'over'],
  ])('%o is %s', (spend, state) => {
    expect(limitState(spend)).toBe(state);
  });
});
