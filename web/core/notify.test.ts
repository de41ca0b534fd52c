import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { applyEvent } from './live';
import { setNotifications, titleWith, watchNeedsYou } from './notify';
import { withStatusText } from './records';
import { NOTIFY_KEY } from './storage';
import { getState, resetState, update } from './store';
import { approval, bot, chat, messagesOf } from './test-fixtures';
import type { Message } from './types';

/** The system's notifications, as the page hands them over. */
let shown: { title: string; body: string; tag: string; onclick: (() => void) | null; close: () => void }[] = [];
let permission: NotificationPermission = 'granted';
let focused = false;

class FakeNotification {
  static get permission() {
    return permission;
  }
  static requestPermission = vi.fn(async () => permission);
  onclick: (() => void) | null = null;
  constructor(title: string, options: NotificationOptions) {
    shown.push({ title, body: options.body ?? '', tag: options.tag ?? '', onclick: null, close: vi.fn() });
    const record = shown[shown.length - 1];
    Object.defineProperty(this, 'onclick', { set: (run) => (record.onclick = run) });
    this.close = record.close;
  }
  close: () => void = () => {};
}

const waiting = (id: string, fields: Partial<Message> = {}): Message => ({
  ...approval(id, 'c1', { title: { de: `Freigabe ${id}`, en: `Approval ${id}` }, ...fields }),
  sentAt: `2025-03-04T10:0${id.length}`,
});
const arrive = (message: Message) => applyEvent({ type: 'message.created', message: { ...message, at: message.sentAt ?? '' } }, () => {});

let stop: () => void = () => {};
function setUp(notifications: boolean, messages: Message[] = []) {
  resetState({
    phase: 'ready',
    me: 'p1',
    notifications,
    workspace: { id: 'w1', name: 'W', timeZone: 'Europe/Berlin', ownerId: 'p1', role: 'owner' },
    bots: [withStatusText(bot('b1', { name: 'Nova' }))],
    chats: [{ ...chat('c1'), unread: 0 }],
    messages: messagesOf(messages),
  });
  stop = watchNeedsYou();
}

beforeEach(() => {
  shown = [];
  permission = 'granted';
  focused = false;
  vi.stubGlobal('Notification', FakeNotification);
  vi.spyOn(document, 'hasFocus').mockImplementation(() => focused);
  history.replaceState(null, '', '/');
});
afterEach(() => {
  stop();
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
  localStorage.clear();
});

describe('notifications of approvals that wait for the person', () => {
  it.each([
    ['turned off', false, false, 'granted', 0],
    ['turned on, app in front', true, true, 'granted', 0],
    ['turned on, app behind', true, false, 'granted', 1],
    ['turned on, permission taken away', true, false, 'denied', 0],
  ] as const)('%s: %i raised', (_, on, inFront, allowed, count) => {
    setUp(on);
    focused = inFront;
    permission = allowed;
    arrive(waiting('a1'));
    expect(shown).toHaveLength(count);
  });

  it('announces each new approval once, with the bot and the title; those waiting at load and those for someone else raise none', () => {
    setUp(true, [waiting('old')]);
    arrive(waiting('a1'));
    arrive(waiting('a2', { decider: 'p2' }));
    arrive({ ...waiting('a1'), body: { de: 'geändert', en: 'changed' } });
    expect(shown.map((n) => [n.title, n.body, n.tag])).toEqual([['Nova braucht deine Freigabe', 'Freigabe a1', 'a1']]);
  });

  it('a click brings the app forward at the card', () => {
    setUp(true);
    const focus = vi.spyOn(window, 'focus').mockImplementation(() => {});
    arrive(waiting('a1'));
    shown[0].onclick?.();
    expect(focus).toHaveBeenCalled();
    expect(shown[0].close).toHaveBeenCalled();
    expect(location.pathname + location.search).toBe('/chat/c1?message=a1');
  });

  it('a workspace switch counts the new workspace’s approvals without announcing them', () => {
    setUp(true);
    update((s) => ({ workspace: { ...s.workspace!, id: 'w2' }, messages: messagesOf([waiting('w2a')]) }));
    expect(shown).toEqual([]);
    expect(document.title).toBe('(1) Ulvarion Marn');
  });
});

describe('the title', () => {
  it('carries the count of approvals waiting for the person', () => {
    expect([0, 1, 12].map(titleWith)).toEqual(['Ulvarion Marn', '(1) Ulvarion Marn', '(12) Ulvarion Marn']);
    setUp(false, [waiting('a1'), waiting('a2', { decider: 'p2' })]);
    expect(document.title).toBe('(1) Ulvarion Marn');
    arrive(waiting('a3'));
    expect(document.title).toBe('(2) Ulvarion Marn');
    arrive({ ...waiting('a1'), state: 'approved' });
    arrive({ ...waiting('a3'), state: 'declined' });
    expect(document.title).toBe('Ulvarion Marn');
  });
});

describe('turning notifications on', () => {
  it.each([
    ['granted', true, 'on'],
    ['denied', false, null],
  ] as const)('with the permission %s, the setting becomes %s', async (answer, on, stored) => {
    setUp(false);
    permission = 'default';
    FakeNotification.requestPermission.mockImplementationOnce(async () => answer);
    await setNotifications(true);
    expect(getState().notifications).toBe(on);
    expect(localStorage.getItem(NOTIFY_KEY)).toBe(stored);
    if (!on) expect(getState().toast?.text).toMatchObject({ en: 'Notifications are blocked. Allow them in the browser settings.' });
  });

  it('off is stored and needs no permission', async () => {
    setUp(true);
    await setNotifications(false);
    expect([getState().notifications, localStorage.getItem(NOTIFY_KEY)]).toEqual([false, 'off']);
  });
});
