import type { Role, TranscriptTurn } from '@marn/contract';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { ApiError, apiRequest } from './api';
import { bootstrap, joinWorkspace, resetStore, signOut, switchWorkspace, watchSessionExpiry } from './session';
import { getState, resetState, update } from './store';
import { bootstrapRecord, call, chat } from './test-fixtures';
import { fakeCloud, json, type FakeCloud } from './test-cloud';

let cloud: FakeCloud;

beforeEach(() => {
  localStorage.clear();
  localStorage.setItem('marn.session', 'tok');
  resetState();
  cloud = fakeCloud();
  vi.stubGlobal('fetch', cloud.fetch);
  watchSessionExpiry();
});
afterEach(() => {
  resetStore('signed-out');
  vi.useRealTimers();
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

describe('bootstrap', () => {
  it('fills the store, names the workspace for later requests and opens the stream', async () => {
    cloud.on('GET', '/api/bootstrap', () => json(bootstrapRecord({ role: 'admin', hubWrite: false, spend: undefined })));
    await bootstrap();
    const s = getState();
    expect(s).toMatchObject({ phase: 'ready', me: 'p1', hubWrite: false, botsUseHub: false, spend: null, vault: [] });
    expect(s.workspace).toMatchObject({ id: 'w1', role: 'admin' });
    expect(s.bots[0].statusText.de).toBe('bereit');
    expect(s.messages.get('c1')![0]).toMatchObject({ id: 'm1', sentAt: '2025-03-04T09:05:00Z' });
    expect(localStorage.getItem('marn.workspace')).toBe('w1');
    expect(cloud.requests()).toEqual(['GET /api/bootstrap', 'GET /api/events']);
  });

  it('keeps unread counts and known transcripts with turns, ignoring counts sent by the cloud', async () => {
    const turn = (words: string): TranscriptTurn => ({ who: 'other', text: { de: words, en: words } });
    update(() => ({
      chats: [{ ...chat('c1'), unread: 3 }],
      calls: [call('k1', { transcript: [turn('Guten Tag')] }), call('k3', { transcript: [] })],
      memories: { b1: [] },
    }));
    cloud.on('GET', '/api/bootstrap', () =>
      json(
        bootstrapRecord({
          chats: [chat('c1', { unread: 9 }), chat('c2', { unread: 5 })],
          calls: [call('k1', { transcript: [] }), call('k2', { transcript: [turn('neu')] }), call('k3', { transcript: [turn('Hallo'), turn('Tschüss')] })],
        }),
      ),
    );
    await bootstrap();
    const s = getState();
    expect(s.chats.map((c) => c.unread)).toEqual([3, 0]);
    expect(s.calls.map((c) => c.transcript)).toEqual([[turn('Guten Tag')], [turn('neu')], [turn('Hallo'), turn('Tschüss')]]);
    expect(s.memories).toEqual({});
  });

  it('retries every 5 s while the cloud is away, without leaving loading', async () => {
    vi.useFakeTimers();
    update(() => ({ phase: 'loading' }));
    let up = false;
    cloud.on('GET', '/api/bootstrap', () => (up ? json(bootstrapRecord()) : Promise.reject(new TypeError('offline'))));
    await bootstrap();
    expect(getState()).toMatchObject({ phase: 'loading', link: 'offline' });
    await vi.advanceTimersByTimeAsync(4999);
    expect(cloud.requests()).toHaveLength(1);
    await vi.advanceTimersByTimeAsync(1);
    expect(cloud.requests()).toHaveLength(2);
    up = true;
    await vi.advanceTimersByTimeAsync(5000);
    expect(getState().phase).toBe('ready');
  });

  it('a workspace the person no longer belongs to is forgotten and their first one loads; a refusal without one is retried', async () => {
    vi.useFakeTimers();
    localStorage.setItem('marn.workspace', 'gone');
    update(() => ({ phase: 'loading' }));
    const asked: (string | null)[] = [];
    let member = true;
    cloud.on('GET', '/api/bootstrap', (init) => {
      const wanted = new Headers(init.headers).get('x-marn-workspace');
      asked.push(wanted);
      return wanted === 'gone' || !member ? json({ error: 'forbidden' }, 403) : json(bootstrapRecord());
    });
    await bootstrap();
    expect([asked, getState().phase, localStorage.getItem('marn.workspace')]).toEqual([['gone', null], 'ready', 'w1']);

    member = false;
    localStorage.removeItem('marn.workspace');
    asked.length = 0;
    await bootstrap();
    expect([asked, getState().link]).toEqual([[null], 'offline']);
    await vi.advanceTimersByTimeAsync(5000);
    expect(asked).toEqual([null, null]);
  });

  it('gives up without retry after a 401 and signs out with a toast', async () => {
    vi.useFakeTimers();
    update(() => ({ phase: 'loading' }));
    cloud.on('GET', '/api/bootstrap', () => json({ error: 'unauthorized' }, 401));
    await bootstrap();
    expect(getState().phase).toBe('signed-out');
    expect(getState().toast?.text).toEqual({
      de: 'Deine Anmeldung ist abgelaufen. Melde dich bitte erneut an.',
      en: 'Your session has ended. Please sign in again.',
    });
    await vi.advanceTimersByTimeAsync(20_000);
    expect(cloud.requests()).toEqual(['GET /api/bootstrap']);
  });

  it('drops an answer that arrives after a reset', async () => {
    let answer: (r: Response) => void = () => {};
    cloud.on('GET', '/api/bootstrap', () => new Promise((resolve) => (answer = resolve)));
    const running = bootstrap();
    await vi.waitFor(() => expect(cloud.requests()).toHaveLength(1));
    resetStore('signed-out');
    answer(json(bootstrapRecord()));
    await running;
    expect(getState()).toMatchObject({ phase: 'signed-out', bots: [] });
  });

  // Settled: workspaces this browser loaded before, as stored by earlier loads.
  it.each<[string, Role, string, string, string, boolean]>([
    ['an owner away from Berlin', 'owner', 'Europe/Berlin', 'America/New_York', '', true],
    ['an owner in Berlin', 'owner', 'Europe/Berlin', 'Europe/Berlin', '', false],
    ['an admin', 'admin', 'Europe/Berlin', 'America/New_York', '', false],
    ['a zone already chosen', 'owner', 'Asia/Tokyo', 'America/New_York', '', false],
    ['an owner who loaded the workspace before', 'owner', 'Europe/Berlin', 'America/New_York', 'w0 w1', false],
    ['an owner who loaded only another workspace', 'owner', 'Europe/Berlin', 'America/New_York', 'w0', true],
  ])('time zone for %s', async (_name, role, workspaceZone, browserZone, settled, adopted) => {
    vi.spyOn(Intl.DateTimeFormat.prototype, 'resolvedOptions').mockReturnValue({ timeZone: browserZone } as Intl.ResolvedDateTimeFormatOptions);
    if (settled) localStorage.setItem('marn.zoneSettled', settled);
    const record = bootstrapRecord({ role });
    record.workspace.timeZone = workspaceZone;
    cloud.on('GET', '/api/bootstrap', () => json(record));
    let patched: unknown;
    cloud.on('PATCH', '/api/workspace', (init) => {
      patched = JSON.parse(String(init.body));
      return json({});
    });
    await bootstrap();
    await vi.waitFor(() => expect(getState().workspace?.timeZone).toBe(adopted ? browserZone : workspaceZone));
    expect(patched).toEqual(adopted ? { timeZone: browserZone } : undefined);
  });

  it('adopts the zone on the first load only, so a later Berlin chosen by an admin stays', async () => {
    vi.spyOn(Intl.DateTimeFormat.prototype, 'resolvedOptions').mockReturnValue({ timeZone: 'America/New_York' } as Intl.ResolvedDateTimeFormatOptions);
    const patches: unknown[] = [];
    cloud.on('PATCH', '/api/workspace', (init) => {
      patches.push(JSON.parse(String(init.body)));
      return json({});
    });
    cloud.on('GET', '/api/bootstrap', () => json(bootstrapRecord({ role: 'owner' })));
    await bootstrap();
    await vi.waitFor(() => expect(getState().workspace?.timeZone).toBe('America/New_York'));
    resetStore('loading');
    await bootstrap();
    expect(getState().workspace?.timeZone).toBe('Europe/Berlin');
    expect(patches).toEqual([{ timeZone: 'America/New_York' }]);
  });
});

describe('session actions', () => {
  it('sign out ends the session on the cloud even when it fails, and forgets it', async () => {
    localStorage.setItem('marn.workspace', 'w1');
    update(() => ({ phase: 'ready' }));
    cloud.on('POST', '/auth/logout', () => Promise.reject(new TypeError('offline')));
    await signOut();
    expect(localStorage.getItem('marn.session')).toBeNull();
    expect(localStorage.getItem('marn.workspace')).toBeNull();
    expect(getState()).toMatchObject({ phase: 'signed-out', link: 'connecting' });
    expect(getState().toast).toBeNull();
  });

  it('signing out with a token the cloud refuses by now tells of no expired session', async () => {
    cloud.on('GET', '/api/bootstrap', () => json(bootstrapRecord()));
    await bootstrap();
    let named: string | undefined;
    cloud.on('POST', '/auth/logout', (init) => {
      named = (init.headers as Record<string, string>).authorization;
      return json({ error: 'unauthorized' }, 401);
    });
    await signOut();
    expect(named).toBe('Bearer tok');
    expect(localStorage.getItem('marn.session')).toBeNull();
    expect(getState()).toMatchObject({ phase: 'signed-out', toast: null });
  });

  it('join stores the new workspace, loads it and welcomes the person', async () => {
    cloud.on('POST', '/api/invites/join', () => json({ workspace: { id: 'w2', name: 'Labor' } }));
    let named: string | undefined;
    cloud.on('GET', '/api/bootstrap', (init) => {
      named = (init.headers as Record<string, string>)['x-marn-workspace'];
      return json(bootstrapRecord({ workspace: { id: 'w2', name: 'Labor', timeZone: 'Asia/Tokyo', ownerId: 'p9' } }));
    });
    await joinWorkspace('ABC');
    expect(named).toBe('w2');
    expect(getState().workspace?.name).toBe('Labor');
    expect(getState().toast?.text).toEqual({ de: 'Willkommen in „Labor“.', en: 'Welcome to "Labor".' });
  });

  it('switching names the new workspace and loads it; the current one is left alone', async () => {
    cloud.on('GET', '/api/bootstrap', () => json(bootstrapRecord()));
    await bootstrap();
    switchWorkspace('w1');
    expect(getState().phase).toBe('ready');
    switchWorkspace('w2');
    expect(getState()).toMatchObject({ phase: 'loading', bots: [] });
    expect(localStorage.getItem('marn.workspace')).toBe('w2');
    await vi.waitFor(() => expect(getState().phase).toBe('ready'));
    expect(cloud.requests().filter((r) => r === 'GET /api/bootstrap')).toHaveLength(2);
  });

  it('join hands a refusal to the caller', async () => {
    cloud.on('POST', '/api/invites/join', () => json({ error: 'expired' }, 410));
    await expect(joinWorkspace('OLD')).rejects.toMatchObject({ code: 'expired' });
  });

  it('a 401 while already signed out shows no toast', async () => {
    update(() => ({ phase: 'signed-out' }));
    cloud.on('GET', '/x', () => json({}, 401));
    await expect(apiRequest('/x')).rejects.toBeInstanceOf(ApiError);
    expect(getState().toast).toBeNull();
  });
});
