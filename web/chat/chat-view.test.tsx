import type { LiveEvent } from '@marn/contract';
import { act, cleanup, fireEvent, render, screen, waitFor, within } from '@testing-library/preact';
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { applyEvent } from '../core/live';
import { withStatusText } from '../core/records';
import { getState, resetState, update } from '../core/store';
import { fakeCloud, json, type FakeCloud } from '../core/test-cloud';
import { bot, chat, messagesOf, text } from '../core/test-fixtures';
import type { Message } from '../core/types';
import { ChatView } from './chat-view';
import { MARK_MS } from './message-list';

let cloud: FakeCloud;
/** A live event; no test here refreshes the workspace. */
const apply = (e: LiveEvent) => applyEvent(e, () => {});

const ROW_PX = 50;
const VIEW_PX = 400;

// happy-dom lays nothing out: the list is as high as its rows.
function fakeLayout() {
  const rows = (el: HTMLElement) => el.querySelectorAll('article').length * ROW_PX;
  vi.spyOn(HTMLElement.prototype, 'scrollHeight', 'get').mockImplementation(function (this: HTMLElement) {
    return this.classList.contains('message-scroll') ? rows(this) : 0;
  });
  vi.spyOn(HTMLElement.prototype, 'clientHeight', 'get').mockImplementation(function (this: HTMLElement) {
    return this.classList.contains('message-scroll') ? VIEW_PX : 0;
  });
  vi.stubGlobal('requestAnimationFrame', (run: () => void) => setTimeout(run, 0));
}

function setUp(kind: 'bot' | 'group', messages: Message[] = []) {
  resetState({
    phase: 'ready',
    me: 'p1',
    people: [{ id: 'p1', name: 'Grace Hopper', email: '', initials: 'GH', role: 'owner' }],
    bots: [
      withStatusText(bot('b1', { name: 'Ada', role: { de: 'Recherche', en: 'Research' } })),
      withStatusText(bot('b2', { name: 'Adam' })),
      withStatusText(bot('b3', { name: 'Nova' })),
    ],
    chats: [{ ...chat('c1', { kind, title: { de: 'Plan', en: 'Plan' }, members: kind === 'group' ? ['p1', 'b1', 'b2'] : ['b1', 'p1'] }), unread: 3 }],
    messages: messagesOf(messages),
  });
  history.replaceState(null, '', '/chat/c1');
  render(<ChatView chatId="c1" />);
}

// What opens on first use is fetched here once, so that no test waits out its first transform on a loaded machine.
beforeAll(() => import('./details/details-pane'));

beforeEach(() => {
  vi.restoreAllMocks();
  cloud = fakeCloud();
  vi.stubGlobal('fetch', cloud.fetch);
  fakeLayout();
});
afterEach(() => {
  cleanup();
  vi.unstubAllGlobals();
});

const box = () => screen.getByRole('textbox') as HTMLTextAreaElement;
const type = (value: string) => fireEvent.input(box(), { target: { value } });
const press = (key: string, init: KeyboardEventInit = {}) => fireEvent.keyDown(box(), { key, ...init });
const options = () =>
  screen.queryAllByRole('option').map((o) => `${o.getAttribute('aria-selected') === 'true' ? '>' : ''}${o.querySelector('strong')?.textContent}`);
const sent = () => cloud.fetch.mock.calls.filter(([url]) => String(url).endsWith('/messages')).map(([, init]) => JSON.parse(String(init?.body)).text);

