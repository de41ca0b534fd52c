import { describe, expect, it } from 'vitest';
import { parseBuildStep } from './build-step';
import { computerDetails } from './computer-card';
import { failureText } from './failure';
import { lastSeenText } from './last-seen';
import { computer } from './test-records';

describe('parseBuildStep', () => {
  it.each([
    ['#7 [3/9] RUN npm ci', [3, 9]],
    ['STEP 2/6: COPY runner.mjs /app/', [2, 6]],
    ['#12 [9/9] COPY . .', [9, 9]],
    ['#7 [0/9] RUN npm ci', null],
    ['STEP 7/6: RUN x', null],
    ['#12 DONE 0.4s', null],
    ['#7 [internal] load build definition', null],
    [' #7 [3/9] indented', null],
    ['#7 [3/9 unfinished', null],
    ['step 2/6: lower case', null],
    ['#x [3/9] no number', null],
    ['', null],
  ])('%j gives %j', (line, step) => {
    expect(parseBuildStep(line)).toEqual(step);
  });
});

describe('failureText', () => {
  it.each([
    ['url_not_allowed', 'This app connects runners to Marn Cloud only.'],
    ['start_manually', 'Start Docker yourself, on Linux for example with "sudo systemctl start docker".'],
    ['invalid_input', 'The key does not fit. Create a new one.'],
    ['failed', 'That did not work. Try again.'],
    ['toString', 'That did not work. Try again.'],
  ])('%s', (code, en) => {
    expect(failureText(code).en).toBe(en);
  });

  it('names Docker in German too', () => {
    expect(failureText('no_engine').de).toBe('Docker ist auf diesem PC nicht mehr zu finden.');
  });
});

describe('lastSeenText', () => {
  const now = Date.parse('2026-03-10T12:00:00Z');
  const ago = (ms: number) => new Date(now - ms).toISOString();
  it.each([
    ['never', null, 'noch nie verbunden', 'never connected'],
    ['90 seconds ago', ago(90_000), 'gerade eben', 'just now'],
    ['30 minutes ago', ago(30 * 60_000), 'vor 30 Minuten', '30 minutes ago'],
    ['59.4 minutes ago', ago(59.4 * 60_000), 'vor 59 Minuten', '59 minutes ago'],
    ['47 hours ago', ago(47 * 3_600_000), 'vor 47 Stunden', '47 hours ago'],
    ['3 days ago', ago(3 * 86_400_000), '7. März', '7 Mar'],
  ])('%s', (_name, lastSeen, de, en) => {
    expect(lastSeenText(lastSeen, 'de', now)).toBe(de);
    expect(lastSeenText(lastSeen, 'en', now)).toBe(en);
  });
});

describe('computerDetails', () => {
  const now = Date.parse('2026-03-10T12:00:00Z');
  it.each([
    [
      'an online computer in Docker',
      computer('pc1', { status: 'online', host: { de: 'büro', en: 'office' }, os: 'Debian 12', docker: true, cpu: 8, ram: '16 GB' }),
      false,
      'office · Debian 12 · Docker · 8 CPU · 16 GB',
    ],
    ['a local one under Node.js', computer('pc1', { status: 'online', version: '1.0.0', cpu: 0 }), true, 'on this PC · Node.js'],
    ['an offline one', computer('pc1', { os: 'Debian 12', lastSeen: '2026-03-10T11:30:00Z' }), false, 'Debian 12 · last seen 30 minutes ago'],
    ['one never seen', computer('pc1', { status: 'online' }), false, "Waiting for the runner's first contact"],
  ])('%s', (_name, record, local, line) => {
    expect(computerDetails(record, local, 'en', now)).toBe(line);
  });
});
