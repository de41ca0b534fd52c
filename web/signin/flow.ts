// Signing in: the desktop window through the system browser and the loopback
// listener, the browser version by leaving the page and returning to /auth/done.
import type { TextPair } from '@marn/contract';
import { ApiError, required } from '../core/api';
import { invoke, isDesktop, listen, type LoginReturn, openExternal, openUrl, type Unlisten } from '../core/bridge';
import { getAuthConfig, postLoginExchange, postLoginStart } from '../core/endpoints';
import { bootstrap } from '../core/session';
import { local, LOGIN_KEY, session, SESSION_KEY } from '../core/storage';
import { getState, update } from '../core/store';
import { errorText, showToast } from '../core/toast';
import { challengeFor, makeSecret } from './pkce';

export const RETURN_PATH = '/auth/done';

let attempt: AbortController | null = null;

async function exchange(loginId: string, code: string, secret: string, signal?: AbortSignal): Promise<void> {
  const device = isDesktop() ? 'Desktop-App' : 'Browser';
  const { token } = required(await postLoginExchange({ loginId, code, secret, device }, signal));
  local.set(SESSION_KEY, required(token));
}

/**
 * Waits for the listener's callback of this attempt. Callbacks of older attempts are
 * ignored; aborting removes the subscription and fails with `cancelled`.
 */
function waitForLogin(loginId: string, signal: AbortSignal) {
  let settled = false;
  let unlisten: Unlisten | undefined;
  let settle: (result: LoginReturn | ApiError) => void = () => {};
  const payload = new Promise<LoginReturn>((resolve, reject) => {
    settle = (result) => (result instanceof ApiError ? reject(result) : resolve(result));
  });
  payload.catch(() => {}); // a cancel before anyone waits is no failure
  const stop = () => {
    settled = true;
    unlisten?.();
    signal.removeEventListener('abort', cancel);
  };
  const cancel = () => {
    stop();
    settle(new ApiError('cancelled', 0));
  };
  signal.addEventListener('abort', cancel);
  if (signal.aborted) cancel();
  const subscribed = listen('marn://login', ({ payload: callback }) => {
    if (settled || (callback.state != null && callback.state !== loginId)) return;
    stop();
    settle(callback);
  }).then((remove) => {
    if (settled) remove();
    else unlisten = remove;
  });
  return { subscribed, payload, stop };
}

async function desktopSignIn(signal: AbortSignal, onWaiting: (url: string) => void): Promise<void> {
  const secret = makeSecret();
  const challenge = await challengeFor(secret);
  const port = await invoke('start_login_listener');
  const { loginId, loginUrl } = required(await postLoginStart(challenge, `http://127.0.0.1:${port}/callback`, signal));
  const callback = waitForLogin(loginId, signal);
  try {
    await callback.subscribed;
    await openUrl(loginUrl);
    onWaiting(loginUrl);
    const { code, state, error } = await callback.payload;
    if (error || !code || state !== loginId) throw new ApiError(error === 'denied' ? 'denied' : 'failed', 0);
    await exchange(loginId, code, secret, signal);
  } finally {
    callback.stop();
  }
}

/** Leaves the page for the sign-in page; the attempt never settles. */
async function browserSignIn(signal: AbortSignal): Promise<never> {
  const secret = makeSecret();
  const challenge = await challengeFor(secret);
  const { loginId, loginUrl } = required(await postLoginStart(challenge, location.origin + RETURN_PATH, signal));
  session.set(LOGIN_KEY, JSON.stringify({ loginId, secret }));
  location.assign(loginUrl);
  return new Promise<never>(() => {});
}

export async function startSignIn(): Promise<void> {
  attempt?.abort();
  const controller = new AbortController();
  attempt = controller;
  const { signal } = controller;
  update(() => ({ signIn: { step: 'starting' } }));
  try {
    if (isDesktop()) await desktopSignIn(signal, (url) => !signal.aborted && update(() => ({ signIn: { step: 'waiting', url } })));
    else await browserSignIn(signal);
  } catch (error) {
    if (!signal.aborted) update(() => ({ signIn: { step: 'error', error: error instanceof ApiError ? error.code : 'failed' } }));
    return;
  }
  if (signal.aborted) return;
  update(() => ({ signIn: { step: 'idle' }, phase: 'loading' }));
  await bootstrap();
}

export function cancelSignIn(): void {
  attempt?.abort();
  attempt = null;
  update(() => ({ signIn: { step: 'idle' } }));
}

export function openSignInPageAgain(): void {
  const { signIn } = getState();
  if (signIn.step === 'waiting') void openExternal(signIn.url).catch(() => {});
}

function storedLogin(): { loginId: string; secret: string } | null {
  try {
    const stored = JSON.parse(session.get(LOGIN_KEY) ?? 'null');
    return typeof stored?.loginId === 'string' && typeof stored?.secret === 'string' ? stored : null;
  } catch {
    return null;
  }
}

/** Finishes a browser sign-in that returns to the page; any doubt ends as `failed`. */
async function finishBrowserReturn(): Promise<void> {
  const params = new URLSearchParams(location.search);
  const stored = storedLogin();
  session.remove(LOGIN_KEY);
  history.replaceState(null, '', '/');
  const code = params.get('code');
  try {
    if (!stored || params.has('error') || !code || params.get('state') !== stored.loginId) throw new ApiError('failed', 0);
    await exchange(stored.loginId, code, stored.secret);
  } catch {
    update(() => ({ signIn: { step: 'error', error: 'failed' } }));
  }
}

/** Runs once when the page starts. */
export async function runSignInStartup(): Promise<void> {
  if (location.pathname === RETURN_PATH) await finishBrowserReturn();
  if (!local.get(SESSION_KEY)) {
    update(() => ({ phase: 'signed-out' }));
    return;
  }
  update(() => ({ phase: 'loading' }));
  await bootstrap();
}

async function openAccountPage(address: (config: { hubUrl: string; registerUrl: string }) => string, fallback: TextPair): Promise<void> {
  try {
    await openExternal(address(required(await getAuthConfig())));
  } catch (error) {
    showToast(errorText(error, fallback));
  }
}

export const openBilling = () =>
  openAccountPage((config) => `${config.hubUrl}/billing`, { de: 'Ulvarion ließ sich nicht öffnen.', en: 'Ulvarion could not be opened.' });

export const openRegistration = () =>
  openAccountPage((config) => config.registerUrl, { de: 'Die Registrierung ließ sich nicht öffnen.', en: 'The registration could not be opened.' });
