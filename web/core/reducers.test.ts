import type { TranscriptTurn } from '@marn/contract';
import { beforeEach, describe, expect, it } from 'vitest';
import { patchMessage, removeBot, upsertBot, upsertCall, upsertChat, upsertMessage, appendMessage } from './reducers';
import { normalizeMessage, withStatusText } from './records';
import { pendingApprovals } from './selectors';
import { getState, resetState, update } from './store';
import { approval, bot, call, chat, messagesOf, routine, text } from './test-fixtures';

function setVisibility(state: 'visible' | 'hidden') {
  Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => state });
}

const ids = (chatId = 'c1') => (getState().messages.get(chatId) ?? []).map((m) => m.id);

beforeEach(() => {
  resetState();
  update(() => ({
    me: 'p1',
    chats: [
      { ...chat('c1'), unread: 0 },
      { ...chat('c2'), unread: 0 },
    ],
  }));
  history.replaceState(null, '', '/');
  setVisibility('visible');
});

describe('upsertMessage', () => {
  it('replaces the oldest temporary copy with the same text, once per server message', () => {
    appendMessage({ ...text('tmp-1001', 'c1', 'ok', 'p1'), sentAt: undefined });
    appendMessage({ ...text('tmp-1002', 'c1', 'ok', 'p1'), sentAt: undefined });
    upsertMessage(normalizeMessage(text('m1', 'c1', 'ok', 'p1')));
    expect(ids()).toEqual(['m1', 'tmp-1002']);
    upsertMessage(normalizeMessage(text('m2', 'c1', 'ok', 'p1')));
    upsertMessage(normalizeMessage(text('m1', 'c1', 'ok', 'p1'))); // the event after the answer
    expect(ids()).toEqual(['m1', 'm2']);
  });

  it('does not take a temporary copy for a message of someone else or of another kind', () => {
    appendMessage(text('tmp-1001', 'c1', 'ok', 'p1'));
    upsertMessage(normalizeMessage(text('m1', 'c1', 'ok', 'b1')));
    upsertMessage({ ...normalizeMessage(text('m2', 'c1', 'ok', 'p1')), kind: 'note' });
    expect(ids()).toEqual(['tmp-1001', 'm1', 'm2']);
  });

  it.each([
    ['looking at the chat', '/chat/c1', 'visible', 'b1', 0],
    ['the page hidden', '/chat/c1', 'hidden', 'b1', 1],
    ['another chat open', '/chat/c2', 'visible', 'b1', 1],
    ['another page open', '/bots', 'visible', 'b1', 1],
    ['own message elsewhere', '/', 'visible', 'p1', 0],
  ] as const)('unread with %s', (_name, path, visibility, author, unread) => {
    history.replaceState(null, '', path);
    setVisibility(visibility);
    upsertMessage(normalizeMessage(text('m9', 'c1', 'neu', author)));
    expect(getState().chats.find((c) => c.id === 'c1')?.unread).toBe(unread);
  });

  it('a replaced message does not count as unread again', () => {
    upsertMessage(normalizeMessage(text('m1', 'c1', 'a')));
    upsertMessage(normalizeMessage(text('m1', 'c1', 'ab')));
    expect(getState().chats[0].unread).toBe(1);
    expect(getState().messages.get('c1')![0].text?.de).toBe('ab');
  });
});

describe('normalizeMessage', () => {
  it('moves the timestamp to sentAt and writes the local clock time into at', () => {
    const local = new Date(2025, 2, 4, 7, 5).toISOString();
    expect(normalizeMessage(text('m1', 'c1', 'x', 'b1', local))).toMatchObject({ sentAt: local, at: '07:05' });
  });
});

describe('patchMessage', () => {
  it('finds messages across chats, also after others were added in front', () => {
    update(() => ({ messages: messagesOf([text('a', 'c1', '1')], [text('b', 'c2', '2')]) }));
    patchMessage('b', (m) => ({ ...m, state: 'approved' }));
    update((s) => ({ messages: s.messages.with('c2', [text('z', 'c2', '0'), ...s.messages.get('c2')!]) }));
    patchMessage('b', (m) => ({ ...m, state: 'declined' }));
    patchMessage('unknown', () => {
      throw new Error('must not run');
    });
    expect(
      getState()
        .messages.get('c2')!
        .map((m) => [m.id, m.state]),
    ).toEqual([
      ['z', undefined],
      ['b', 'declined'],
    ]);
  });
});