describe('composer', () => {
  it('Enter sends and empties the draft; Shift+Enter and Enter while composing do not', () => {
    setUp('bot');
    cloud.on('POST', '/api/chats/c1/messages', () => new Promise(() => {}));
    type('Hallo');
    press('Enter', { shiftKey: true });
    fireEvent.keyDown(box(), { key: 'Enter', isComposing: true });
    expect(sent()).toEqual([]);
    press('Enter');
    expect(sent()).toEqual(['Hallo']);
    expect(box().value).toBe('');
    expect(screen.getByText('Hallo').closest('article')?.className).toContain('temporary');
  });

  it('sends only the first 8000 characters of a longer draft, trimmed, and accepts no more when typing', () => {
    setUp('bot');
    cloud.on('POST', '/api/chats/c1/messages', () => new Promise(() => {}));
    expect(box().maxLength).toBe(8000);
    type(` ${'x'.repeat(8998)} `);
    press('Enter');
    expect(sent()).toEqual(['x'.repeat(7999)]);
  });

  it('a blank draft cannot be sent', () => {
    setUp('bot');
    type('   ');
    expect((screen.getByRole('button', { name: 'Senden' }) as HTMLButtonElement).disabled).toBe(true);
    press('Enter');
    expect(sent()).toEqual([]);
  });

  it('in a group, @ad offers Ada and Adam; the keys wrap and Enter inserts with a space', () => {
    setUp('group');
    expect(box().getAttribute('aria-label')).toBe('Nachricht an Plan, @ für einen Bot');
    type('Frag @ad');
    expect(options()).toEqual(['>Ada', 'Adam']);
    press('ArrowUp');
    expect(options()).toEqual(['Ada', '>Adam']);
    press('ArrowDown');
    expect(options()).toEqual(['>Ada', 'Adam']);
    press('ArrowDown');
    type('Frag @ada');
    expect(options()).toEqual(['>Ada', 'Adam']);
    press('Tab');
    expect(box().value).toBe('Frag @Ada ');
    expect(options()).toEqual([]);
    press('Enter');
    expect(sent()).toEqual(['Frag @Ada']);
  });

  // The cloud's refusal and no network at all, each answered once the test lets it.
  const failures: [string, () => Response | Promise<Response>][] = [
    ['a server error', () => json({ error: 'internal', message: 'Something went wrong on the server.' }, 500)],
    ['no network', () => Promise.reject(new TypeError('Failed to fetch'))],
  ];

  /** Holds the send's answer back until the test lets the failure through. */
  const holdSend = (failure: () => Response | Promise<Response>) => {
    let answer: () => void = () => {};
    cloud.on(
      'POST',
      '/api/chats/c1/messages',
      () => new Promise<Response>((resolve, reject) => (answer = () => Promise.resolve().then(failure).then(resolve, reject))),
    );
    return () => answer();
  };

  it.each(failures)('a text that fails to send (%s) goes back into the composer, ahead of what was typed since', async (_case, failure) => {
    setUp('bot');
    const answer = holdSend(failure);
    type('  Bitte prüf den Vertrag  ');
    press('Enter');
    expect(box().value).toBe('');
    type('Und danach');
    await act(async () => answer());
    await vi.waitFor(() => expect(box().value).toBe('Bitte prüf den Vertrag\nUnd danach'));
    expect(getState().toast?.text).toMatchObject({ de: expect.stringMatching(/^Nachricht nicht gesendet\./) });
    expect(screen.queryByText('Bitte prüf den Vertrag')).toBeNull();
  });

  it.each(failures)('a text that fails to send (%s) after the chat was left is back when the chat opens again', async (_case, failure) => {
    setUp('bot');
    const answer = holdSend(failure);
    type('Ruf den Kunden an');
    press('Enter');
    cleanup();
    await act(async () => answer());
    await vi.waitFor(() => expect(getState().toast).not.toBeNull());
    render(<ChatView chatId="c1" />);
    expect(box().value).toBe('Ruf den Kunden an');
  });

  it('in a direct chat no suggestions are offered', () => {
    setUp('bot');
    expect(box().getAttribute('aria-label')).toBe('Nachricht an Plan');
    type('@ad');
    expect(options()).toEqual([]);
  });

  it('"Anders machen" in a group addresses the asking bot in the composer', () => {
    setUp('group', [
      { ...text('m1', 'c1', ''), kind: 'approval', state: 'pending', decider: '', title: { de: 'T', en: 'T' }, approveLabel: { de: 'Ja', en: 'Yes' } },
    ]);
    fireEvent.click(screen.getByRole('button', { name: 'Anders machen' }));
    expect(box().value).toBe('@Ada ');
    expect(document.activeElement).toBe(box());
  });
});

