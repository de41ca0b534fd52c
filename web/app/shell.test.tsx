import { act, cleanup, fireEvent, render, screen, within } from '@testing-library/preact';
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import type { Spend } from '@marn/contract';
import { App, shellLoaded } from './app';
import { withStatusText } from '../core/records';
import { resetState, update } from '../core/store';
import { bot, chat, messagesOf } from '../core/test-fixtures';
import { navigate } from '../core/router';

beforeAll(() => shellLoaded);
afterEach(cleanup);

function setWidth(wide: boolean) {
  vi.spyOn(window, 'matchMedia').mockImplementation(
    (query) => ({ matches: query.includes('48rem') ? wide : false, addEventListener() {}, removeEventListener() {} }) as unknown as MediaQueryList,
  );
}

beforeEach(() => {
  vi.restoreAllMocks();
  setWidth(true);
  history.replaceState(null, '', '/');
  resetState({
    phase: 'ready',
    me: 'p1',
    workspace: { id: 'w1', name: 'werkstatt', timeZone: 'Europe/Berlin', ownerId: 'p1', role: 'member' },
    workspaces: [{ id: 'w1', name: 'werkstatt', role: 'member' }],
    people: [{ id: 'p1', name: 'Ada Lovelace', email: 'ada@example.org', initials: 'AL', role: 'member' }],
    bots: [withStatusText(bot('b1', { name: 'Nova', role: { de: 'Entwicklung', en: 'Engineering' } })), withStatusText(bot('b2', { name: 'Kim' }))],
    chats: [{ ...chat('c1', { members: ['b1', 'p1'], title: { de: 'Nova', en: 'Nova' } }), unread: 2 }],
    messages: messagesOf([]),
  });
});

// A page's code is fetched (and here first compiled) when it is first opened, which takes
// longer than the usual wait on a busy machine.
const FIRST_OPEN = { timeout: 10_000 };

const key = (k: string, init: KeyboardEventInit = {}) => fireEvent.keyDown(document.activeElement ?? document.body, { key: k, ...init });