describe('upsertBot', () => {
  it('keeps the known status, derives it for a new bot, and renames its direct chats', () => {
    update(() => ({ bots: [withStatusText(bot('b1', { status: 'working' }))], chats: [{ ...chat('c1', { members: ['b1', 'p1'] }), unread: 2 }] }));
    upsertBot(bot('b1', { name: 'Nova', status: 'idle' }));
    upsertBot(bot('b2', { status: 'live' }));
    const [first, second] = getState().bots;
    expect([first.name, first.status, first.statusText.de]).toEqual(['Nova', 'working', 'arbeitet']);
    expect(second.statusText).toEqual({ de: 'telefoniert', en: 'on a call' });
    expect(getState().chats[0]).toMatchObject({ title: { de: 'Nova', en: 'Nova' }, unread: 2 });
  });
});

describe('upsertChat and upsertCall', () => {
  it('keeps the unread count of a known chat and starts a new one at its own count or 0', () => {
    update(() => ({ chats: [{ ...chat('c1'), unread: 4 }] }));
    upsertChat({ ...chat('c1', { title: { de: 'Neu', en: 'New' } }), unread: 0 });
    upsertChat(chat('c3'));
    expect(getState().chats.map((c) => [c.id, c.title.de, c.unread])).toEqual([
      ['c1', 'Neu', 4],
      ['c3', 'c3', 0],
    ]);
  });

  const turn = (words: string): TranscriptTurn => ({ who: 'other', text: { de: words, en: words } });
  it.each<[string, TranscriptTurn[] | undefined, TranscriptTurn[]]>([
    ['an empty transcript keeps the old one', [], [turn('hallo')]],
    ['a missing transcript keeps the old one', undefined, [turn('hallo')]],
    ['a new transcript wins', [turn('neu')], [turn('neu')]],
  ])('%s', (_name, transcript, expected) => {
    const result = { de: 'Termin steht', en: 'Appointment set' };
    update(() => ({ calls: [call('k1', { transcript: [turn('hallo')], result })] }));
    upsertCall(call('k1', { transcript, state: 'live' }));
    expect(getState().calls[0]).toMatchObject({ state: 'live', result, transcript: expected });
  });

  it('puts a new call first', () => {
    update(() => ({ calls: [call('k1')] }));
    upsertCall(call('k2'));
    expect(getState().calls.map((c) => c.id)).toEqual(['k2', 'k1']);
  });
});

describe('removeBot', () => {
  it('removes the bot, its listed chats with their messages, its memberships and routines', () => {
    update(() => ({
      bots: [withStatusText(bot('b1')), withStatusText(bot('b2'))],
      chats: [
        { ...chat('c1', { members: ['b1', 'p1'] }), unread: 0 },
        { ...chat('g1', { kind: 'group', members: ['b1', 'b2', 'p1'] }), unread: 0 },
      ],
      messages: messagesOf([text('m1', 'c1', 'x')], [text('m2', 'g1', 'y')]),
      routines: [routine('r1', { botId: 'b1' }), routine('r2', { botId: 'b2' })],
    }));
    removeBot('b1', ['c1']);
    const s = getState();
    expect(s.bots.map((b) => b.id)).toEqual(['b2']);
    expect(s.chats.map((c) => [c.id, c.members])).toEqual([['g1', ['b2', 'p1']]]);
    expect(s.messages.entries().map(([chatId]) => chatId)).toEqual(['g1']);
    expect(s.routines.map((r) => r.id)).toEqual(['r2']);
  });
});

describe('pendingApprovals', () => {
  it('lists pending approvals for the person or for anyone, and follows changes', () => {
    update(() => ({
      messages: messagesOf(
        [approval('a1', 'c1'), approval('a2', 'c1', { decider: 'p2' }), approval('a3', 'c1', { state: 'approved' })],
        [approval('a4', 'c2', { decider: 'p1' })],
      ),
    }));
    expect(pendingApprovals(getState()).map((m) => m.id)).toEqual(['a1', 'a4']);
    patchMessage('a1', (m) => ({ ...m, state: 'declined' }));
    expect(pendingApprovals(getState()).map((m) => m.id)).toEqual(['a4']);
  });

  it('lists them in the order they arrived across chats, also after a bootstrap', () => {
    const approval = (id: string, chatId: string, at: string) => normalizeMessage({ ...text(id, chatId, '', 'b1', at), kind: 'approval', state: 'pending' });
    const arrivals = [
      approval('a1', 'c1', '2025-03-04T09:00:00.000Z'),
      approval('b1', 'c2', '2025-03-04T09:01:00.000Z'),
      approval('a2', 'c1', '2025-03-04T09:02:00.000Z'),
    ];
    arrivals.forEach(upsertMessage);
    expect(pendingApprovals(getState()).map((m) => m.id)).toEqual(['a1', 'b1', 'a2']);
    // A bootstrap hands the messages over chat by chat.
    update(() => ({ messages: messagesOf([arrivals[0], arrivals[2]], [arrivals[1]]) }));
    expect(pendingApprovals(getState()).map((m) => m.id)).toEqual(['a1', 'b1', 'a2']);
  });
});
