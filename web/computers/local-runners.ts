// The runner containers present on this PC: computer id to container state, as the
// engine reports them in `[id, state]` pairs.
import { useEffect, useReducer } from 'preact/hooks';
import { canRunLocally, invoke } from '../core/bridge';

let localRunners = new Map<string, string>();
const listeners = new Set<() => void>();

export const isLocal = (computerId: string) => localRunners.has(computerId);

/** Asks the engine again; any failure leaves the list empty. Never asks outside a runner-capable window. */
export async function refreshLocalRunners(): Promise<void> {
  if (!canRunLocally()) return;
  let pairs: [string, string][];
  try {
    pairs = await invoke('runner_local');
  } catch {
    pairs = [];
  }
  localRunners = new Map(Array.isArray(pairs) ? pairs : []);
  for (const listener of listeners) listener();
}

/** Redraws the view whenever the list changes; answers the check for one id. */
export function useLocalRunners(): (computerId: string) => boolean {
  const [, redraw] = useReducer((n: number) => n + 1, 0);
  useEffect(() => {
    const listener = () => redraw(0);
    listeners.add(listener);
    return () => listeners.delete(listener);
  }, []);
  return isLocal;
}

/** For tests: an empty list and nobody listening. */
export function resetLocalRunners(): void {
  localRunners = new Map();
  listeners.clear();
}