describe('message list', () => {
  const many = (n: number, from = 0) =>
    Array.from({ length: n }, (_, i) => ({
      ...text(`m${from + i}`, 'c1', `Nachricht ${from + i}`),
      sentAt: `2025-03-04T09:${String(from + i).padStart(4, '0')}`,
    }));

  it('draws rows compact after a text by the same author, mentions as chips, and former members', () => {
    setUp('group', [text('m1', 'c1', 'Erste', 'b1'), text('m2', 'c1', 'Zweite an @nova und @niemand', 'b1'), text('m3', 'c1', 'Von früher', 'gone')]);
    const rows = screen.getAllByRole('article');
    expect(rows.map((r) => r.className)).toEqual(['message', 'message compact', 'message']);
    expect(rows[0].textContent).toContain('Recherche');
    expect(rows[1].querySelector('.mention')?.textContent).toBe('Nova');
    expect(rows[1].textContent).toContain('@niemand');
    expect(rows[2].textContent).toContain('Ehemaliges Mitglied');
    expect(rows[2].querySelector('.person-avatar')?.textContent).toBe('?');
  });

  it('a long chat draws every row in order and redraws a change anywhere in it, the next row included', () => {
    setUp('bot', many(601));
    const rows = () => screen.getAllByRole('article');
    expect(rows().length).toBe(601);
    const picks = [0, 499, 500, 600];
    expect(picks.map((i) => rows()[i].textContent)).toEqual(picks.map((i) => expect.stringContaining(`Nachricht ${i}`)));
    act(() => {
      apply({ type: 'message.delta', id: 'm3', text: ' und mehr' });
      apply({ type: 'message.updated', message: { ...text('m499', 'c1', 'Von Adam', 'b2'), at: '2025-03-04T09:0499' } });
      apply({ type: 'message.created', message: { ...text('m601', 'c1', 'Die neueste'), at: '2025-03-04T10:00:00Z' } });
    });
    expect(rows()[3].textContent).toContain('Nachricht 3 und mehr');
    expect([498, 499, 500, 501].map((i) => rows()[i].className)).toEqual(['message compact', 'message', 'message', 'message compact']);
    expect(rows().at(-1)?.textContent).toContain('Die neueste');
  }, 15_000); // 601 rows and their buttons take happy-dom a few seconds on a busy machine

  it('marks the chat read when it opens and when messages arrive', () => {
    setUp('bot', [text('m1', 'c1', 'Hallo')]);
    expect(getState().chats[0].unread).toBe(0);
    act(() => update((s) => ({ chats: s.chats.map((c) => ({ ...c, unread: 1 })) })));
    act(() => apply({ type: 'message.created', message: { ...text('m2', 'c1', 'Noch was'), at: '2025-03-04T10:00:00Z' } }));
    expect(getState().chats[0].unread).toBe(0);
  });

  it('99 messages offer no older ones; 100 do, and a load that brings 40 ends paging and keeps the view in place', async () => {
    setUp('bot', many(99, 200));
    expect(screen.queryByRole('button', { name: 'Ältere Nachrichten laden' })).toBeNull();
    cleanup();
    setUp('bot', many(100, 200));
    let answer: (r: Response) => void = () => {};
    cloud.on('GET', `/api/chats/c1/messages?before=${encodeURIComponent('2025-03-04T09:0200')}`, () => new Promise((resolve) => (answer = resolve)));
    const scroller = document.querySelector('.message-scroll') as HTMLElement;
    scroller.scrollTop = 120;
    fireEvent.click(screen.getByRole('button', { name: 'Ältere Nachrichten laden' }));
    expect((screen.getByRole('button', { name: 'Lädt …' }) as HTMLButtonElement).disabled).toBe(true);
    await act(async () => answer(json({ messages: many(40, 100).map((m) => ({ ...m, at: m.sentAt })) })));
    await vi.waitFor(() => expect(scroller.scrollTop).toBe(120 + 40 * ROW_PX));
    expect(screen.getAllByRole('article')).toHaveLength(140);
    expect(screen.queryByRole('button', { name: /Ältere Nachrichten|Lädt/ })).toBeNull();
  });

  it('follows a growing reply at the bottom, and leaves a person who scrolled up where they are', () => {
    setUp('bot', many(20));
    const scroller = document.querySelector('.message-scroll') as HTMLElement;
    const follow = vi.fn();
    scroller.scrollTo = follow as typeof scroller.scrollTo;
    const bottom = 20 * ROW_PX - VIEW_PX;
    expect(scroller.scrollTop).toBe(20 * ROW_PX);

    scroller.scrollTop = bottom;
    act(() => apply({ type: 'message.created', message: { ...text('r1', 'c1', ''), at: '2025-03-04T10:00:00Z' } }));
    act(() => apply({ type: 'message.delta', id: 'r1', text: 'Ich ' }));
    expect(follow).toHaveBeenCalledTimes(2);

    scroller.scrollTop = bottom - 500;
    act(() => apply({ type: 'message.created', message: { ...text('r2', 'c1', 'Noch eine'), at: '2025-03-04T10:01:00Z' } }));
    expect(follow).toHaveBeenCalledTimes(2);
  });

  it('scrolled up, new messages from others show a pill that scrolls to the first of them; reaching the bottom hides it', () => {
    setUp('bot', many(20));
    const scroller = document.querySelector('.message-scroll') as HTMLElement;
    scroller.scrollTo = vi.fn() as typeof scroller.scrollTo;
    const shown: string[] = [];
    vi.spyOn(HTMLElement.prototype, 'scrollIntoView').mockImplementation(function (this: HTMLElement) {
      shown.push(this.dataset.message ?? '');
    });
    const pill = () => screen.queryByRole('button', { name: 'Neue Nachrichten' });
    scroller.scrollTop = 20 * ROW_PX - VIEW_PX - 500;
    act(() => apply({ type: 'message.created', message: { ...text('mine', 'c1', 'Von mir', 'p1'), at: '2025-03-04T10:00:00Z' } }));
    expect(pill()).toBeNull();
    act(() => apply({ type: 'message.created', message: { ...text('r1', 'c1', 'Erste neue'), at: '2025-03-04T10:01:00Z' } }));
    act(() => apply({ type: 'message.created', message: { ...text('r2', 'c1', 'Zweite neue'), at: '2025-03-04T10:02:00Z' } }));
    fireEvent.click(pill()!);
    expect(shown[0]).toBe('r1');
    expect(pill()).toBeNull();

    act(() => apply({ type: 'message.created', message: { ...text('r3', 'c1', 'Dritte'), at: '2025-03-04T10:03:00Z' } }));
    expect(pill()).toBeTruthy();
    scroller.scrollTop = scroller.scrollHeight - VIEW_PX;
    fireEvent.scroll(scroller);
    expect(pill()).toBeNull();
  });

  it('an address naming a message scrolls to it, marks it, and drops the name from the address', async () => {
    const shown: string[] = [];
    vi.spyOn(HTMLElement.prototype, 'scrollIntoView').mockImplementation(function (this: HTMLElement) {
      shown.push(this.dataset.message ?? '');
    });
    resetState({ phase: 'ready', me: 'p1', chats: [{ ...chat('c1'), unread: 0 }], messages: messagesOf(many(30)) });
    history.replaceState(null, '', '/chat/c1?message=m7');
    render(<ChatView chatId="c1" />);
    const row = document.querySelector('[data-message="m7"]')!;
    expect(shown[0]).toBe('m7');
    expect(row.classList.contains('marked')).toBe(true);
    expect(location.pathname + location.search).toBe('/chat/c1');
    await vi.waitFor(() => expect(row.classList.contains('marked')).toBe(false), { timeout: MARK_MS + 1000 });
  });

  it('at the bottom, a new message taller than the follow distance is followed too', () => {
    setUp('bot', many(20));
    const scroller = document.querySelector('.message-scroll') as HTMLElement;
    const follow = vi.fn();
    scroller.scrollTo = follow as typeof scroller.scrollTo;
    scroller.scrollTop = 20 * ROW_PX - VIEW_PX;
    // Five rows arrive in one change: 250 px more below the view.
    act(() => update((s) => ({ messages: s.messages.with('c1', [...(s.messages.get('c1') ?? []), ...many(5, 20)]) })));
    expect(follow).toHaveBeenCalledTimes(1);
  });

  it.each([
    [false, 'smooth'],
    [true, 'instant'],
  ])('following glides, and jumps when the person asked for reduced motion (%s)', (reduced, behavior) => {
    vi.stubGlobal('matchMedia', (query: string) => ({
      matches: reduced && query === '(prefers-reduced-motion: reduce)',
      addEventListener() {},
      removeEventListener() {},
    }));
    setUp('bot', many(20));
    const scroller = document.querySelector('.message-scroll') as HTMLElement;
    const follow = vi.fn();
    scroller.scrollTo = follow as typeof scroller.scrollTo;
    scroller.scrollTop = 20 * ROW_PX - VIEW_PX;
    act(() => apply({ type: 'message.created', message: { ...text('r1', 'c1', 'Neu'), at: '2025-03-04T10:00:00Z' } }));
    expect(follow).toHaveBeenCalledWith({ top: 21 * ROW_PX, behavior });
  });

  it('an empty direct chat introduces its bot; an empty group tells how to address bots', () => {
    setUp('bot');
    expect(screen.getByRole('heading', { name: 'Schreib Ada deine erste Aufgabe' })).toBeTruthy();
    expect(screen.getByText('Ada denkt mit Claude und sucht im Web.')).toBeTruthy();
    cleanup();
    setUp('group');
    expect(screen.getByText(/^Sprich einen Bot mit @ an, zum Beispiel @Ada\. Die Bots geben sich/)).toBeTruthy();
  });
});

