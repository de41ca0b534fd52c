// The runner containers present on this PC: computer id to container state, as the
// engine reports them in `[id, state]` pairs.
import { canRunLocally, invoke } from '../core/bridge';
import { createStore } from '../core/store-factory';

const store = createStore<ReadonlyMap<string, string>>(new Map());

export const isLocal = (computerId: string) => store.get().has(computerId);

/** Asks the engine again; any failure leaves the list empty. Never asks outside a runner-capable window. */
export async function refreshLocalRunners(): Promise<void> {
  if (!canRunLocally()) return;
  let pairs: [string, string][];
  try {
    pairs = await invoke('runner_local');
  } catch {
    pairs = [];
  }
  store.set(new Map(Array.isArray(pairs) ? pairs : []));
}

/** Redraws the view whenever the list changes; answers the check for one id. */
export function useLocalRunners(): (computerId: string) => boolean {
  const runners = store.use((runners) => runners);
  return (computerId) => runners.has(computerId);
}

/** For tests: an empty list and nobody listening. */
export function resetLocalRunners(): void {
  store.reset(new Map());
}
