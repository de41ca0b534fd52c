import type { BrowserControl, BrowserFrame, LiveEvent, Role, Spend } from '@marn/contract';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { eventOf } from './events';
import { applyEvent } from './live';
import { withStatusText } from './records';
import { batch, getState, resetState, update } from './store';
import { bootstrap, resetStore } from './session';
import { bot, bootstrapRecord, chat, computer, messagesOf, routine, text, vaultEntry } from './test-fixtures';
import { fakeCloud, json, type FakeCloud } from './test-cloud';

let cloud: FakeCloud;
const reload = vi.fn();
const apply = (e: LiveEvent) => applyEvent(e, reload);

beforeEach(() => {
  vi.useFakeTimers();
  localStorage.clear();
  reload.mockReset();
  resetState();
  cloud = fakeCloud();
  vi.stubGlobal('fetch', cloud.fetch);
  update(() => ({
    me: 'p1',
    workspace: { id: 'w1', name: 'W', timeZone: 'Asia/Tokyo', ownerId: 'p1', role: 'owner' },
    bots: [withStatusText(bot('b1'))],
    chats: [{ ...chat('c1', { members: ['b1', 'p1'] }), unread: 0 }],
    messages: messagesOf([text('m1', 'c1', 'Hal'), { ...text('s1', 'c1', 'x'), kind: 'steps' }]),
  }));
});
afterEach(() => {
  resetStore('signed-out');
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

const message = (id: string) =>
  getState()
    .messages.get('c1')!
    .find((m) => m.id === id);

describe('messages', () => {
  it('grows a text piece by piece and sets the final text in both languages', () => {
    apply({ type: 'message.delta', id: 'm1', text: 'lo' });
    apply({ type: 'message.delta', id: 'm1', text: ' Welt' });
    expect(message('m1')?.text).toEqual({ de: 'Hallo Welt', en: 'Hallo Welt' });
    apply({ type: 'message.done', id: 'm1', text: 'Hallo, Welt!' });
    expect(message('m1')?.text).toEqual({ de: 'Hallo, Welt!', en: 'Hallo, Welt!' });
  });

  it('changes in place only what its own batch copied: the states views were told of keep their texts', () => {
    const delta = (piece: string) => apply({ type: 'message.delta', id: 'm1', text: piece });
    const seen = getState();
    const seenList = seen.messages.get('c1')!;
    batch(() => {
      delta('lo');
      delta(' Welt');
    });
    const after = getState();
    expect([seenList[0].text?.de, seen.messages.get('c1'), message('m1')?.text?.de]).toEqual(['Hal', seenList, 'Hallo Welt']);
    batch(() => delta('!'));
    expect([after.messages.get('c1')![0].text?.de, message('m1')?.text?.de]).toEqual(['Hallo Welt', 'Hallo Welt!']);
    delta('?');
    expect([after.messages.get('c1')![0].text?.de, message('m1')?.text?.de]).toEqual(['Hallo Welt', 'Hallo Welt!?']);
  });

  it('leaves unknown messages and other kinds alone', () => {
    const before = getState().messages;
    apply({ type: 'message.delta', id: 'nope', text: 'x' });
    apply({ type: 'message.done', id: 's1', text: 'x' });
    expect(getState().messages).toBe(before);
  });

  it('normalises a created message and counts it unread', () => {
    apply({ type: 'message.created', message: text('m2', 'c1', 'Neu', 'b1', '2025-03-04T09:05:00Z') });
    expect(message('m2')?.sentAt).toBe('2025-03-04T09:05:00Z');
    expect(getState().chats[0].unread).toBe(1);
  });
});

describe('records', () => {
  const report = routine('r1');
  const cases: [LiveEvent, () => unknown, unknown][] = [
    [{ type: 'bot.status', botId: 'b1', status: 'waiting' }, () => getState().bots[0].statusText.de, 'wartet auf dich'],
    [{ type: 'chat.deleted', chatId: 'c1' }, () => [getState().chats.length, getState().messages.get('c1')], [0, undefined]],
    [{ type: 'bot.deleted', botId: 'b1', chatIds: ['c1'] }, () => [getState().bots.length, getState().chats.length], [0, 0]],
    [{ type: 'routine.updated', routine: report }, () => getState().routines, [report]],
    [{ type: 'computer.updated', computer: computer('k1') }, () => getState().computers, [computer('k1')]],
  ];
  it.each(cases)('%o', (event, read, expected) => {
    apply(event);
    expect(read()).toEqual(expected);
  });

  it('passes over event types it does not know', () => {
    const before = getState();
    const event = eventOf('event: marn\ndata: {"type":"unknown.thing","botId":"b1"}');
    expect(event).not.toBeNull();
    if (event) apply(event);
    expect(getState()).toBe(before);
    expect(reload).not.toHaveBeenCalled();
  });

  it('removes deleted routines and computers', () => {
    update(() => ({ routines: [report], computers: [computer('k1'), computer('k2')] }));
    apply({ type: 'routine.deleted', id: 'r1' });
    apply({ type: 'computer.deleted', id: 'k1' });
    expect([getState().routines, getState().computers]).toEqual([[], [computer('k2')]]);
  });

  it('keeps the last 400 lines of command output per computer', () => {
    for (let i = 0; i < 401; i++) apply({ type: 'computer.output', computerId: 'k1', jobId: 'j', stream: 'out', data: `line ${i}` });
    const lines = getState().terminal.k1;
    expect([lines.length, lines[0], lines[399].data]).toEqual([400, { jobId: 'j', stream: 'out', data: 'line 1' }, 'line 400']);
  });

  it('sets frame and control only for a browser state the store holds', () => {
    const frame: BrowserFrame = { url: 'https://example.org', title: 'Beispiel', at: 7, by: { kind: 'bot', id: 'b1' } };
    const control: BrowserControl = { accountId: 'p1', name: 'Ada' };
    update(() => ({ browser: { k1: { frame: null, control: null, maySteer: true } } }));
    apply({ type: 'browser.frame', computerId: 'k1', frame });
    apply({ type: 'browser.control', computerId: 'k1', control });
    apply({ type: 'browser.frame', computerId: 'k2', frame });
    expect(getState().browser).toEqual({ k1: { frame, control, maySteer: true } });
  });
});

describe('reloads', () => {
  it('ten vault changes within 100 ms make one reload after 150 ms', async () => {
    cloud.on('GET', '/api/vault', () => json({ entries: [{ id: 'v1' }] }));
    for (let i = 0; i < 10; i++) {
      apply({ type: 'vault.changed' });
      await vi.advanceTimersByTimeAsync(10);
    }
    expect(cloud.requests()).toEqual([]);
    await vi.advanceTimersByTimeAsync(50);
    expect(cloud.requests()).toEqual(['GET /api/vault']);
    expect(getState().vault).toEqual([{ id: 'v1' }]);
  });

  it.each([
    [
      'a reload',
      async () => {
        apply({ type: 'vault.changed' });
        await vi.advanceTimersByTimeAsync(200);
      },
    ],
    ['a bootstrap', () => bootstrap()],
  ])('the vault from %s is sorted by name in the locale order, whatever order the cloud sent', async (_name, load) => {
    const entries = ['GIT2', 'APIKEY2', 'GITHUB_TOKEN', 'API_KEY'].map((name, i) => vaultEntry(`v${i}`, { name }));
    cloud.on('GET', '/api/vault', () => json({ entries }));
    cloud.on('GET', '/api/bootstrap', () => json(bootstrapRecord({ vault: entries })));
    await load();
    expect(getState().vault.map((e) => e.name)).toEqual(['API_KEY', 'APIKEY2', 'GIT2', 'GITHUB_TOKEN']);
  });

  it('credit changes are gathered over 1000 ms', async () => {
    cloud.on('GET', '/api/ulvarion-ai', () => json({ credit: 5 }));
    apply({ type: 'credit.changed' });
    await vi.advanceTimersByTimeAsync(999);
    apply({ type: 'credit.changed' });
    expect(cloud.requests()).toEqual([]);
    await vi.advanceTimersByTimeAsync(1);
    expect(cloud.requests()).toEqual(['GET /api/ulvarion-ai']);
    expect(getState().ulvarionAi).toEqual({ credit: 5 });
  });

  it('reloads memories and follow-ups only for bots whose lists are loaded, one timer per bot', async () => {
    update(() => ({ memories: { b1: [] }, followups: { b2: [] } }));
    cloud.on('GET', '/api/bots/b1/memories', () => json({ memories: [{ id: 'x' }] }));
    cloud.on('GET', '/api/bots/b2/followups', () => json({ followups: [{ id: 'y' }] }));
    for (const botId of ['b1', 'b2', 'b1']) {
      apply({ type: 'memory.changed', botId });
      apply({ type: 'followup.changed', botId });
    }
    await vi.advanceTimersByTimeAsync(150);
    expect(cloud.requests().sort()).toEqual(['GET /api/bots/b1/memories', 'GET /api/bots/b2/followups']);
    expect([getState().memories, getState().followups]).toEqual([{ b1: [{ id: 'x' }] }, { b2: [{ id: 'y' }] }]);
  });

  it.each<[Role, number | undefined, number, Spend | null]>([
    ['owner', 100, 80, { ok: true, eur: 80, limitEur: 100 }],
    ['owner', 100, 100, { ok: false, eur: 100, limitEur: 100 }],
    ['admin', undefined, 5, { ok: true, eur: 5, limitEur: undefined }],
    ['member', 100, 80, null],
  ])('spend for %s with limit %s and %s spent', async (role, limitEur, eur, expected) => {
    update((s) => ({ workspace: s.workspace && { ...s.workspace, role } }));
    cloud.on('GET', '/api/spend', () => json({ eur, limitEur }));
    apply({ type: 'spend.changed' });
    await vi.advanceTimersByTimeAsync(0);
    expect(getState().spend).toEqual(expected);
  });

  it('a failed reload changes nothing', async () => {
    cloud.on('GET', '/api/vault', () => json({ error: 'boom' }, 500));
    update(() => ({ vault: [vaultEntry('old')] }));
    apply({ type: 'vault.changed' });
    await vi.advanceTimersByTimeAsync(200);
    expect(getState().vault).toEqual([vaultEntry('old')]);
  });

  it('refresh loads the workspace again', () => {
    apply({ type: 'refresh' });
    expect(reload).toHaveBeenCalledTimes(1);
  });

  it('a refresh on the stream runs bootstrap again', async () => {
    localStorage.setItem('marn.session', 'tok');
    cloud.on('GET', '/api/bootstrap', () => json(bootstrapRecord({ role: 'member' })));
    await bootstrap();
    await vi.advanceTimersByTimeAsync(0);
    cloud.push('event: marn\ndata: {"type":"refresh"}\n\n');
    await vi.advanceTimersByTimeAsync(0);
    expect(cloud.requests()).toEqual(['GET /api/bootstrap', 'GET /api/events', 'GET /api/bootstrap']);
    expect(getState().phase).toBe('ready');
  });
});
