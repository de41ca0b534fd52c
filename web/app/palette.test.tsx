import type { Role } from '@marn/contract';
import { act, cleanup, fireEvent, render, screen } from '@testing-library/preact';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { applyEvent } from '../core/live';
import { withStatusText } from '../core/records';
import { getState, resetState, update } from '../core/store';
import { bot, chat, messagesOf, text } from '../core/test-fixtures';
import { filterEntries, paletteEntries } from './palette-entries';
import { Palette } from './palette';

afterEach(cleanup);

function setUp(role: Role) {
  resetState({
    phase: 'ready',
    me: 'p1',
    workspace: { id: 'w1', name: 'Werkstatt', timeZone: 'Europe/Berlin', ownerId: 'p1', role },
    workspaces: [
      { id: 'w1', name: 'Werkstatt', role },
      { id: 'w2', name: 'Zuhause', role: 'owner' },
    ],
    people: [
      { id: 'p1', name: 'Ada', email: '', initials: 'AD', role },
      { id: 'p2', name: 'Grace Hopper', email: '', initials: 'GH', role: 'member' },
    ],
    bots: [withStatusText(bot('b1', { name: 'Nova', role: { de: 'Entwicklung', en: 'Engineering' } }))],
    chats: [
      { ...chat('c1', { members: ['b1', 'p1'] }), unread: 0 },
      { ...chat('g1', { kind: 'group', title: { de: 'Launch', en: 'Launch' }, members: ['b1', 'p1', 'p2'] }), unread: 0 },
      { ...chat('d1', { kind: 'person', title: { de: 'Grace', en: 'Grace' }, members: ['p1', 'p2'] }), unread: 0 },
    ],
  });
}

beforeEach(() => {
  history.replaceState(null, '', '/');
  setUp('member');
});

const keys = (lang: 'de' | 'en', text: string) => filterEntries(paletteEntries(getState(), false), text, lang).map((e) => e.key);

describe('palette entries', () => {
  it('lists every entry in order; members get no invite entry', () => {
    expect(keys('de', '')).toEqual([
      'new-bot',
      'new-call',
      'new-routine',
      'join',
      'theme',
      'lang',
      'sign-out',
      'bot-b1',
      'chat-g1',
      'chat-d1',
      'ws-w2',
      'go-home',
      'go-calls',
      'go-marn',
      'go-routines',
      'go-computers',
      'go-integrations',
      'go-vault',
      'go-team',
      'go-settings',
    ]);
    setUp('admin');
    expect(keys('de', '')).toContain('invite');
  });

  it.each([
    ['de', '  ENTWICK ', ['bot-b1']],
    ['en', 'engineering', ['bot-b1']],
    ['de', 'engineering', []],
    ['de', 'wechseln', ['ws-w2']],
    ['en', 'switch to', []],
    ['de', 'switch to', ['lang']],
  ] as const)('in %s, "%s" keeps %o', (lang, text, expected) => {
    expect(keys(lang, text)).toEqual(expected);
  });

  it("a person chat shows the other person's initials, a group the group icon", () => {
    const icons = Object.fromEntries(paletteEntries(getState(), false).map((e) => [e.key, e.icon]));
    expect(icons['chat-d1']).toBe('GH');
    expect(typeof icons['chat-g1']).not.toBe('string');
  });
});

