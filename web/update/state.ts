// The update state of the desktop window: the version on offer, and whether an install runs or
// failed. A small store of its own; the banner draws it, the checks and the buttons change it.
import { invoke, type UpdateInfo } from '../core/bridge';
import { createStore } from '../core/store-factory';

export interface UpdateState {
  offer: UpdateInfo | null;
  installing: boolean;
  failed: boolean;
}

export const FIRST_CHECK_MS = 15_000;
export const CHECK_EVERY_MS = 21_600_000;

const START: UpdateState = { offer: null, installing: false, failed: false };
const store = createStore(START);
let timers: { first: ReturnType<typeof setTimeout>; every: ReturnType<typeof setInterval> } | undefined;

export const getUpdateState = store.get;

function set(change: Partial<UpdateState>): void {
  store.set({ ...store.get(), ...change });
}

/** The update state for a view, which redraws when it changes. */
export const useUpdateState = (): UpdateState => store.use((state) => state);

/** Asks the program for a newer version; never while installing. A failure changes nothing. */
export async function checkForUpdate(): Promise<void> {
  if (store.get().installing) return;
  try {
    const offer = await invoke('update_check');
    if (!store.get().installing) set({ offer });
  } catch {
    // Silent: the next scheduled check tries again.
  }
}

/** Installs the offered version; on success the program restarts, so only a failure comes back. */
export async function installUpdate(): Promise<void> {
  set({ installing: true, failed: false });
  try {
    await invoke('update_install');
  } catch {
    set({ installing: false, failed: true });
    await checkForUpdate();
  }
}

/** Hides the offer until a later check finds it again. */
export function laterUpdate(): void {
  set({ offer: null, failed: false });
}

/** Plans the checks the first time it is called: one after 15 s, then one every 6 h. */
export function startUpdateChecks(): void {
  if (timers) return;
  timers = {
    first: setTimeout(() => void checkForUpdate(), FIRST_CHECK_MS),
    every: setInterval(() => void checkForUpdate(), CHECK_EVERY_MS),
  };
}

/** For tests: no checks planned, the start state. */
export function resetUpdates(): void {
  if (timers) {
    clearTimeout(timers.first);
    clearInterval(timers.every);
  }
  timers = undefined;
  store.reset(START);
}
