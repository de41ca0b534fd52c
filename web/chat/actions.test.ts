import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { decideApproval, deleteGroup, editGroup, loadOlderMessages, markChatRead, openDirectChat, sendMessage } from './actions';
import { applyEvent } from '../core/live';
import { withStatusText } from '../core/records';
import { getState, resetState, update } from '../core/store';
import { approval, bot, chat, messagesOf, routine, text } from '../core/test-fixtures';
import { fakeCloud, json, type FakeCloud } from '../core/test-cloud';

let cloud: FakeCloud;

beforeEach(() => {
  resetState();
  update(() => ({ me: 'p1', chats: [{ ...chat('c1', { members: ['b1', 'p1'] }), unread: 2 }], messages: messagesOf() }));
  cloud = fakeCloud();
  vi.stubGlobal('fetch', cloud.fetch);
});
afterEach(() => vi.unstubAllGlobals());

const list = () => (getState().messages.get('c1')! ?? []).map((m) => [m.id, m.text?.de]);

describe('send message', () => {
  it('shows a temporary copy at once and replaces it with the answer', async () => {
    let answer: (r: Response) => void = () => {};
    cloud.on('POST', '/api/chats/c1/messages', () => new Promise((resolve) => (answer = resolve)));
    const sending = sendMessage('c1', '  Hallo  ');
    const [temporary] = getState().messages.get('c1')!;
    expect(temporary).toMatchObject({ chatId: 'c1', author: 'p1', kind: 'text', text: { de: 'Hallo', en: 'Hallo' } });
    expect(temporary.id).toMatch(/^tmp-\d+$/);
    expect(temporary.at).toMatch(/^\d\d:\d\d$/);
    answer(json({ message: text('m1', 'c1', 'Hallo', 'p1') }));
    expect(await sending).toBe(true);
    expect(list()).toEqual([['m1', 'Hallo']]);
  });

  it('an event that comes before the answer replaces the copy; the answer then replaces it by id', async () => {
    let answer: (r: Response) => void = () => {};
    cloud.on('POST', '/api/chats/c1/messages', () => new Promise((resolve) => (answer = resolve)));
    const sending = sendMessage('c1', 'Hallo');
    applyEvent({ type: 'message.created', message: text('m1', 'c1', 'Hallo', 'p1') }, () => {});
    answer(json({ message: text('m1', 'c1', 'Hallo', 'p1') }));
    await sending;
    expect(list()).toEqual([['m1', 'Hallo']]);
    expect(getState().chats[0].unread).toBe(2);
  });

  it('removes the copy and explains when sending fails', async () => {
    cloud.on('POST', '/api/chats/c1/messages', () => json({ error: 'limit_reached', message: 'Budget aufgebraucht.' }, 402));
    expect(await sendMessage('c1', 'Hallo')).toBe(false);
    expect(list()).toEqual([]);
    expect(getState().toast?.text).toEqual({ de: 'Nachricht nicht gesendet. Budget aufgebraucht.', en: 'Message not sent. Budget aufgebraucht.' });
  });

  it('sends nothing for blank text', async () => {
    await sendMessage('c1', '  \n ');
    expect([cloud.requests(), list()]).toEqual([[], []]);
  });
});

