import { describe, expect, it } from 'vitest';
import { normalizeBridgeError } from './index';

describe('normalizeBridgeError', () => {
  it.each([
    ['a runner failure', { code: 'no_engine', detail: 'docker is not running' }, { code: 'no_engine', detail: 'docker is not running' }],
    ['a failure without detail', { code: 'timeout' }, { code: 'timeout', detail: '' }],
    ['a numeric code', { code: 7, detail: null }, { code: '7', detail: '' }],
    [
      'a framework text',
      'invalid args `computerId` for command `runner_resume`',
      { code: 'failed', detail: 'invalid args `computerId` for command `runner_resume`' },
    ],
    ['an object without code', { message: 'x' }, { code: 'failed', detail: '[object Object]' }],
    ['null', null, { code: 'failed', detail: 'null' }],
  ])('%s', (_name, error, expected) => {
    expect(normalizeBridgeError(error)).toEqual(expected);
  });
});
