import { describe, expect, it } from 'vitest';
import { normaliseFailure } from './index';

describe('normaliseFailure', () => {
  it.each([
    ['a runner failure', { code: 'no_engine', detail: 'docker is not running' }, { code: 'no_engine', detail: 'docker is not running' }],
    ['a failure without detail', { code: 'timeout' }, { code: 'timeout', detail: '' }],
    ['a numeric code and null detail', { code: 7, detail: null }, { code: '7', detail: '' }],
    [
      'a framework text',
      'invalid args `computerId` for command `runner_resume`',
      { code: 'failed', detail: 'invalid args `computerId` for command `runner_resume`' },
    ],
    ['an object without code', { message: 'x' }, { code: 'failed', detail: '[object Object]' }],
    ['undefined', undefined, { code: 'failed', detail: '' }],
    ['null', null, { code: 'failed', detail: '' }],
  ])('%s', (_name, rejection, expected) => {
    expect(normaliseFailure(rejection)).toEqual(expected);
  });
});