describe('chats', () => {
  it('marks a chat read', () => {
    markChatRead('c1');
    expect(getState().chats[0].unread).toBe(0);
  });

  it('answers a known direct chat without calling, and opens a new one otherwise', async () => {
    cloud.on('POST', '/api/bots/b2/chat', () => json({ chat: chat('c2', { members: ['b2', 'p1'] }) }));
    expect(await openDirectChat('b1')).toBe('c1');
    expect(await openDirectChat('b2')).toBe('c2');
    expect(cloud.requests()).toEqual(['POST /api/bots/b2/chat']);
  });

  it('answers none when the chat cannot be opened', async () => {
    cloud.on('POST', '/api/bots/b2/chat', () => Promise.reject(new TypeError('offline')));
    expect(await openDirectChat('b2')).toBeUndefined();
    expect(getState().toast?.text).toMatchObject({ de: 'Der Chat ließ sich nicht öffnen. Marn Cloud ist gerade nicht erreichbar.' });
  });

  it('deletes a group with its messages', async () => {
    update(() => ({ messages: messagesOf([text('m1', 'c1', 'x')]) }));
    cloud.on('DELETE', '/api/chats/c1', () => new Response(null, { status: 204 }));
    expect(await deleteGroup('c1')).toBe(true);
    expect([getState().chats, getState().messages.entries()]).toEqual([[], []]);
    expect(getState().toast?.text).toEqual({ de: 'Gruppe gelöscht.', en: 'Group deleted.' });
  });

  it("shows the group's new name and bots at once and keeps the cloud's answer", async () => {
    const group = chat('g1', { kind: 'group', title: { de: 'Alt', en: 'Alt' }, topic: { de: 'T', en: 'T' }, members: ['b1', 'p1'] });
    update(() => ({ bots: [withStatusText(bot('b1')), withStatusText(bot('b2'))], chats: [{ ...group, unread: 0 }] }));
    let answer: (r: Response) => void = () => {};
    cloud.on('PATCH', '/api/chats/g1', () => new Promise((resolve) => (answer = resolve)));
    const saving = editGroup('g1', 'Neu', '', ['b2']);
    expect(getState().chats[0]).toEqual({ id: 'g1', kind: 'group', title: { de: 'Neu', en: 'Neu' }, members: ['b2', 'p1'], unread: 0 });
    answer(json({ chat: { ...group, title: { de: 'Neu', en: 'New' }, topic: undefined, members: ['b2', 'p1'] } }));
    expect(await saving).toBe(true);
    expect(getState().chats[0].title).toEqual({ de: 'Neu', en: 'New' });
  });

  it.each([
    ['edit', () => editGroup('g1', 'Neu', 'x', []), 'Nicht gespeichert.'],
    ['delete', () => deleteGroup('g1'), 'Die Gruppe wurde nicht gelöscht.'],
  ])('a refused %s puts the group, its messages and routines back where they were', async (_, act, toast) => {
    const group = { ...chat('g1', { kind: 'group', members: ['b1', 'p1'] }), unread: 1 };
    const before = { chats: [getState().chats[0], group], messages: messagesOf([text('m1', 'g1', 'x')]), routines: [routine('r1', { chatId: 'g1' })] };
    update(() => before);
    cloud.on('PATCH', '/api/chats/g1', () => json({ error: 'invalid_input' }, 400));
    cloud.on('DELETE', '/api/chats/g1', () => json({ error: 'forbidden' }, 403));
    const acting = act();
    expect(getState().chats).not.toEqual(before.chats);
    expect(await acting).toBe(false);
    expect([getState().chats, getState().messages.get('g1'), getState().routines]).toEqual([before.chats, before.messages.get('g1'), before.routines]);
    expect(getState().toast?.text).toMatchObject({ de: expect.stringMatching(new RegExp(`^${toast}`)) });
  });

  it('loads older messages in front, skipping those already there', async () => {
    update(() => ({
      messages: messagesOf([
        { ...text('tmp-1', 'c1', 'x'), sentAt: undefined },
        { ...text('m5', 'c1', 'y'), sentAt: 'T5' },
      ]),
    }));
    cloud.on('GET', '/api/chats/c1/messages?before=T5', () => json({ messages: [text('m3', 'c1', 'a'), text('m5', 'c1', 'y')] }));
    expect(await loadOlderMessages('c1')).toBe(1);
    expect(list().map(([id]) => id)).toEqual(['m3', 'tmp-1', 'm5']);
  });
});

describe('decide approval', () => {
  const pending = approval('a1', 'c1', { approvalId: 'ap/1' });

  it.each([
    ['expired', 410, 'approved'],
    ['already_decided', 409, 'approved'],
    ['forbidden', 403, 'pending'],
  ])('a refusal with %s leaves the approval %s and explains', async (code, status, state) => {
    update(() => ({ messages: messagesOf([pending]) }));
    cloud.on('POST', '/api/approvals/ap%2F1', () => json({ error: code }, status));
    await decideApproval('a1', 'approve');
    expect(getState().messages.get('c1')![0].state).toBe(state);
    expect(getState().toast?.text).toMatchObject({ en: expect.stringMatching(/^The decision did not go through\./) });
  });

  it('marks the decision at once and sends it', async () => {
    update(() => ({ messages: messagesOf([pending]) }));
    cloud.on('POST', '/api/approvals/ap%2F1', (init) => (JSON.parse(String(init.body)).decision === 'decline' ? json({}) : json({}, 400)));
    await decideApproval('a1', 'decline');
    expect(getState().messages.get('c1')![0]).toMatchObject({ state: 'declined', decidedBy: 'p1' });
    expect(getState().toast).toBeNull();
  });

  it('ignores approvals that are not pending', async () => {
    update(() => ({ messages: messagesOf([{ ...pending, state: 'approved' }]) }));
    await decideApproval('a1', 'decline');
    expect(cloud.requests()).toEqual([]);
  });
});
