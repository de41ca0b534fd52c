// The store's side of a computer's remote browser: its state, taking it over and steering it.
import type { BrowserAction, BrowserState } from '@marn/contract';
import { ApiError } from '../core/api';
import { getBrowser, postBrowserAct, postBrowserControl } from '../core/endpoints';
import { update } from '../core/store';
import { showToast } from '../core/toast';

export function setBrowserState(computerId: string, state: BrowserState): void {
  const { frame, control, maySteer } = state;
  update((s) => ({ browser: { ...s.browser, [computerId]: { frame, control, maySteer } } }));
}

/** Loads the state; a failure leaves what is shown. */
export async function loadBrowser(computerId: string): Promise<void> {
  try {
    const state = await getBrowser(computerId);
    if (state) setBrowserState(computerId, state);
  } catch {
    // Nothing more is shown until a state is held.
  }
}

const CONTROL_FAILURES: Record<number, { de: string; en: string }> = {
  409: { de: 'Jemand anderes steuert den Browser gerade.', en: 'Someone else is steering the browser right now.' },
  403: {
    de: 'Übernehmen kann den Browser nur, wer den Rechner verbunden hat, oder ein Admin.',
    en: 'Only the person who connected the computer, or an admin, can take over the browser.',
  },
};

export async function takeControl(computerId: string, take: boolean): Promise<boolean> {
  try {
    const state = await postBrowserControl(computerId, take);
    if (state) setBrowserState(computerId, state);
    return true;
  } catch (error) {
    const status = error instanceof ApiError ? error.status : 0;
    showToast(CONTROL_FAILURES[status] ?? { de: 'Das hat nicht geklappt. Versuch es noch einmal.', en: 'That did not work. Try again.' });
    await loadBrowser(computerId);
    return false;
  }
}

export async function actInBrowser(computerId: string, action: BrowserAction): Promise<boolean> {
  try {
    const state = await postBrowserAct(computerId, action);
    if (state) setBrowserState(computerId, state);
    return true;
  } catch (error) {
    showToast(
      error instanceof ApiError && error.code === 'not_in_control'
        ? { de: 'Deine Steuerung ist abgelaufen. Übernimm den Browser noch einmal.', en: 'Your turn ran out. Take the browser over again.' }
        : { de: 'Der Browser hat nicht geantwortet. Läuft der Rechner?', en: 'The browser did not answer. Is the computer running?' },
    );
    await loadBrowser(computerId);
    return false;
  }
}