describe('palette', () => {
  const field = () => screen.getByRole('combobox');
  const selected = () => screen.getByRole('option', { selected: true }).textContent;
  const press = (key: string) => fireEvent.keyDown(field(), { key });

  it('moves the highlight, stops at the ends, and starts again at the top when the text changes', () => {
    render(<Palette onClose={() => {}} />);
    expect(document.activeElement).toBe(field());
    expect(selected()).toBe('Neuen Bot erstellen');
    press('ArrowUp');
    expect(selected()).toBe('Neuen Bot erstellen');
    press('ArrowDown');
    press('ArrowDown');
    expect(selected()).toBe('Routine anlegen');
    fireEvent.input(field(), { target: { value: 'e' } });
    expect(selected()).toBe('Neuen Bot erstellen');
    fireEvent.input(field(), { target: { value: 'einstellungen' } });
    press('ArrowDown');
    expect(selected()).toBe('Einstellungen');
  });

  it('Enter closes the palette, then runs the entry', () => {
    const order: string[] = [];
    render(<Palette onClose={() => order.push(`closed at ${location.pathname}`)} />);
    fireEvent.input(field(), { target: { value: 'tresor' } });
    press('Enter');
    expect(order).toEqual(['closed at /']);
    expect(location.pathname).toBe('/vault');
  });

  it('shows the group names above their runs, and a line when nothing is left', () => {
    render(<Palette onClose={() => {}} />);
    expect(screen.getAllByRole('group').map((g) => g.getAttribute('aria-labelledby') && g.firstElementChild?.textContent)).toEqual([
      'Aktionen',
      'Bots',
      'Chats',
      'Workspaces',
      'Gehe zu',
    ]);
    fireEvent.input(field(), { target: { value: 'xyz' } });
    expect(screen.getByText('Nichts gefunden. Versuch einen Bot-Namen.')).toBeTruthy();
  });

  it('follows the store while open: a bot that arrives is found, a renamed chat shows its new title', () => {
    render(<Palette onClose={() => {}} />);
    fireEvent.input(field(), { target: { value: 'kim' } });
    expect(screen.queryAllByRole('option')).toEqual([]);
    act(() => applyEvent({ type: 'bot.updated', bot: bot('b2', { name: 'Kim' }) }, () => {}));
    expect(screen.getAllByRole('option').map((o) => o.textContent)).toEqual(['Kim']);

    fireEvent.input(field(), { target: { value: 'start' } });
    const launch = getState().chats.find((c) => c.id === 'g1')!;
    act(() => applyEvent({ type: 'chat.updated', chat: { ...launch, title: { de: 'Start', en: 'Start' } } }, () => {}));
    expect(screen.getAllByRole('option').map((o) => o.textContent)).toEqual(['Start']);
  });

  it('Escape closes', () => {
    let closed = false;
    render(<Palette onClose={() => (closed = true)} />);
    press('Escape');
    expect(closed).toBe(true);
  });
});

describe('messages in the palette', () => {
  const field = () => screen.getByRole('combobox');
  beforeEach(() =>
    update(() => ({
      messages: messagesOf(
        [{ ...text('m1', 'c1', 'Viele Grüße\nvon Nova'), sentAt: '2025-03-04T09:00:00Z' }],
        [{ ...text('m2', 'g1', 'Grüße ans Team', 'p2'), sentAt: '2025-03-05T09:00:00Z' }],
      ),
    })),
  );

  it('from two characters lists matching messages after the other groups, newest first, with the match marked', () => {
    render(<Palette onClose={() => {}} />);
    fireEvent.input(field(), { target: { value: 'g' } });
    expect(screen.queryByText('Nachrichten')).toBeNull();
    fireEvent.input(field(), { target: { value: 'grusse' } });
    const options = screen.getAllByRole('option');
    expect(options.map((o) => o.id)).toEqual(['palette-msg-m2', 'palette-msg-m1']);
    expect(options.map((o) => o.querySelector('mark')?.textContent)).toEqual(['Grüße', 'Grüße']);
    expect(options[0].textContent).toContain('Grace Hopper');
    expect(options[0].textContent).toContain('Launch');
    expect(options[1].textContent).toBe('Novac14. März 09:00Viele Grüße');
    fireEvent.input(field(), { target: { value: 'launch' } });
    expect(screen.getAllByRole('group').map((g) => g.firstElementChild?.textContent)).toEqual(['Chats']);
    fireEvent.input(field(), { target: { value: 'team' } });
    expect(screen.getAllByRole('group').map((g) => g.firstElementChild?.textContent)).toEqual(['Gehe zu', 'Nachrichten']);
  });

  it('choosing a message opens its chat at that message', () => {
    render(<Palette onClose={() => {}} />);
    fireEvent.input(field(), { target: { value: 'von nova' } });
    fireEvent.keyDown(field(), { key: 'Enter' });
    expect(location.pathname + location.search).toBe('/chat/c1?message=m1');
  });
});