describe('shell', () => {
  it('an address no route names shows the home page under that address', () => {
    history.replaceState(null, '', '/nowhere');
    render(<App />);
    expect(location.pathname).toBe('/nowhere');
    expect(screen.getByRole('link', { name: /Braucht dich/ }).getAttribute('aria-current')).toBe(null);
  });

  it('a plain click on a link moves inside the app; a click with Ctrl is left to the browser', async () => {
    render(<App />);
    const link = screen.getByRole('link', { name: 'Tresor' });
    // fireEvent answers false when the click's default action was prevented.
    expect(fireEvent.click(link, { ctrlKey: true })).toBe(true);
    expect(fireEvent.click(link, { button: 1 })).toBe(true);
    history.replaceState(null, '', '/');
    expect(fireEvent.click(link)).toBe(false);
    expect(location.pathname).toBe('/vault');
    expect(link.getAttribute('aria-current')).toBe('page');
    expect((await screen.findByRole('heading', { level: 1 }, FIRST_OPEN)).textContent).toBe('Tresor');
  });

  it('/bots/new shows the new-bot page, fetched when first opened', async () => {
    render(<App />);
    act(() => navigate('/bots/new'));
    expect((await screen.findByRole('heading', { level: 1 }, FIRST_OPEN)).textContent).toBe('Neuer Bot');
  });

  it('a chat shows its own conversation, fetched when first opened', async () => {
    act(() => update((s) => ({ chats: [...s.chats, { ...chat('c2', { members: ['b2', 'p1'], title: { de: 'Kim', en: 'Kim' } }), unread: 0 }] })));
    render(<App />);
    act(() => navigate('/chat/c1'));
    expect(within(await screen.findByRole('region', { name: 'Nova' }, FIRST_OPEN)).getByRole('textbox')).toBeTruthy();
    act(() => navigate('/chat/c2'));
    expect(within(screen.getByRole('region', { name: 'Kim' })).getByRole('textbox')).toBeTruthy();
    expect(screen.queryByRole('region', { name: 'Nova' })).toBeNull();
  });

  it('shows the workspace with its counts and a chat link with its unread count', () => {
    render(<App />);
    expect(screen.getByText('1 Mensch, 2 Bots')).toBeTruthy();
    const sidebar = within(screen.getByRole('complementary'));
    const link = sidebar.getByRole('link', { name: /Nova/ });
    expect(link.getAttribute('href')).toBe('/chat/c1');
    expect(link.textContent).toContain('2');
    // Kim has no direct chat yet: a button opens one.
    expect(sidebar.getByRole('button', { name: /Kim/ })).toBeTruthy();
  });

  it('shows the first four pinned bots, linked to their chat or their page, a live one highlighted', () => {
    const pinned = ['b1', 'b2', 'b3', 'b4', 'b5'].map((id, i) => withStatusText(bot(id, { name: `P${i}`, pinned: true, status: i === 1 ? 'live' : 'idle' })));
    update(() => ({ bots: [withStatusText(bot('b0', { name: 'Unpinned' })), ...pinned] }));
    render(<App />);
    const tiles = [...document.querySelectorAll<HTMLAnchorElement>('.pinned-tile')];
    expect(tiles.map((a) => [a.textContent?.replace('bereit', '').replace('telefoniert', ''), a.getAttribute('href')])).toEqual([
      ['P0', '/chat/c1'],
      ['P1', '/bots/b2'],
      ['P2', '/bots/b3'],
      ['P3', '/bots/b4'],
    ]);
    expect(tiles[1].className).toContain('live');
  });

  it('Ctrl+K opens the palette and closes it again; the focus returns', async () => {
    render(<App />);
    const search = screen.getByRole('button', { name: /Suchen oder Befehl/ });
    search.focus();
    key('K', { ctrlKey: true });
    // The palette is loaded the first time it opens.
    await vi.waitFor(() => expect(document.activeElement?.getAttribute('placeholder')).toBe('Bot, Chat oder Aktion suchen'));
    key('k', { ctrlKey: true });
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(document.activeElement).toBe(search);
  });

  it.each([
    ['de', 'Zum Inhalt springen'],
    ['en', 'Skip to content'],
  ] as const)('in %s, the skip link comes before the sidebar and leads past it to the page', (lang, text) => {
    update(() => ({ lang }));
    render(<App />);
    const skip = screen.getByRole('link', { name: text });
    const firstFocusable = document.querySelector('.shell a[href], .shell button');
    expect(firstFocusable).toBe(skip);
    expect(fireEvent.click(skip)).toBe(false);
    expect(document.activeElement).toBe(screen.getByRole('main'));
    expect(location.pathname).toBe('/');
  });

  it('narrow: the tab bar, and the search button everywhere but on chat pages', () => {
    setWidth(false);
    render(<App />);
    expect(screen.queryByRole('complementary')).toBeNull();
    const chats = screen.getByRole('link', { name: /Chats/ });
    expect(chats.textContent).toContain('2');
    expect(screen.getByRole('button', { name: 'Suchen oder Befehl' })).toBeTruthy();
    act(() => navigate('/chat/c1'));
    expect(screen.queryByRole('button', { name: 'Suchen oder Befehl' })).toBeNull();
    expect(chats.getAttribute('aria-current')).toBe('page');
  });
});

describe('limit banner', () => {
  const spend = (eur: number, ok = true): Spend => ({ ok, eur, limitEur: 100 });

  it('absent at 79 %, near at 80 % and hideable; after hiding, 100 % shows over without a hide button', () => {
    render(<App />);
    act(() => update(() => ({ spend: spend(79) })));
    expect(screen.queryByText(/KI-Budget/)).toBeNull();
    act(() => update(() => ({ spend: spend(80) })));
    expect(screen.getByText('80 % des KI-Budgets sind verbraucht: 80,00 € von 100,00 €.')).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Ausblenden' }));
    expect(screen.queryByText(/KI-Budget/)).toBeNull();
    act(() => update(() => ({ spend: spend(90) })));
    expect(screen.queryByText(/KI-Budget/)).toBeNull();
    act(() => update(() => ({ spend: spend(100) })));
    expect(screen.getByText(/Das KI-Budget für diesen Monat ist aufgebraucht/)).toBeTruthy();
    expect(screen.getByRole('link', { name: 'Limit anheben' }).getAttribute('href')).toBe('/settings#ai-spend');
    expect(screen.queryByRole('button', { name: 'Ausblenden' })).toBeNull();
  });
});
