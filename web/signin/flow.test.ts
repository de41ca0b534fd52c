import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { resetStore } from '../core/session';
import { getState, resetState } from '../core/store';
import { bootstrapRecord } from '../core/test-fixtures';
import { fakeCloud, json, type FakeCloud } from '../core/test-cloud';
import { cancelSignIn, openBilling, openRegistration, openSignInPageAgain, runSignInStartup, startSignIn } from './flow';
import type { LoginReturn } from '../core/bridge';

let cloud: FakeCloud;
let started: { challenge: string; returnTo: string } | undefined;
let exchanged: Record<string, string> | undefined;

function cloudWithSignIn(start = () => json({ loginId: 'L1', loginUrl: 'http://cloud.test/login?id=L1' })) {
  cloud.on('POST', '/auth/desktop/start', (init) => {
    started = JSON.parse(String(init.body));
    return start();
  });
  cloud.on('POST', '/auth/desktop/exchange', (init) => {
    exchanged = JSON.parse(String(init.body));
    return json({ token: 'T1' });
  });
  cloud.on('GET', '/api/bootstrap', () => json(bootstrapRecord({ role: 'member' })));
}

beforeEach(() => {
  localStorage.clear();
  sessionStorage.clear();
  resetState();
  started = exchanged = undefined;
  cloud = fakeCloud();
  vi.stubGlobal('fetch', cloud.fetch);
  history.replaceState(null, '', '/');
});
afterEach(() => {
  cancelSignIn();
  resetStore('signed-out');
  delete window.__MARN__;
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

/** The desktop shell's bridge, with the listener's callbacks sent by the test. */
function fakeDesktop({ listener = async () => 4711 as unknown } = {}) {
  const callbacks = new Map<number, (data: unknown) => void>();
  const opened: string[] = [];
  let nextId = 1;
  window.__MARN__ = {
    transformCallback: (fn) => {
      callbacks.set(nextId, fn);
      return nextId++;
    },
    unregisterCallback: (id) => callbacks.delete(id),
    invoke: async (cmd, args) => {
      if (cmd === 'start_login_listener') return listener();
      if (cmd === 'plugin:event|listen') return 1;
      if (cmd === 'plugin:opener|open_url') return void opened.push(String(args.url));
      return null;
    },
  };
  return {
    opened,
    listeners: () => callbacks.size,
    callback: (payload: Partial<LoginReturn>) => {
      for (const fn of [...callbacks.values()]) fn({ event: 'marn://login', id: 1, payload: { code: null, state: null, error: null, ...payload } });
    },
  };
}

const step = () => getState().signIn;

describe('desktop sign-in', () => {
  it('opens the sign-in page, waits, exchanges the code and loads the workspace', async () => {
    cloudWithSignIn();
    const desktop = fakeDesktop();
    const signingIn = startSignIn();
    expect(step()).toEqual({ step: 'starting' });
    await vi.waitFor(() => expect(step()).toEqual({ step: 'waiting', url: 'http://cloud.test/login?id=L1' }));
    expect(desktop.opened).toEqual(['http://cloud.test/login?id=L1']);
    expect(started?.returnTo).toBe('http://127.0.0.1:4711/callback');
    expect(started?.challenge).toMatch(/^[A-Za-z0-9_-]{43}$/);

    desktop.callback({ code: 'C1', state: 'OLD' }); // an older attempt's callback
    await new Promise((r) => setTimeout(r, 10));
    expect(step().step).toBe('waiting');

    desktop.callback({ code: 'C1', state: 'L1' });
    await signingIn;
    expect(exchanged).toMatchObject({ loginId: 'L1', code: 'C1', device: 'Desktop-App' });
    expect(exchanged?.secret).toMatch(/^[A-Za-z0-9_-]{43}$/);
    expect(localStorage.getItem('marn.session')).toBe('T1');
    expect(getState()).toMatchObject({ signIn: { step: 'idle' }, phase: 'ready' });
    expect(desktop.listeners()).toBe(0);
  });

  it.each([
    ['declined in the browser', { error: 'denied', state: 'L1' }, 'denied'],
    ['another error', { error: 'server_error', state: 'L1' }, 'failed'],
    ['no state', { code: 'C1' }, 'failed'],
    ['no code', { state: 'L1' }, 'failed'],
  ])('%s ends with %s', async (_name, payload, error) => {
    cloudWithSignIn();
    const desktop = fakeDesktop();
    const signingIn = startSignIn();
    await vi.waitFor(() => expect(step().step).toBe('waiting'));
    desktop.callback(payload);
    await signingIn;
    expect(step()).toEqual({ step: 'error', error });
    expect(exchanged).toBeUndefined();
  });

  it.each([
    ['the cloud is away', () => Promise.reject(new TypeError('offline')), 'unreachable'],
    ['sign-in is not set up', () => json({ error: 'not_configured' }, 503), 'not_configured'],
    ['too many attempts', () => json({ error: 'too_many_requests' }, 429), 'too_many_requests'],
  ])('a start refused because %s shows %s', async (_name, start, error) => {
    cloudWithSignIn(start as () => Response);
    fakeDesktop();
    await startSignIn();
    expect(step()).toEqual({ step: 'error', error });
  });

  it('a listener that cannot start fails', async () => {
    cloudWithSignIn();
    fakeDesktop({ listener: () => Promise.reject('address in use') });
    await startSignIn();
    expect(step()).toEqual({ step: 'error', error: 'failed' });
  });

  it('cancel returns to the first view; a later callback changes nothing', async () => {
    cloudWithSignIn();
    const desktop = fakeDesktop();
    const signingIn = startSignIn();
    await vi.waitFor(() => expect(step().step).toBe('waiting'));
    cancelSignIn();
    desktop.callback({ code: 'C1', state: 'L1' });
    await signingIn;
    expect(step()).toEqual({ step: 'idle' });
    expect(exchanged).toBeUndefined();
    expect(desktop.listeners()).toBe(0);
  });

  it('opens the page again while waiting', async () => {
    cloudWithSignIn();
    const desktop = fakeDesktop();
    void startSignIn();
    await vi.waitFor(() => expect(step().step).toBe('waiting'));
    openSignInPageAgain();
    await vi.waitFor(() => expect(desktop.opened).toHaveLength(2));
  });
});

describe('browser sign-in', () => {
  it('remembers the attempt in session storage and leaves for the sign-in page', async () => {
    cloudWithSignIn();
    const assign = vi.spyOn(window.location, 'assign').mockImplementation(() => {});
    void startSignIn();
    await vi.waitFor(() => expect(assign).toHaveBeenCalledWith('http://cloud.test/login?id=L1'));
    expect(started?.returnTo).toBe(`${location.origin}/auth/done`);
    expect(JSON.parse(sessionStorage.getItem('marn.login') ?? '')).toMatchObject({ loginId: 'L1', secret: expect.stringMatching(/^.{43}$/) });
    expect(step()).toEqual({ step: 'starting' });
  });

  it('a return with the right state and a code signs in and lands on /', async () => {
    cloudWithSignIn();
    sessionStorage.setItem('marn.login', JSON.stringify({ loginId: 'L1', secret: 'S'.repeat(43) }));
    history.replaceState(null, '', '/auth/done?code=C1&state=L1');
    await runSignInStartup();
    expect(exchanged).toEqual({ loginId: 'L1', code: 'C1', secret: 'S'.repeat(43), device: 'Browser' });
    expect(location.pathname + location.search).toBe('/');
    expect(sessionStorage.getItem('marn.login')).toBeNull();
    expect(getState()).toMatchObject({ phase: 'ready', signIn: { step: 'idle' } });
  });

  it.each([
    ['nothing stored', null, '?code=C1&state=L1'],
    ['another state', { loginId: 'L1', secret: 's' }, '?code=C1&state=L2'],
    ['no code', { loginId: 'L1', secret: 's' }, '?state=L1'],
    ['declined', { loginId: 'L1', secret: 's' }, '?error=denied&state=L1'],
  ])('a return with %s fails', async (_name, stored, search) => {
    cloudWithSignIn();
    if (stored) sessionStorage.setItem('marn.login', JSON.stringify(stored));
    history.replaceState(null, '', `/auth/done${search}`);
    await runSignInStartup();
    expect(getState()).toMatchObject({ phase: 'signed-out', signIn: { step: 'error', error: 'failed' } });
    expect(exchanged).toBeUndefined();
    expect(location.pathname).toBe('/');
  });

  it('a failing exchange fails', async () => {
    cloudWithSignIn();
    cloud.on('POST', '/auth/desktop/exchange', () => json({ error: 'invalid_grant' }, 400));
    sessionStorage.setItem('marn.login', JSON.stringify({ loginId: 'L1', secret: 's' }));
    history.replaceState(null, '', '/auth/done?code=C1&state=L1');
    await runSignInStartup();
    expect(getState().signIn).toEqual({ step: 'error', error: 'failed' });
  });
});

describe('start-up and account pages', () => {
  it('with a stored session loads the workspace, without one shows sign-in', async () => {
    cloudWithSignIn();
    await runSignInStartup();
    expect(getState().phase).toBe('signed-out');
    localStorage.setItem('marn.session', 'T0');
    await runSignInStartup();
    expect(getState().phase).toBe('ready');
  });

  it('opens billing and registration in a new tab, and explains a failure', async () => {
    const open = vi.spyOn(window, 'open').mockImplementation(() => null);
    cloud.on('GET', '/auth/config', () => json({ hubUrl: 'https://hub.test', registerUrl: 'https://hub.test/join' }));
    await openBilling();
    await openRegistration();
    expect(open.mock.calls).toEqual([
      ['https://hub.test/billing', '_blank', 'noopener'],
      ['https://hub.test/join', '_blank', 'noopener'],
    ]);
    cloud.on('GET', '/auth/config', () => Promise.reject(new TypeError('offline')));
    await openRegistration();
    expect(getState().toast?.text).toEqual({
      de: 'Die Registrierung ließ sich nicht öffnen. Marn Cloud ist gerade nicht erreichbar.',
      en: 'The registration could not be opened. Marn Cloud cannot be reached right now.',
    });
  });
});
