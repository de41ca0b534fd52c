import { describe, expect, it } from 'vitest';
import { clockTime, dateTime, dayTime, duration, isToday, money, quote, roleLabel } from './format';

const at = (d: number, h: number, m: number) => new Date(2025, 2, d, h, m);
const now = at(4, 12, 0);

describe('formatting', () => {
  it.each([
    [at(4, 7, 30), '07:30'],
    [at(4, 23, 5), '23:05'],
    [at(4, 0, 0), '00:00'],
    ['not a time', ''],
  ])('clock time of %s', (stamp, expected) => {
    expect(clockTime(stamp)).toBe(expected);
  });

  it.each([
    [0, '00:00'],
    [65, '01:05'],
    [3600, '60:00'],
    [6000, '100:00'],
    [59.9, '00:59'],
  ])('duration of %s s', (seconds, expected) => {
    expect(duration(seconds)).toBe(expected);
  });

  it.each([
    ['de', at(4, 9, 5), 'heute 09:05'],
    ['en', at(4, 0, 1), 'today 00:01'],
    ['de', at(3, 23, 59), 'gestern 23:59'],
    ['en', at(3, 9, 5), 'yesterday 09:05'],
    ['de', at(1, 9, 5), '1. März 09:05'],
    ['en', at(1, 9, 5), '1 Mar 09:05'],
  ] as const)('day and time in %s of %s', (lang, stamp, expected) => {
    expect(dayTime(stamp, lang, now)).toBe(expected);
  });

  it('counts calendar days, not 24-hour spans', () => {
    expect(isToday(at(4, 0, 0), at(4, 23, 59))).toBe(true);
    expect(isToday(at(3, 23, 59), at(4, 0, 0))).toBe(false);
    expect(dayTime(new Date(2025, 2, 31, 8, 0), 'de', new Date(2025, 3, 1, 1, 0))).toBe('gestern 08:00');
  });

  it.each([
    ['de', 'Di., 4. März, 09:05'],
    ['en', 'Tue 4 Mar, 09:05'],
  ] as const)('date and time in %s', (lang, expected) => {
    expect(dateTime(at(4, 9, 5), lang)).toBe(expected);
  });

  it.each([
    ['de', 1234.5, '1.234,50 €'],
    ['en', 1234.5, '€1,234.50'],
  ] as const)('money in %s', (lang, eur, expected) => {
    expect(money(eur, lang).replace(/\u00a0/g, ' ')).toBe(expected);
  });

  it('quotes spoken words by language and labels roles', () => {
    expect([quote('Hallo', 'de'), quote('Hello', 'en')]).toEqual(['„Hallo“', '“Hello”']);
    expect([roleLabel('owner').de, roleLabel('admin').en, roleLabel('guest').de]).toEqual(['Inhaber', 'Admin', 'Mitglied']);
  });
});