describe('chat view', () => {
  it('opening a chat puts the focus in its composer', () => {
    setUp('group');
    expect(document.activeElement).toBe(box());
  });

  it.each([
    ['from 80rem the details stand beside the chat, without a button', true],
    ['below it the header opens them in a sheet, which reopens on the pane chosen before', false],
  ])('%s', async (_, wide) => {
    vi.stubGlobal('matchMedia', (query: string) => ({ matches: wide && query === '(min-width: 80rem)', addEventListener() {}, removeEventListener() {} }));
    setUp('bot');
    const button = screen.queryByRole('button', { name: 'Details anzeigen' });
    if (wide) {
      expect(button).toBeNull();
      const details = screen.getByRole('complementary', { name: 'Details' });
      await waitFor(() => expect(details.querySelector('[role=radiogroup]')).toBeTruthy());
      return;
    }
    expect(screen.queryByRole('complementary', { name: 'Details' })).toBeNull();
    fireEvent.click(button!);
    fireEvent.click(await within(screen.getByRole('dialog', { name: 'Plan' })).findByRole('radio', { name: 'Anrufe' }));
    fireEvent.click(screen.getByRole('button', { name: 'Schließen' }));
    expect(screen.queryByRole('dialog')).toBeNull();
    fireEvent.click(button!);
    expect(screen.getByRole('radio', { name: 'Anrufe' }).getAttribute('aria-checked')).toBe('true');
  });

  it('an unknown chat says it no longer exists', () => {
    resetState({ phase: 'ready' });
    render(<ChatView chatId="gone" />);
    expect(screen.getByRole('heading', { name: 'Diesen Chat gibt es nicht mehr' })).toBeTruthy();
    expect(screen.getByRole('link', { name: 'Zur Übersicht' }).getAttribute('href')).toBe('/');
  });
});
