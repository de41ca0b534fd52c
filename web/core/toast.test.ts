import { afterEach, describe, expect, it, vi } from 'vitest';
import { ApiError } from './api';
import { getState } from './store';
import { errorText, showToast, TOAST_MS } from './toast';

const fallback = { de: 'Nicht gespeichert.', en: 'Not saved.' };

describe('errorText', () => {
  it.each([
    [
      'unreachable',
      new ApiError('unreachable', 0),
      'Nicht gespeichert. Marn Cloud ist gerade nicht erreichbar.',
      'Not saved. Marn Cloud cannot be reached right now.',
    ],
    [
      'forbidden without detail',
      new ApiError('forbidden', 403),
      'Nicht gespeichert. Das darfst du in diesem Workspace nicht.',
      'Not saved. You are not allowed to do that in this workspace.',
    ],
    ['forbidden with detail', new ApiError('forbidden', 403, 'Nur Admins.'), 'Nicht gespeichert. Nur Admins.', 'Not saved. Nur Admins.'],
    [
      'hub_unreachable with detail',
      new ApiError('hub_unreachable', 502, 'socket'),
      'Nicht gespeichert. Ulvarion ist gerade nicht erreichbar.',
      'Not saved. Ulvarion cannot be reached right now.',
    ],
    [
      'hub_outdated',
      new ApiError('hub_outdated', 409),
      'Nicht gespeichert. Das kann Ulvarion in dieser Version noch nicht.',
      'Not saved. This Ulvarion version cannot do that yet.',
    ],
    [
      'hub_unauthorized',
      new ApiError('hub_unauthorized', 401),
      'Nicht gespeichert. Die Verbindung zu Ulvarion ist abgelaufen, melde dich bitte neu an.',
      'Not saved. The Ulvarion connection has expired, please sign in again.',
    ],
    ['another code with detail', new ApiError('name_taken', 409, 'Vergeben.'), 'Nicht gespeichert. Vergeben.', 'Not saved. Vergeben.'],
    ['a message equal to the code', new ApiError('name_taken', 409, 'name_taken'), 'Nicht gespeichert.', 'Not saved.'],
    ['not an ApiError', new Error('boom'), 'Nicht gespeichert.', 'Not saved.'],
  ])('%s', (_name, failure, de, en) => {
    expect(errorText(failure, fallback)).toEqual({ de, en });
  });
});

describe('showToast', () => {
  afterEach(() => vi.useRealTimers());

  it('a second toast replaces the first and stays its own full time', () => {
    vi.useFakeTimers();
    vi.setSystemTime(1000);
    showToast('eins');
    vi.advanceTimersByTime(4000);
    const undo = vi.fn();
    showToast({ de: 'zwei', en: 'two' }, undo);
    expect(getState().toast).toEqual({ id: 5000, text: { de: 'zwei', en: 'two' }, undo });
    vi.advanceTimersByTime(TOAST_MS - 1);
    expect(getState().toast?.id).toBe(5000);
    vi.advanceTimersByTime(1);
    expect(getState().toast).toBeNull();
  });
});
