import type { Call } from '@marn/contract';
import { cleanup, fireEvent, render, screen } from '@testing-library/preact';
import { afterEach, describe, expect, it } from 'vitest';
import { withStatusText } from '../core/records';
import { resetState } from '../core/store';
import { bot, call } from '../core/test-fixtures';
import { callsSubtitle, historyCalls } from './call-rules';
import { CallsPage } from './calls-page';

const calls: Call[] = [
  call('live', { state: 'live' }),
  call('out-done', { direction: 'out', state: 'done' }),
  call('in-done', { direction: 'in', state: 'done' }),
  call('in-missed', { direction: 'in', state: 'missed' }),
  call('out-failed', { direction: 'out', state: 'failed' }),
];

afterEach(cleanup);

describe('call rules', () => {
  it.each([
    ['all', ['out-done', 'in-done', 'in-missed', 'out-failed']],
    ['out', ['out-done']],
    ['in', ['in-done']],
    ['missed', ['in-missed', 'out-failed']],
  ] as const)('the %s filter keeps %j', (filter, ids) => {
    expect(historyCalls(calls, filter).map((c) => c.id)).toEqual(ids);
  });

  it('counts the calls of today in the subtitle', () => {
    const now = new Date(2025, 2, 4, 12);
    const today = call('a', { at: new Date(2025, 2, 4, 9).toISOString() });
    const yesterday = call('b', { at: new Date(2025, 2, 3, 23, 50).toISOString() });
    expect(callsSubtitle([today, yesterday], now).de).toBe('Ein Anruf heute. Jeder Bot sagt am Telefon, dass hier ein KI-Assistent spricht.');
    expect(callsSubtitle([today, today], now).en).toBe('2 calls today. Every bot says on the phone that an AI assistant is speaking.');
    expect(callsSubtitle([today], now).en).toMatch(/^1 call today\./);
  });
});

describe('calls page', () => {
  it('shows the live call, the numbers, the history, and filters it; a row opens the details', async () => {
    resetState({
      lang: 'de',
      bots: [withStatusText(bot('b1', { name: 'Nova', phone: { number: '+49 30 999', inbound: true, ownerId: 'p1' } }))],
      people: [{ id: 'p1', name: 'Ada Lovelace', email: '', initials: 'AL', role: 'owner' }],
      calls,
    });
    render(<CallsPage />);
    expect(screen.getByRole('heading', { name: 'Gerade am Telefon' })).toBeTruthy();
    expect(screen.getByText('Nova ruft an: Praxis')).toBeTruthy();
    expect(screen.getByText('ruft an und nimmt an · Nummer von Ada Lovelace')).toBeTruthy();
    fireEvent.click(screen.getByRole('radio', { name: 'Nicht erreicht' }));
    expect(screen.getAllByText('nicht erreicht')).toHaveLength(1);
    expect(screen.getByText('fehlgeschlagen')).toBeTruthy();
    fireEvent.click(screen.getByText('fehlgeschlagen'));
    // The details load on first use: on a loaded machine their first transform takes a while.
    expect(await screen.findByRole('dialog', { name: 'Nova: Anruf' }, { timeout: 4000 })).toBeTruthy();
  });

  it('without calls or numbers it says how to start', () => {
    resetState({ lang: 'en', bots: [], calls: [] });
    render(<CallsPage />);
    expect(screen.getByText('No bot with a number yet')).toBeTruthy();
    expect(screen.getByText('No calls yet. Ask a bot with a number in the chat to call someone.')).toBeTruthy();
    expect(screen.queryByRole('radiogroup')).toBeNull();
  });
});
