import { cleanup, render, screen } from '@testing-library/preact';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { withStatusText } from '../core/records';
import { resetState, type State } from '../core/store';
import { approval, bot, call, chat, messagesOf } from '../core/test-fixtures';
import { HomePage } from './home-page';

afterEach(cleanup);

function show(fields: Partial<State> = {}) {
  resetState({
    phase: 'ready',
    me: 'p1',
    people: [{ id: 'p1', name: 'Ada Lovelace', email: '', initials: 'AL', role: 'owner' }],
    bots: [withStatusText(bot('b1', { name: 'Nova', status: 'working' })), withStatusText(bot('b2', { name: 'Kim', status: 'live' }))],
    chats: [
      { ...chat('c1', { members: ['b1', 'p1'] }), unread: 0 },
      { ...chat('g1', { kind: 'group', title: { de: 'Launch', en: 'Launch' }, members: ['p1', 'b1'] }), unread: 0 },
    ],
    messages: messagesOf(),
    ...fields,
  });
  render(<HomePage />);
}

beforeEach(() => history.replaceState(null, '', '/'));

describe('home page', () => {
  it('greets by first name and sums up; without the person in the store it says "Deine Marn"', () => {
    show();
    expect(screen.getByRole('heading', { level: 1 }).textContent).toBe('Hallo Ada');
    expect(screen.getByText('Nichts wartet auf dich. 2 Bots arbeiten gerade.')).toBeTruthy();
    cleanup();
    show({ people: [] });
    expect(screen.getByRole('heading', { level: 1 }).textContent).toBe('Deine Marn');
  });

  it('a bot with a direct chat is a link to it; one without is a button that opens one', () => {
    show();
    const strip = screen.getByRole('region', { name: 'Die Marn gerade' });
    expect(strip.querySelector('a[href="/chat/c1"]')?.textContent).toContain('Nova');
    expect(strip.querySelector('button')?.textContent).toContain('Kim');
    expect(strip.querySelector('a[href="/bots/new"]')?.textContent).toContain('Neuer Bot');
  });

  it('a live call without a chat links to the calls page', () => {
    show({
      calls: [call('k1', { botId: 'b2', chatId: '', state: 'live', direction: 'out', counterpart: 'Praxis', task: { de: 'Termin', en: 'Appointment' } })],
    });
    const band = screen.getByText('Kim telefoniert mit Praxis').closest('a');
    expect(band?.getAttribute('href')).toBe('/calls');
    expect(band?.textContent).toContain('Termin');
  });

  it('lists pending approvals with where they come from', () => {
    show({ messages: messagesOf([approval('a1', 'g1', { title: { de: 'Anruf', en: 'Call' }, approveLabel: { de: 'Anrufen', en: 'Call' } })]) });
    expect(screen.getByText('Eine Entscheidung wartet auf dich. 2 Bots arbeiten gerade.')).toBeTruthy();
    expect(screen.getByRole('link', { name: '#Launch' }).getAttribute('href')).toBe('/chat/g1');
    expect(screen.getByRole('button', { name: 'Anders machen' })).toBeTruthy();
    expect(screen.queryByText('Alles entschieden')).toBeNull();
  });
});
