import { act, cleanup, fireEvent, render, screen } from '@testing-library/preact';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { setLang } from '../core/i18n';
import { resetState } from '../core/store';
import { UpdateBanner } from './banner';
import { CHECK_EVERY_MS, FIRST_CHECK_MS, checkForUpdate, getUpdateState, installUpdate, laterUpdate, resetUpdates } from './state';
import type { UpdateInfo } from '../core/bridge';

const OFFER: UpdateInfo = { version: '0.3.0', notes: 'Calls start faster, and the chat list keeps its place when you come back to it.' };

/** The desktop bridge, answering the update commands as the test says; records the calls. */
function fakeDesktop(answers: { check?: () => Promise<unknown>; install?: () => Promise<unknown> } = {}) {
  const calls: string[] = [];
  window.__MARN__ = {
    transformCallback: () => 1,
    unregisterCallback: () => {},
    invoke: async (cmd) => {
      calls.push(cmd);
      if (cmd === 'update_check') return (answers.check ?? (async () => OFFER))();
      if (cmd === 'update_install') return (answers.install ?? (async () => null))();
      throw new Error(`command ${cmd} not found`);
    },
  };
  return calls;
}

/** Lets the bridge's on-demand module and the answers arrive. */
const settle = () => act(async () => void (await vi.dynamicImportSettled()));

beforeEach(() => {
  resetState();
  resetUpdates();
  setLang('de');
});
afterEach(() => {
  cleanup();
  resetUpdates();
  delete window.__MARN__;
  vi.useRealTimers();
});

describe('update state', () => {
  it('a check sets the offer, and null takes it away; a failed check changes nothing', async () => {
    let answer: () => Promise<unknown> = async () => OFFER;
    fakeDesktop({ check: () => answer() });
    await checkForUpdate();
    expect(getUpdateState().offer).toEqual(OFFER);
    answer = async () => {
      throw 'the request to https://cloud.example failed';
    };
    await checkForUpdate();
    expect(getUpdateState()).toEqual({ offer: OFFER, installing: false, failed: false });
    answer = async () => null;
    await checkForUpdate();
    expect(getUpdateState().offer).toBeNull();
  });

  it('a failed install shows the failed state and checks again; no check runs while installing', async () => {
    let finishInstall!: (failure: unknown) => void;
    const calls = fakeDesktop({ install: () => new Promise((_resolve, reject) => (finishInstall = reject)) });
    await checkForUpdate();
    const installing = installUpdate();
    expect(getUpdateState()).toEqual({ offer: OFFER, installing: true, failed: false });
    await checkForUpdate();
    await vi.waitFor(() => expect(calls).toEqual(['update_check', 'update_install']));
    finishInstall('no update is waiting');
    await installing;
    expect(getUpdateState()).toEqual({ offer: OFFER, installing: false, failed: true });
    expect(calls).toEqual(['update_check', 'update_install', 'update_check']);
    laterUpdate();
    expect(getUpdateState()).toEqual({ offer: null, installing: false, failed: false });
  });
});

describe('update banner', () => {
  it('checks 15 s after it is first shown, then every 6 hours, and only once planned', async () => {
    vi.useFakeTimers();
    const calls = fakeDesktop();
    const first = render(<UpdateBanner />);
    first.unmount();
    render(<UpdateBanner />); // shown again (signed out and in): nothing more is planned
    await act(async () => void (await vi.advanceTimersByTimeAsync(FIRST_CHECK_MS - 1)));
    expect(calls).toEqual([]);
    await act(async () => void (await vi.advanceTimersByTimeAsync(1)));
    await settle();
    expect(calls).toEqual(['update_check']);
    expect(screen.getByRole('status').textContent).toContain('Version 0.3.0 ist bereit.');
    await act(async () => void (await vi.advanceTimersByTimeAsync(CHECK_EVERY_MS)));
    await act(async () => void (await vi.advanceTimersByTimeAsync(CHECK_EVERY_MS)));
    expect(calls).toEqual(['update_check', 'update_check', 'update_check']);
  });

  it('in the browser version it shows nothing and never checks', async () => {
    vi.useFakeTimers();
    const { container } = render(<UpdateBanner />);
    await act(async () => void (await vi.advanceTimersByTimeAsync(CHECK_EVERY_MS * 2)));
    expect(container.innerHTML).toBe('');
    expect(getUpdateState().offer).toBeNull();
  });

  it.each([
    [
      'de',
      'Version 0.3.0 ist bereit.',
      'Jetzt installieren',
      'Später',
      'Version 0.3.0 wird installiert, die App startet gleich neu.',
      'Version 0.3.0 ließ sich nicht installieren.',
      'Erneut versuchen',
    ],
    [
      'en',
      'Version 0.3.0 is ready.',
      'Install now',
      'Later',
      'Installing version 0.3.0, the app restarts in a moment.',
      'Version 0.3.0 could not be installed.',
      'Try again',
    ],
  ] as const)('walks through its four states in %s', async (lang, ready, install, later, installing, failed, again) => {
    setLang(lang);
    let failInstall!: (failure: unknown) => void;
    fakeDesktop({ install: () => new Promise((_resolve, reject) => (failInstall = reject)) });
    const { container } = render(<UpdateBanner />);
    expect(container.innerHTML).toBe(''); // hidden: nothing on offer

    await act(() => checkForUpdate());
    const banner = screen.getByRole('status');
    expect(banner.textContent).toContain(ready);
    const notes = banner.querySelector('.update-notes')!;
    expect(notes.textContent).toBe(OFFER.notes);
    expect(notes.getAttribute('title')).toBe(OFFER.notes);

    fireEvent.click(screen.getByRole('button', { name: install }));
    await settle();
    expect(screen.getByRole('status').textContent).toBe(installing);
    expect(screen.queryAllByRole('button')).toEqual([]);

    await act(async () => failInstall('the update signature does not match the download'));
    await settle();
    expect(screen.getByRole('status').textContent).toContain(failed);
    expect(screen.getByRole('status').textContent).not.toContain('signature'); // the error text is never shown
    expect(screen.getByRole('button', { name: again })).toBeTruthy();

    fireEvent.click(screen.getByRole('button', { name: later }));
    expect(container.innerHTML).toBe('');
  });

  it('an offer without notes shows no notes', async () => {
    fakeDesktop({ check: async () => ({ version: '1.0.0', notes: null }) });
    render(<UpdateBanner />);
    await act(() => checkForUpdate());
    expect(screen.getByRole('status').querySelector('.update-notes')).toBeNull();
  });
});
